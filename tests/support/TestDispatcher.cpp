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
  auto pending = std::make_shared<Pending>(Pending{call});
  std::unique_lock lock(m_lock);
  m_queue.push_back(pending);
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return pending->finished; });
}

void TestDispatcher::Post(std::function<void()> call) {
  std::lock_guard lock(m_lock);
  m_queue.push_back(std::make_shared<Pending>(Pending{std::move(call)}));
  m_changed.notify_all();
}

void TestDispatcher::RunPending() {
  std::unique_lock lock(m_lock);
  while (!m_queue.empty()) {
    std::shared_ptr<Pending> pending = m_queue.front();
    m_queue.pop_front();
    lock.unlock();
    pending->call();
    lock.lock();
    pending->finished = true;
    m_changed.notify_all();
  }
}

int TestDispatcher::PendingCount() {
  std::lock_guard lock(m_lock);
  return static_cast<int>(m_queue.size());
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
