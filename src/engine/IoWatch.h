// The blocking library I/O of a task, and how a stop ends it.
//
// The libraries ask an interrupt callback before each transfer and again
// after a transfer the system interrupted, but not while a transfer waits
// in the system (a pipe or device without data, a reader that takes
// nothing). So the watch also wakes the thread that waits: a signal whose
// handler does nothing makes the waiting transfer return, and the library
// then asks the callback.
//
// Inputs are interrupted as soon as a stop is requested: a stopped run
// reads nothing more. Outputs still take the last packets and the trailer
// after a stop, so they are interrupted only when abandoned: when, after a
// stop, a write has transferred nothing for kOutputStall.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

extern "C" {
#include <libavformat/avio.h>
}

namespace reelsmith::engine {

class TIoWatch {
 public:
  enum class TCallKind { Read, Write };

  // After a stop, how long a write may go without a transfer before the
  // outputs are abandoned.
  static constexpr std::chrono::seconds kOutputStall{5};

  // stopRequested: the task's stop request, which ends the inputs' I/O.
  explicit TIoWatch(const std::atomic<bool>& stopRequested) : m_stopRequested(stopRequested) {}
  TIoWatch(const TIoWatch&) = delete;
  TIoWatch& operator=(const TIoWatch&) = delete;

  // The callbacks of the task's inputs and outputs; the watch outlives
  // every format context of its task.
  AVIOInterruptCB InputCallback() { return {&InputInterrupted, this}; }
  AVIOInterruptCB OutputCallback() { return {&OutputInterrupted, this}; }

  // Marks the calling thread as inside a library call that may wait for
  // input or output of the kind, for the scope's life. The task makes one
  // such call at a time.
  class TCall {
   public:
    TCall(TIoWatch& watch, TCallKind kind);
    ~TCall();
    TCall(const TCall&) = delete;
    TCall& operator=(const TCall&) = delete;

   private:
    TIoWatch& m_watch;
  };

  // Any thread, once the stop request is set: wakes a read that waits.
  void WakeReader();
  // Any thread, again and again while it waits for a stopped run: wakes a
  // read that waits (once more, for a wake-up that came just before the
  // read began to wait), and abandons the outputs when a write waits
  // without transferring for kOutputStall.
  void WatchStoppedRun();
  // Before a run: the outputs are taken again.
  void Reset() { m_outputsAbandoned = false; }
  bool OutputsAbandoned() const { return m_outputsAbandoned; }

 private:
  static int InputInterrupted(void* watch);
  static int OutputInterrupted(void* watch);
  void WakeCallerLocked();  // m_lock held, a call in progress

  const std::atomic<bool>& m_stopRequested;
  std::atomic<bool> m_outputsAbandoned{false};
  std::atomic<std::uint64_t> m_outputTransfers{0};  // output transfers tried, counted by the callback

  std::mutex m_lock;
  bool m_inCall = false;                                  // guarded by m_lock
  TCallKind m_callKind = TCallKind::Read;                 // guarded by m_lock
  pthread_t m_caller{};                                   // guarded by m_lock; valid while m_inCall
  std::uint64_t m_transfersSeen = 0;                      // guarded by m_lock
  std::chrono::steady_clock::time_point m_lastTransfer;  // guarded by m_lock: when m_transfersSeen last moved
};

}  // namespace reelsmith::engine
