// Starting a task in the calling thread or in a worker, ending a task that
// never ran, and the events that tell when either is done.
#include <exception>

#include "engine/FFmpeg.h"
#include "platform/MainThreadDispatcher.h"

namespace reelsmith::engine {

using component::llQuiet;

namespace {

constexpr const char* kNoOutput = "At least one output file must be specified";
constexpr const char* kNoInput = "At least one input file must be specified";

}  // namespace

void TRunEvent::Set() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_signalled = true;
  m_changed.notify_all();
}

void TRunEvent::Reset() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_signalled = false;
}

bool TRunEvent::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(m_lock);
  return m_changed.wait_for(hold, timeout, [this] { return m_signalled; });
}

void TRunEvent::WaitServingMainThread() {
  platform::WaitServingMainThread([this](std::chrono::milliseconds slice) { return WaitFor(slice); });
}

TConvertThread::~TConvertThread() {
  if (m_thread.joinable()) m_thread.join();
}

void TConvertThread::Resume() {
  if (m_thread.joinable()) return;
  m_thread = std::thread([this] {
    // A refused priority leaves the thread at the one it inherited.
    platform::SetCurrentThreadPriority(m_priority);
    m_task.ConvertThreadBody();
  });
}

TDoTerminateThread::TDoTerminateThread(TCustomFFmpeg& task)
    : m_thread([&task] { task.DoTerminateThreadBody(); }) {}

TDoTerminateThread::~TDoTerminateThread() { m_thread.join(); }

TConvertThread* TCustomFFmpeg::Start(bool threaded, platform::ThreadPriority priority) {
  if (m_running || m_terminated) return nullptr;
  const char* missing = m_outputFiles.empty() ? kNoOutput : m_inputFiles.empty() ? kNoInput : nullptr;
  if (missing) {
    Log(llQuiet, missing);
    m_errorOccurred = true;
    m_errorMessage = missing;
    DoTerminate();
    return nullptr;
  }
  // A stop requested before the start is kept: the run then ends at the
  // top of its first round. A task starts only once, so none is left over.
  m_running = true;
  m_finished = false;
  m_terminated = false;
  if (!threaded) {
    run_task();
    return nullptr;
  }
  m_runDone.Reset();
  m_convertThread = std::make_unique<TConvertThread>(*this, priority);
  return m_convertThread.get();
}

void TCustomFFmpeg::ConvertThreadBody() {
  run_task();  // catches everything and ends with the terminate notification
  m_runDone.Set();
}

void TCustomFFmpeg::WaitForRunDone() {
  platform::WaitServingMainThread([this](std::chrono::milliseconds slice) {
    if (m_stopRequested) m_io.WatchStoppedRun();
    return m_runDone.WaitFor(slice);
  });
}

void TCustomFFmpeg::TerminateUnstarted() {
  if (m_running || m_terminated || m_doTerminateThread) return;
  m_terminateDone.Reset();
  m_doTerminateThread = std::make_unique<TDoTerminateThread>(*this);
}

void TCustomFFmpeg::DoTerminateThreadBody() {
  DoTerminate();
  m_terminateDone.Set();
}

void TCustomFFmpeg::DoTerminate() {
  m_running = false;
  m_terminated = true;
  try {
    if (m_onTerminate) m_onTerminate();
  } catch (const std::exception& error) {
    Log(llQuiet, error.what());
  }
}

void TCustomFFmpeg::EndThreads() {
  RequestStop();
  if (m_convertThread && m_convertThread->Started()) WaitForRunDone();
  WaitForTerminateDone();
  m_convertThread.reset();
  m_doTerminateThread.reset();
}

}  // namespace reelsmith::engine
