#include "ui/QtDispatcher.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

#include "ui/ExceptionHandler.h"

namespace reelsmith::ui {

TQtDispatcher::TQtDispatcher() { platform::SetMainThreadDispatcher(this); }

TQtDispatcher::~TQtDispatcher() { platform::SetMainThreadDispatcher(nullptr); }

bool TQtDispatcher::IsMainThread() const { return QThread::currentThread() == thread(); }

void TQtDispatcher::RunAndWait(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  auto pending = std::make_shared<TPending>(TPending{call});
  Queue(pending);
  std::unique_lock<std::mutex> hold(m_lock);
  m_finished.wait(hold, [&] { return pending->finished; });
}

void TQtDispatcher::Post(std::function<void()> call) {
  Queue(std::make_shared<TPending>(TPending{std::move(call)}));
}

void TQtDispatcher::Queue(std::shared_ptr<TPending> pending) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_queue.push_back(std::move(pending));
    wake = !m_drainQueued;
    m_drainQueued = true;
  }
  if (wake) QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
}

void TQtDispatcher::RunPending() {
  Drain();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TQtDispatcher::Drain() {
  std::unique_lock<std::mutex> hold(m_lock);
  m_drainQueued = false;
  while (!m_queue.empty()) {
    std::shared_ptr<TPending> pending = std::move(m_queue.front());
    m_queue.pop_front();
    hold.unlock();
    try {
      pending->call();
    } catch (...) {
      HandleException(std::current_exception());
    }
    hold.lock();
    pending->finished = true;
    m_finished.notify_all();
  }
}

}  // namespace reelsmith::ui
