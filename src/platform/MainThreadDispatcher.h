// The one way work reaches the main thread. The core never calls a window:
// code below the front ends that must run something in the main thread
// (event deliveries, log lines, preview windows) hands it to the installed
// dispatcher, which the desktop application implements on its event loop
// and tests with a loop of their own.
//
// Rule for every caller: never wait for the main thread (RunInMainThread)
// while holding a lock that the main thread may take; post instead, or
// copy what the call needs and release the lock first.
#pragma once

#include <chrono>
#include <functional>

namespace reelsmith::platform {

class TMainThreadDispatcher {
 public:
  virtual ~TMainThreadDispatcher() = default;

  // True when called from the thread that runs the queued calls.
  virtual bool IsMainThread() const = 0;

  // Runs the call in the main thread and returns after it has run. Called
  // from the main thread it runs the call at once.
  virtual void RunAndWait(const std::function<void()>& call) = 0;

  // Queues the call for the main thread and returns at once. Calls posted
  // by one thread run in the order they were posted; none is dropped while
  // the dispatcher is installed.
  virtual void Post(std::function<void()> call) = 0;

  // Main thread only: runs the calls other threads queued (RunAndWait and
  // Post) and serves the host's own event loop once (the desktop
  // application processes its pending window events), so that the main
  // thread, while it waits for a worker, keeps both the workers blocked in
  // a delivery and the windows alive. Returns at once when nothing is pending.
  virtual void RunPending() = 0;
};

// Installs the dispatcher (nullptr removes it), in the main thread. The
// caller keeps ownership. Removing it returns once no other thread is
// inside a call of it, running the calls still queued meanwhile; after
// that the dispatcher may be destroyed.
void SetMainThreadDispatcher(TMainThreadDispatcher* dispatcher);

// True in the installed dispatcher's main thread; false in every thread
// when none is installed.
bool IsMainThread();

// Runs the call in the main thread through the installed dispatcher and
// waits; without a dispatcher, or from the main thread, runs it here.
void RunInMainThread(const std::function<void()>& call);

// Queues the call for the main thread without waiting; without a
// dispatcher, or from the main thread, runs it here at once.
void PostToMainThread(std::function<void()> call);

// Waits until `waitSlice` reports the awaited condition. waitSlice waits
// at most the slice it is given and returns true once the condition
// holds. In the main thread each slice is preceded by RunPending, so that
// workers blocked in a delivery can finish and the host's windows stay
// responsive; in any other thread it simply waits.
void WaitServingMainThread(const std::function<bool(std::chrono::milliseconds slice)>& waitSlice);

}  // namespace reelsmith::platform
