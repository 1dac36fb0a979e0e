// The one way work reaches the main thread. The core never calls a window:
// code below the front ends that must run something in the main thread
// (event deliveries, log lines) hands it to the installed dispatcher, which
// the desktop application implements with a queued call and tests with a
// loop of their own.
#pragma once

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

  // Runs calls that other threads queued with RunAndWait. Called by the main
  // thread while it waits for a worker, so that a worker blocked in a
  // delivery can finish. Returns at once when nothing is pending.
  virtual void RunPending() = 0;
};

// The installed dispatcher, or nullptr when the program has none (a
// command-line run): then "deliver in the main thread" means "call here".
TMainThreadDispatcher* MainThreadDispatcher();

// Installs the dispatcher (nullptr removes it). The caller keeps ownership
// and must keep it alive until it is removed.
void SetMainThreadDispatcher(TMainThreadDispatcher* dispatcher);

// Runs the call in the main thread through the installed dispatcher and
// waits; without a dispatcher, or from the main thread, runs it here.
void RunInMainThread(const std::function<void()>& call);

}  // namespace reelsmith::platform
