#include "support/TestDispatcher.h"

#include <chrono>

namespace reelsmith::test {

TestDispatcher::TestDispatcher() : m_mainThread(std::this_thread::get_id()) {
  platform::SetMainThreadDispatcher(this);
}

TestDispatcher::~TestDispatcher() { platform::SetMainThreadDispatcher(nullptr); }

bool TestDispatcher::IsMainThread() const { return std::this_thread::get_id() == m_mainThread; }

void TestDispatcher::RunAndWait(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  Pending pending{call};
  std::unique_lock lock(m_lock);
  m_queue.push_back(&pending);
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return pending.finished; });
}

void TestDispatcher::RunPending() {
  std::unique_lock lock(m_lock);
  while (!m_queue.empty()) {
    Pending* pending = m_queue.front();
    m_queue.pop_front();
    lock.unlock();
    pending->call();
    lock.lock();
    pending->finished = true;
    m_changed.notify_all();
  }
}

void TestDispatcher::PumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    RunPending();
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return !m_queue.empty(); });
  }
  RunPending();
}

}  // namespace reelsmith::test
