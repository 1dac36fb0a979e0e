// The threads a task runs in, and the events that tell when they are done.
// A threaded run happens in a TConvertThread; a task that is stopped before
// it ever ran is ended by a TDoTerminateThread. Both are owned by their
// task, which joins them when it is destroyed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ThreadPriority.h"

namespace reelsmith::engine {

class TCustomFFmpeg;

// A manual-reset event: once set it stays set, releasing every waiter,
// until it is reset. Any thread.
class TRunEvent {
 public:
  explicit TRunEvent(bool signalled) : m_signalled(signalled) {}

  void Set();
  void Reset();
  // True when the event was set within the timeout.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Waits without limit, in slices of 20 ms. In the main thread it runs the
  // calls other threads queued for it (main-thread deliveries) before each
  // slice, so that a thread blocked in a delivery can go on and finish.
  void WaitServingMainThread();

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_signalled;  // guarded by m_lock
};

// The worker of a threaded run. Created suspended: Resume starts it (once),
// and it then takes its priority, runs the task to its end and sets the
// task's run-done event, whatever way the run ended.
class TConvertThread {
 public:
  TConvertThread(TCustomFFmpeg& task, platform::ThreadPriority priority) : m_task(task), m_priority(priority) {}
  ~TConvertThread();
  TConvertThread(const TConvertThread&) = delete;
  TConvertThread& operator=(const TConvertThread&) = delete;

  // Called by the thread that started the task, right after Start.
  void Resume();
  bool Started() const { return m_thread.joinable(); }

 private:
  TCustomFFmpeg& m_task;
  const platform::ThreadPriority m_priority;
  std::thread m_thread;  // not started until Resume
};

// Runs DoTerminate for a task that never ran, then sets the task's
// terminate-done event. Starts when created.
class TDoTerminateThread {
 public:
  explicit TDoTerminateThread(TCustomFFmpeg& task);
  ~TDoTerminateThread();
  TDoTerminateThread(const TDoTerminateThread&) = delete;
  TDoTerminateThread& operator=(const TDoTerminateThread&) = delete;

 private:
  std::thread m_thread;
};

}  // namespace reelsmith::engine
