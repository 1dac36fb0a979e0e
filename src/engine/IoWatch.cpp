#include "engine/IoWatch.h"

#include <signal.h>

namespace reelsmith::engine {
namespace {

// The wake-up handler: its only work is to be there, so that the signal
// interrupts the waiting system call instead of ending the process.
void IgnoreWakeUp(int) {}

// The signal that wakes a waiting transfer, installed on first use; 0 when
// another part of the process already handles it (then nothing is woken).
// Installed without SA_RESTART, so that the waiting call returns.
int WakeSignal() {
  static const int wake = [] {
    const int candidate = SIGRTMIN + 4;
    struct sigaction current {};
    if (sigaction(candidate, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL)
      return 0;
    struct sigaction action {};
    action.sa_handler = IgnoreWakeUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    return sigaction(candidate, &action, nullptr) == 0 ? candidate : 0;
  }();
  return wake;
}

}  // namespace

TIoWatch::TCall::TCall(TIoWatch& watch, TCallKind kind) : m_watch(watch) {
  std::lock_guard<std::mutex> hold(m_watch.m_lock);
  m_watch.m_inCall = true;
  m_watch.m_callKind = kind;
  m_watch.m_caller = pthread_self();
  m_watch.m_transfersSeen = m_watch.m_outputTransfers;
  m_watch.m_lastTransfer = std::chrono::steady_clock::now();
}

TIoWatch::TCall::~TCall() {
  std::lock_guard<std::mutex> hold(m_watch.m_lock);
  m_watch.m_inCall = false;
}

int TIoWatch::InputInterrupted(void* watch) { return static_cast<TIoWatch*>(watch)->m_stopRequested ? 1 : 0; }

int TIoWatch::OutputInterrupted(void* watch) {
  auto* self = static_cast<TIoWatch*>(watch);
  ++self->m_outputTransfers;
  return self->m_outputsAbandoned ? 1 : 0;
}

void TIoWatch::WakeReader() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_inCall && m_callKind == TCallKind::Read) WakeCallerLocked();
}

void TIoWatch::WatchStoppedRun() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_inCall) return;
  if (m_callKind == TCallKind::Read) {
    WakeCallerLocked();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (const std::uint64_t transfers = m_outputTransfers; transfers != m_transfersSeen) {
    m_transfersSeen = transfers;
    m_lastTransfer = now;
    return;
  }
  if (!m_outputsAbandoned && now - m_lastTransfer < kOutputStall) return;
  m_outputsAbandoned = true;
  WakeCallerLocked();
}

void TIoWatch::WakeCallerLocked() {
  // The caller leaves its call, and clears m_inCall, only under m_lock:
  // the thread is alive while it is signalled.
  if (const int wake = WakeSignal()) pthread_kill(m_caller, wake);
}

}  // namespace reelsmith::engine
