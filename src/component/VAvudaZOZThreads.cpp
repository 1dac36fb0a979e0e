// Runs of the task list and the four events: starting tasks in the caller's
// thread or in workers, stopping, pausing, and turning the engines'
// notifications into OnCustomHook, OnPreviewBitmap, OnProgress and
// OnTerminate.
//
// Locks: the run lock guards the counters and each task's started mark and
// is held for bookkeeping only, never while a task starts or a handler
// runs. The preview and progress locks are held while a handler runs in a
// worker, a task's hook lock while its hook runs; none of them is held
// while a worker waits for the main thread. The delivery queue's lock is
// innermost.
#include <chrono>
#include <exception>
#include <thread>

#include "component/FFmpegLogger.h"
#include "component/VAvudaZOZ.h"
#include "platform/MainThreadDispatcher.h"

namespace reelsmith::component {
namespace {

using namespace std::chrono_literals;

// The component whose event handler the calling thread is running, if any.
thread_local const TCustomVAvudaZOZ* t_inHandlerOf = nullptr;

// Marks the calling thread as inside a handler of `component` for its lifetime.
class THandlerScope {
 public:
  explicit THandlerScope(const TCustomVAvudaZOZ* component) : m_previous(t_inHandlerOf) {
    t_inHandlerOf = component;
  }
  ~THandlerScope() { t_inHandlerOf = m_previous; }
  THandlerScope(const THandlerScope&) = delete;
  THandlerScope& operator=(const THandlerScope&) = delete;

 private:
  const TCustomVAvudaZOZ* m_previous;
};

}  // namespace

TCustomVAvudaZOZ::~TCustomVAvudaZOZ() {
  {
    std::lock_guard<std::mutex> hold(m_runLock);
    m_remainingCount = 0;  // nothing starts any more
  }
  for (const auto& task : m_tasks) task->engine.RequestStop();
  for (const auto& task : m_tasks) {
    task->engine.WaitForRunDone();
    task->engine.WaitForTerminateDone();
  }
  m_terminateDelivery.reset();  // delivers what is still queued first
  m_tasks.clear();
}

int TCustomVAvudaZOZ::RemainingCount() {
  std::lock_guard<std::mutex> hold(m_runLock);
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
  const bool threaded = concurrency > 0;
  if (threaded && !m_terminateDelivery) m_terminateDelivery = std::make_unique<TTerminateDelivery>();
  // From here on the workers own the demuxers the probes describe.
  for (const auto& task : m_tasks)
    for (const auto& probe : task->probes) probe->Close();
  bool empty = false;
  {
    std::lock_guard<std::mutex> hold(m_runLock);
    m_finishedCount = 0;
    m_nextTaskIndex = 0;
    m_remainingCount = TaskCount();
    m_allTerminated = false;
    m_threaded = threaded;
    m_working = true;
    empty = m_tasks.empty();
  }
  if (empty) {
    ReportRunEnd(m_onTerminate.Get(), threaded);
    return;
  }
  while (RemainingCount() > 0) {
    StartNext();
    if (threaded && --concurrency == 0) break;
  }
}

void TCustomVAvudaZOZ::StartNext() {
  engine::TFFmpeg* task = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_runLock);
    if (m_remainingCount <= 0) return;
    --m_remainingCount;
    // Advanced before the start, so that a task that ends at once is counted
    // once and the start its end makes takes the following task; marked, so
    // that a Stop from now on leaves its end to its own run.
    TTask& entry = *m_tasks[m_nextTaskIndex++];
    entry.started = true;
    task = &entry.engine;
  }
  task->SetProgressInterval(std::int64_t{m_progressInterval} * 1000);
  // The lock is free: a task that ends at once takes it in TaskEnded, and a
  // task run here must not make a Stop from another thread wait for it.
  if (engine::TConvertThread* worker = task->Start(m_threaded, m_threadPriority)) worker->Resume();
}

void TCustomVAvudaZOZ::Stop(bool waitForStop) {
  if (!m_working) return;
  // The handler's own task cannot end before the handler returns.
  if (t_inHandlerOf == this) waitForStop = false;
  std::vector<std::pair<engine::TFFmpeg*, bool>> tasks;  // each with its started mark
  {
    std::lock_guard<std::mutex> hold(m_runLock);
    m_remainingCount = 0;  // from here no task starts
    for (const auto& entry : m_tasks) tasks.emplace_back(&entry->engine, entry->started);
  }
  // In list order, each ended before the next when waiting, so that the
  // ends are reported in list order.
  for (auto [task, started] : tasks) {
    if (started) {
      task->RequestStop();  // also opens the pause gate
      if (waitForStop) WaitUntilEnded(*task);
    } else {
      task->TerminateUnstarted();
      if (waitForStop) task->WaitForTerminateDone();
    }
  }
}

// A started task may still be on its way into Start: wait for its end by
// the terminated mark, then for its worker to have left the run.
void TCustomVAvudaZOZ::WaitUntilEnded(engine::TFFmpeg& task) {
  platform::WaitServingMainThread([&task](std::chrono::milliseconds slice) {
    const auto until = std::chrono::steady_clock::now() + slice;
    while (!task.Terminated() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    return task.Terminated();
  });
  task.WaitForRunDone();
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

// A task's end, in the thread that ran it (or ended it). The counters are
// settled under the run lock, where a threaded run also queues its
// deliveries, so that they keep the order of the ends; a run in the
// caller's thread delivers here after the lock is released.
void TCustomVAvudaZOZ::TaskEnded(engine::TFFmpeg* engine) {
  const TTerminateEvent handler = m_onTerminate.Get();
  TTerminateInfo ended;
  bool runEnded = false, startNext = false;
  const bool threaded = m_threaded;
  {
    std::lock_guard<std::mutex> hold(m_runLock);
    ended = {IndexOf(engine), engine->Finished(), engine->ErrorOccurred(), engine->ErrorMessage()};
    ++m_finishedCount;
    if (m_remainingCount < 1)
      runEnded = m_finishedCount >= TaskCount();
    else
      startNext = threaded;
    if (threaded) {
      DeliverTerminate(handler, ended, true);
      if (runEnded) ReportRunEnd(handler, true);
    }
  }
  if (!threaded) {
    DeliverTerminate(handler, ended, false);
    if (runEnded) ReportRunEnd(handler, false);
  }
  if (startNext) StartNext();
}

// Threaded: queued for the run's delivery thread (the caller holds the run
// lock, so deliveries keep the order of the ends); else called here.
void TCustomVAvudaZOZ::DeliverTerminate(const TTerminateEvent& handler, const TTerminateInfo& info, bool threaded) {
  if (!handler) return;
  if (threaded)
    m_terminateDelivery->Queue([this, handler, info] { CallTerminateHandler(handler, info); });
  else
    CallTerminateHandler(handler, info);
}

// AllTerminated is set before a threaded run end is delivered, since its
// handler may have the main thread clear the list at once; in the caller's
// thread it is set after, since the handler then runs inside the last
// task's run, which the list must not free.
void TCustomVAvudaZOZ::ReportRunEnd(const TTerminateEvent& handler, bool threaded) {
  const TTerminateInfo runEnd{-1, true, false, ""};
  if (threaded) m_allTerminated = true;
  DeliverTerminate(handler, runEnd, threaded);
  m_allTerminated = true;
}

// The run goes on whatever the handler throws.
void TCustomVAvudaZOZ::CallTerminateHandler(const TTerminateEvent& handler, const TTerminateInfo& info) {
  if (!handler) return;
  THandlerScope scope(this);
  try {
    handler(this, info);
  } catch (const std::exception& error) {
    FFLogger().Log(this, llError, std::string("Error occurs OnTerminate: ") + error.what());
  } catch (...) {
    FFLogger().Log(this, llError, "Error occurs OnTerminate: unknown exception");
  }
}

// A call made by a worker runs in the main thread when the property asks
// for it, the worker waiting without any lock of ours; otherwise here,
// under the event's lock. An exception it throws is thrown again in the
// worker, as if the handler had run there.
void TCustomVAvudaZOZ::DeliverToMainThreadWhenAsked(std::mutex& eventLock, const std::function<void()>& call) {
  auto scoped = [this, &call] {
    THandlerScope scope(this);
    call();
  };
  if (!m_triggerInMainThread) {
    std::lock_guard<std::mutex> hold(eventLock);
    return scoped();
  }
  std::exception_ptr failure;
  platform::RunInMainThread([&] {
    try {
      scoped();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
}

void TCustomVAvudaZOZ::TaskHook(engine::TFFmpeg* engine, engine::TBitmap& bitmap, int frameNumber, std::int64_t pts,
                                bool& update, bool& stopHook) {
  const TCustomHookEvent handler = m_onCustomHook.Get();
  if (!handler) return;
  const int index = IndexOf(engine);
  THookInfo info{index, &bitmap, frameNumber, pts, update, stopHook};
  {
    std::lock_guard<std::mutex> hold(m_tasks[index]->hookLock);
    THandlerScope scope(this);
    handler(this, &info);
  }
  update = info.Update;
  stopHook = info.StopHook;
}

void TCustomVAvudaZOZ::TaskPreview(engine::TFFmpeg* engine, const engine::TBitmap& bitmap, int frameNumber,
                                   std::int64_t pts) {
  const TPreviewBitmapEvent handler = m_onPreviewBitmap.Get();
  if (!handler) return;
  const TPreviewInfo info{IndexOf(engine), &bitmap, frameNumber, pts};
  DeliverToMainThreadWhenAsked(m_previewLock, [&] { handler(this, info); });
}

void TCustomVAvudaZOZ::TaskProgress(engine::TFFmpeg* engine, const engine::TProgressReport& report) {
  const TProgressEvent handler = m_onProgress.Get();
  if (!handler) return;
  TProgressInfo info{IndexOf(engine), report.fileIndex,      report.frameNumber,     report.fps,
                     report.quality,  report.bitRate,        report.totalSize,       report.currentDuration,
                     report.totalDuration};
  DeliverToMainThreadWhenAsked(m_progressLock, [&] { handler(this, &info); });
}

}  // namespace reelsmith::component
