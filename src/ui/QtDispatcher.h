// The core's main-thread dispatcher on Qt's event loop. Calls from other
// threads are queued here and run by the main thread from its event loop
// (one queued Qt call drains the queue) or, while the main thread waits
// for a worker, from RunPending, which also lets Qt process the window's
// pending events.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>

#include "platform/CallQueue.h"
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
  // Main thread: runs the queued calls; an exception a call throws goes to
  // the application's exception handler.
  void Drain();

  std::atomic<bool> m_drainQueued{false};  // a Qt call to Drain is on its way
  platform::TCallQueue m_calls;
};

}  // namespace reelsmith::ui
