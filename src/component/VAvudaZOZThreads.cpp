// Runs of the task list and the four events: starting tasks in the caller's
// thread or in workers, stopping, pausing, and turning the engines'
// notifications into OnCustomHook, OnPreviewBitmap, OnProgress and
// OnTerminate.
//
// Lock order: the terminate lock may be held while a task starts (the
// engine's own locks follow); the hook, preview and progress locks are
// taken by a worker inside its run and never together. The delivery lock
// is innermost.
#include <chrono>
#include <exception>
#include <thread>

#include "component/FFmpegLogger.h"
#include "component/VAvudaZOZ.h"
#include "platform/MainThreadDispatcher.h"

namespace reelsmith::component {

TCustomVAvudaZOZ::~TCustomVAvudaZOZ() {
  {
    std::lock_guard<std::recursive_mutex> hold(m_terminateLock);
    m_remainingCount = 0;  // nothing starts any more
  }
  for (const auto& task : m_tasks) task->engine.RequestStop();
  for (const auto& task : m_tasks) {
    task->engine.WaitForRunDone();
    task->engine.WaitForTerminateDone();
  }
  WaitForTerminateDeliveries();
  // A delivery still holding a lock finishes first.
  for (std::mutex* lock : {&m_hookLock, &m_previewLock, &m_progressLock}) std::lock_guard<std::mutex> hold(*lock);
  { std::lock_guard<std::recursive_mutex> hold(m_terminateLock); }
  m_tasks.clear();
}

int TCustomVAvudaZOZ::RemainingCount() {
  std::lock_guard<std::recursive_mutex> hold(m_terminateLock);
  return m_remainingCount;
}

void TCustomVAvudaZOZ::ConnectRunHandlers(engine::TFFmpeg& engine) {
  engine.SetOnProgress([this, &engine](const engine::TProgressReport& report) { TaskProgress(&engine, report); });
  engine.SetOnTerminate([this, &engine] { TaskEnded(&engine); });
}

void TCustomVAvudaZOZ::ConnectHook(engine::TFFmpeg& engine) {
  engine.SetOnCustomHook(
      [this, &engine](engine::TBitmap& bitmap, int frameNumber, std::int64_t pts, bool& update, bool& stopHook) {
        TaskHook(&engine, bitmap, frameNumber, pts, update, stopHook);
      });
}

void TCustomVAvudaZOZ::StartTask(int concurrency) {
  RequireIdle("StartTask");
  {
    std::lock_guard<std::recursive_mutex> hold(m_terminateLock);
    m_finishedCount = 0;
    m_nextTaskIndex = 0;
    m_remainingCount = TaskCount();
    m_allTerminated = false;
    m_threaded = concurrency > 0;
    m_working = true;
    if (m_tasks.empty()) {
      ReportRunEnd();
      return;
    }
  }
  while (RemainingCount() > 0) {
    StartNext();
    if (m_threaded && --concurrency == 0) break;
  }
}

void TCustomVAvudaZOZ::StartNext() {
  std::unique_lock<std::recursive_mutex> hold(m_terminateLock);
  if (m_remainingCount <= 0) return;
  --m_remainingCount;
  // Advanced before the start, so that a task that ends at once is counted
  // once and the start its end makes takes the following task.
  engine::TFFmpeg& task = m_tasks[m_nextTaskIndex++]->engine;
  task.SetProgressInterval(std::int64_t{m_progressInterval} * 1000);
  // Not threaded, the task runs here: its end takes the lock itself, and a
  // Stop from another thread must not wait for the whole run.
  if (!m_threaded) hold.unlock();
  if (engine::TConvertThread* worker = task.Start(m_threaded, m_threadPriority)) worker->Resume();
}

void TCustomVAvudaZOZ::Stop(bool waitForStop) {
  if (!m_working) return;
  {
    std::lock_guard<std::recursive_mutex> hold(m_terminateLock);
    m_remainingCount = 0;
  }
  // From here no task starts, so a task that is neither running nor
  // terminated never ran.
  for (const auto& entry : m_tasks) {
    engine::TFFmpeg& task = entry->engine;
    if (task.Running()) {
      task.RequestStop();  // also opens the pause gate
      if (waitForStop) task.WaitForRunDone();
    } else if (!task.Terminated()) {
      task.TerminateUnstarted();
      if (waitForStop) task.WaitForTerminateDone();
    }
  }
}

void TCustomVAvudaZOZ::Pause() {
  if (!m_threaded) return;
  for (const auto& entry : m_tasks)
    if (entry->engine.Running() && !entry->engine.Paused()) entry->engine.Pause();
}

void TCustomVAvudaZOZ::Resume() {
  for (const auto& entry : m_tasks)
    if (entry->engine.Paused()) entry->engine.Resume();
}

// A task's end, in the thread that ran it (or ended it).
void TCustomVAvudaZOZ::TaskEnded(engine::TFFmpeg* engine) {
  std::lock_guard<std::recursive_mutex> hold(m_terminateLock);
  const int index = IndexOf(engine);
  // The run closed the inputs the probes describe.
  for (const auto& probe : m_tasks[index]->probes) probe->Close();
  m_terminateInfo = {index, engine->Finished(), engine->ErrorOccurred(), engine->ErrorMessage()};
  DeliverTerminate(m_terminateInfo);
  ++m_finishedCount;
  if (m_remainingCount < 1) {
    if (m_finishedCount >= TaskCount()) ReportRunEnd();
  } else if (m_threaded) {
    StartNext();
  }
}

// Under the terminate lock. In a threaded run AllTerminated is set before
// the delivery, so that the run-end handler, running in a thread of its
// own, may clear the list; in the caller's thread it is set after, since
// the handler then runs inside the last task's run, which the list must
// not free.
void TCustomVAvudaZOZ::ReportRunEnd() {
  m_terminateInfo = {-1, true, false, ""};
  if (m_threaded) m_allTerminated = true;
  DeliverTerminate(m_terminateInfo);
  m_allTerminated = true;
}

void TCustomVAvudaZOZ::DeliverTerminate(const TTerminateInfo& info) {
  const TTerminateEvent handler = m_onTerminate.Get();
  if (!handler) return;
  // The run goes on whatever the handler throws.
  auto call = [this, handler](const TTerminateInfo& record) {
    try {
      handler(this, record);
    } catch (const std::exception& error) {
      FFLogger().Log(this, llError, std::string("Error occurs OnTerminate: ") + error.what());
    } catch (...) {
      FFLogger().Log(this, llError, "Error occurs OnTerminate: unknown exception");
    }
  };
  if (!m_threaded) return call(info);

  const std::uint64_t ticket = m_nextTicket++;
  {
    std::lock_guard<std::mutex> hold(m_deliveryLock);
    ++m_deliveriesInFlight;
  }
  std::thread([this, info, ticket, call] {
    {
      std::unique_lock<std::mutex> hold(m_deliveryLock);
      m_deliveryChanged.wait(hold, [&] { return m_servingTicket == ticket; });
    }
    call(info);
    std::lock_guard<std::mutex> hold(m_deliveryLock);
    ++m_servingTicket;
    --m_deliveriesInFlight;
    m_deliveryChanged.notify_all();
  }).detach();
}

void TCustomVAvudaZOZ::WaitForTerminateDeliveries() {
  platform::WaitServingMainThread([this](std::chrono::milliseconds slice) {
    std::unique_lock<std::mutex> hold(m_deliveryLock);
    return m_deliveryChanged.wait_for(hold, slice, [this] { return m_deliveriesInFlight == 0; });
  });
}

// A call made by a worker runs in the main thread when the property asks
// for it; an exception it throws is thrown again in the worker, as if the
// handler had run there.
void TCustomVAvudaZOZ::InMainThreadWhenAsked(const std::function<void()>& call) {
  if (!m_triggerInMainThread) return call();
  std::exception_ptr failure;
  platform::RunInMainThread([&] {
    try {
      call();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
}

void TCustomVAvudaZOZ::TaskHook(engine::TFFmpeg* engine, engine::TBitmap& bitmap, int frameNumber, std::int64_t pts,
                                bool& update, bool& stopHook) {
  std::lock_guard<std::mutex> hold(m_hookLock);
  const TCustomHookEvent handler = m_onCustomHook.Get();
  if (!handler) return;
  m_hookInfo = {IndexOf(engine), &bitmap, frameNumber, pts, update, stopHook};
  handler(this, &m_hookInfo);
  update = m_hookInfo.Update;
  stopHook = m_hookInfo.StopHook;
}

void TCustomVAvudaZOZ::TaskPreview(engine::TFFmpeg* engine, const engine::TBitmap& bitmap, int frameNumber,
                                   std::int64_t pts) {
  std::lock_guard<std::mutex> hold(m_previewLock);
  const TPreviewBitmapEvent handler = m_onPreviewBitmap.Get();
  if (!handler) return;
  m_previewInfo = {IndexOf(engine), &bitmap, frameNumber, pts};
  InMainThreadWhenAsked([&] { handler(this, m_previewInfo); });
}

void TCustomVAvudaZOZ::TaskProgress(engine::TFFmpeg* engine, const engine::TProgressReport& report) {
  std::lock_guard<std::mutex> hold(m_progressLock);
  const TProgressEvent handler = m_onProgress.Get();
  if (!handler) return;
  m_progressInfo = {IndexOf(engine), report.fileIndex,      report.frameNumber,     report.fps,
                    report.quality,  report.bitRate,        report.totalSize,       report.currentDuration,
                    report.totalDuration};
  InMainThreadWhenAsked([&] { handler(this, &m_progressInfo); });
}

}  // namespace reelsmith::component
