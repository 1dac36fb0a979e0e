// Calls that other threads queue for one thread (a dispatcher's main
// thread), run there oldest first. Post returns at once; RunAndWait returns
// once its call has run. The owner decides how its thread is woken (the
// wake function) and when it runs the queue (RunQueued).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace reelsmith::platform {

class TCallQueue {
 public:
  // `wake` is called, without any lock held, after a call was queued.
  explicit TCallQueue(std::function<void()> wake = {}) : m_wake(std::move(wake)) {}

  void Post(std::function<void()> call);
  // Any thread but the owner's: queues the call and waits until it has run.
  void RunAndWait(const std::function<void()>& call);
  // The owner's thread: runs every queued call. An exception a call throws
  // goes to `onFailure` when given, else on to the caller of RunQueued.
  void RunQueued(const std::function<void(std::exception_ptr)>& onFailure = {});
  // Waits at most `timeout` for a call to be queued; true when one is.
  bool WaitForCall(std::chrono::milliseconds timeout);
  int PendingCount();

 private:
  struct TPending {
    std::function<void()> call;
    bool finished = false;  // guarded by m_lock
  };
  void Queue(std::shared_ptr<TPending> pending);

  const std::function<void()> m_wake;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::shared_ptr<TPending>> m_queue;  // guarded by m_lock
};

}  // namespace reelsmith::platform
