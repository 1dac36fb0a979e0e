/*
 * Post and RunAndWait push shared records into one locked deque and call the wake function;
 * RunQueued pops and runs them outside the lock and marks each finished, and one condition
 * variable serves both WaitForCall and RunAndWait.
 */
#include "platform/CallQueue.h"

namespace reelsmith::platform {

void TCallQueue::Queue(std::shared_ptr<TPending> pending) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_queue.push_back(std::move(pending));
    m_changed.notify_all();
  }
  if (m_wake) m_wake();
}

void TCallQueue::Post(std::function<void()> call) { Queue(std::make_shared<TPending>(TPending{std::move(call)})); }

void TCallQueue::RunAndWait(const std::function<void()>& call) {
  // Shared so that the record outlives whichever of the waiter and the runner ends last.
  auto pending = std::make_shared<TPending>(TPending{call});
  Queue(pending);
  std::unique_lock<std::mutex> hold(m_lock);
  m_changed.wait(hold, [&] { return pending->finished; });
}

void TCallQueue::RunQueued(const std::function<void(std::exception_ptr)>& onFailure) {
  std::unique_lock<std::mutex> hold(m_lock);
  while (!m_queue.empty()) {
    std::shared_ptr<TPending> pending = std::move(m_queue.front());
    m_queue.pop_front();
    // Run unlocked so a call can queue further calls; the loop picks those up in the same pass.
    hold.unlock();
    std::exception_ptr failure;
    try {
      pending->call();
    } catch (...) {
      failure = std::current_exception();
    }
    hold.lock();
    // Set even when the call threw, so RunAndWait returns; the exception never reaches that
    // waiter.
    pending->finished = true;
    m_changed.notify_all();
    if (!failure) continue;
    hold.unlock();
    if (!onFailure) std::rethrow_exception(failure);
    onFailure(failure);
    hold.lock();
  }
}

bool TCallQueue::WaitForCall(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(m_lock);
  return m_changed.wait_for(hold, timeout, [this] { return !m_queue.empty(); });
}

int TCallQueue::PendingCount() {
  std::lock_guard<std::mutex> hold(m_lock);
  return static_cast<int>(m_queue.size());
}

}  // namespace reelsmith::platform
