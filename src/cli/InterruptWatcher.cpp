/*
 * Implements the Ctrl+C watcher with a thread of its own that takes SIGINT through sigwait;
 * SIGUSR1 from the destructor makes that thread return.
 */
#include "cli/InterruptWatcher.h"

#include <pthread.h>
#include <unistd.h>

namespace reelsmith::cli {

InterruptWatcher::InterruptWatcher(std::function<void()> stop) {
  sigemptyset(&m_signals);
  sigaddset(&m_signals, SIGINT);
  sigaddset(&m_signals, SIGUSR1);  // wakes the watcher at the end
  // Blocked before the thread starts, so the thread inherits the mask; sigwait needs the signals
  // blocked.
  pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
  m_thread = std::thread([this, stop = std::move(stop)] {
    for (;;) {
      int signal = 0;
      if (sigwait(&m_signals, &signal) != 0 || signal != SIGINT) return;
      if (m_interrupted.exchange(true)) _exit(kInterruptedStatus);
      stop();
    }
  });
}

InterruptWatcher::~InterruptWatcher() {
  pthread_kill(m_thread.native_handle(), SIGUSR1);
  m_thread.join();
  pthread_sigmask(SIG_UNBLOCK, &m_signals, nullptr);
}

}  // namespace reelsmith::cli
