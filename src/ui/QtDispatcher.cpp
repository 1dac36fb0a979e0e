/*
 * Runs other threads' calls on the main thread through platform::TCallQueue. The flag
 * m_drainQueued ensures that at most one queued Qt call to Drain is pending at a time.
 */
#include "ui/QtDispatcher.h"

#include <QCoreApplication>
#include <QThread>

#include "ui/ExceptionHandler.h"

namespace reelsmith::ui {

// One queued Qt call drains whatever has been queued by the time it runs.
TQtDispatcher::TQtDispatcher()
    : m_calls([this] {
        // exchange sets the flag and reports whether it was already set, so a burst of posts
        // queues only one Drain.
        if (!m_drainQueued.exchange(true)) QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
      }) {
  platform::SetMainThreadDispatcher(this);
}

TQtDispatcher::~TQtDispatcher() { platform::SetMainThreadDispatcher(nullptr); }

bool TQtDispatcher::IsMainThread() const { return QThread::currentThread() == thread(); }

void TQtDispatcher::RunAndWait(const std::function<void()>& call) {
  // On the main thread the call runs at once here instead of going through the queue.
  if (IsMainThread())
    call();
  else
    m_calls.RunAndWait(call);
}

void TQtDispatcher::Post(std::function<void()> call) { m_calls.Post(std::move(call)); }

void TQtDispatcher::RunPending() {
  Drain();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TQtDispatcher::Drain() {
  // Clearing the flag before running the calls lets a call posted during the drain queue a fresh
  // Drain rather than wait unseen.
  m_drainQueued = false;
  m_calls.RunQueued(HandleException);
}

}  // namespace reelsmith::ui
