// Ctrl+C while a command runs: the first one calls the stop action (the
// outputs are still finalised); a second one ends the program at once. The
// signal is taken by a thread of its own, so that the stop action may lock
// what it needs. SIGINT stays blocked in every thread started while a
// watcher lives.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace reelsmith::cli {

class InterruptWatcher {
 public:
  explicit InterruptWatcher(std::function<void()> stop);
  ~InterruptWatcher();
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

  bool Interrupted() const { return m_interrupted; }

 private:
  sigset_t m_signals;
  std::atomic<bool> m_interrupted{false};
  std::thread m_thread;
};

// The exit status of a command that Ctrl+C stopped.
inline constexpr int kInterruptedStatus = 130;

}  // namespace reelsmith::cli
