// The core's main-thread dispatcher on Qt's event loop. Calls from other
// threads are queued here and run by the main thread from its event loop
// (one queued Qt call drains the queue) or, while the main thread waits
// for a worker, from RunPending, which also lets Qt process the window's
// pending events.
#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/MainThreadDispatcher.h"

namespace reelsmith::ui {

class TQtDispatcher final : public QObject, public platform::TMainThreadDispatcher {
  Q_OBJECT

 public:
  // Made in the main thread, after the application object; installs
  // itself as the process's dispatcher.
  TQtDispatcher();
  // Removes itself, running the calls still queued.
  ~TQtDispatcher() override;

  bool IsMainThread() const override;
  void RunAndWait(const std::function<void()>& call) override;
  void Post(std::function<void()> call) override;
  void RunPending() override;

 private:
  struct TPending {
    std::function<void()> call;
    bool finished = false;  // guarded by m_lock
  };
  void Queue(std::shared_ptr<TPending> pending);
  // Main thread: runs the queued calls, oldest first. An exception a call
  // throws goes to the application's exception handler.
  void Drain();

  std::mutex m_lock;
  std::condition_variable m_finished;
  std::deque<std::shared_ptr<TPending>> m_queue;  // guarded by m_lock
  bool m_drainQueued = false;  // a Qt call to Drain is on its way; guarded by m_lock
};

}  // namespace reelsmith::ui
