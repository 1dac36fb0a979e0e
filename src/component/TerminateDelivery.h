// The thread that delivers a threaded run's OnTerminate events: one thread
// per run, calls made in the order they were queued, never in the main
// thread, and the workers that queue them never wait for it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace reelsmith::component {

class TTerminateDelivery {
 public:
  // Starts the thread; throws std::system_error when it cannot.
  TTerminateDelivery();
  // Runs what is still queued, then ends the thread. Not in the delivery thread.
  ~TTerminateDelivery();
  TTerminateDelivery(const TTerminateDelivery&) = delete;
  TTerminateDelivery& operator=(const TTerminateDelivery&) = delete;

  // Any thread. The call runs after every call queued before it.
  void Queue(std::function<void()> call);
  // Returns once every call queued so far has run, serving the main thread
  // meanwhile when called there. Not in the delivery thread.
  void WaitUntilIdle();
  bool InDeliveryThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

 private:
  void Body();

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_queue;  // guarded by m_lock
  bool m_busy = false;                        // a call is running; guarded by m_lock
  bool m_quit = false;                        // guarded by m_lock
  std::thread m_thread;                       // started last, when the rest is ready
};

}  // namespace reelsmith::component
