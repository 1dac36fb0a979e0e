// The task list: adding tasks with their input and outputs, removing and
// clearing them, the probes of the inputs, and the properties that reach
// every task.
#include <optional>
#include <stdexcept>

#include "component/FFmpegLoader.h"
#include "component/VAvudaZOZ.h"
#include "component/VAvudaZOZRecords.h"

namespace reelsmith::component {
namespace {

// Each task accepts at most this many outputs; SetOutputFile checks it before any output option is
// applied, so a 21st call fails with nothing changed.
constexpr int kMaxOutputs = 20;

}  // namespace

TCustomVAvudaZOZ::TCustomVAvudaZOZ() : TFFBaseComponent("3.3"), m_probe(std::make_unique<probe::TAVProbe>()) {}

// The folder is set on the shared loader, so it also applies to other users of that loader; on
// failure the loader's own error text becomes the last error.
bool TCustomVAvudaZOZ::LoadAVLib(const std::string& folder) {
  FFmpegLoader().SetLibPath(folder);
  if (FFmpegLoader().LoadLibs(kConverterLibraries)) return true;
  m_lastErrMsg = FFmpegLoader().LastError();
  return false;
}

// Throws rather than returning a result, so AddTask, SetOutputFile, RemoveTask and InputProbe
// abort before touching the list during a run.
void TCustomVAvudaZOZ::RequireIdle(const char* operation) const {
  if (m_working) throw std::runtime_error(std::string("Cannot ") + operation + " while working.");
}

// Matches by engine address, which stays fixed while the vector grows because each task lives in
// its own heap allocation; an engine no longer in the list gives -1.
int TCustomVAvudaZOZ::IndexOf(const engine::TFFmpeg* engine) const {
  for (std::size_t i = 0; i < m_tasks.size(); ++i)
    if (&m_tasks[i]->engine == engine) return static_cast<int>(i);
  return -1;
}

// Returns the new task's index, or -1 with the last error set; a half-built task is freed by its
// unique_ptr on every failure path.
int TCustomVAvudaZOZ::AddTask(const std::string& fileName, TInputOptions* options) {
  RequireIdle("AddTask");
  // Without the libraries the engine has no option contexts to work on.
  if (!FFmpegLoader().LibsLoaded(kConverterLibraries)) {
    m_lastErrMsg = "LibAVCodec not loaded.";
    return -1;
  }
  auto task = std::make_unique<TTask>();
  engine::TFFmpeg& engine = task->engine;
  try {
    engine.ResetTask();
    engine.SetVerbose(1);
    // Preview flags come from the component's properties, so a task added after SetPreview or
    // SetPreviewBitmap starts with the same setting.
    engine.SetPreviewFlags((m_preview ? engine::kPreviewWindow : 0) | (m_previewBitmap ? engine::kPreviewBitmap : 0));
    engine.SetPreviewWindowFactory(m_previewWindowFactory);
    engine.SetOnPreviewBitmap([this, &engine](const engine::TBitmap& bitmap, int frameNumber, std::int64_t pts) {
      TaskPreview(&engine, bitmap, frameNumber, pts);
    });
    if (options) {
      // An empty FileName in the caller's record is filled in, so the record is changed by this
      // call.
      if (options->FileName.empty()) options->FileName = fileName;
      ApplyInputOptions(engine, *options);
    }
    if (!engine.open_input_file(fileName)) {
      m_lastErrMsg = engine.LastErrMsg();
      return -1;
    }
    auto probe = std::make_unique<probe::TAVProbe>();
    // The input just opened is the engine's last one, so the probe describes it; the context stays
    // owned by the engine.
    probe->AttachContext(engine.InputFile(engine.InputCount() - 1).context.get());
    task->probes.push_back(std::move(probe));
    ConnectRunHandlers(engine);
  } catch (const std::exception& error) {
    m_lastErrMsg = error.what();
    return -1;
  }
  m_tasks.push_back(std::move(task));
  return TaskCount() - 1;
}

bool TCustomVAvudaZOZ::SetOutputFile(int taskIndex, const std::string& fileName, TOutputOptions* options) {
  RequireIdle("SetOutputFile");
  engine::TFFmpeg& engine = m_tasks.at(taskIndex)->engine;
  if (engine.OutputCount() >= kMaxOutputs) {
    m_lastErrMsg = "max output files " + std::to_string(kMaxOutputs) + " reached";
    return false;
  }
  try {
    // Optional because the applier holds references and must live across the open: BeforeOpening
    // runs before open_output_file, AddExtraStreams only after it succeeds.
    std::optional<TOutputOptionsApplier> applier;
    if (options) {
      if (options->FileName.empty()) options->FileName = fileName;
      applier.emplace(engine, *options);
      applier->BeforeOpening();
      if (options->CustomHook) ConnectHook(engine);
    }
    // Without a record, Join is passed as false.
    if (engine.open_output_file(fileName, options && options->Join) < 0) {
      m_lastErrMsg = engine.LastErrMsg();
      return false;
    }
    if (applier) applier->AddExtraStreams();
  } catch (const std::exception& error) {
    m_lastErrMsg = error.what();
    return false;
  }
  return true;
}

void TCustomVAvudaZOZ::RemoveTask(int taskIndex) {
  RequireIdle("RemoveTask");
  // at throws std::out_of_range for a bad index, so erase never receives an invalid iterator.
  m_tasks.at(taskIndex);  // the index check
  m_tasks.erase(m_tasks.begin() + taskIndex);
}

void TCustomVAvudaZOZ::ClearTasks() {
  // During a run, clearing is allowed only once the run end has been reported, which sets
  // m_allTerminated.
  if (m_working && !m_allTerminated) throw std::runtime_error("Cannot ClearTasks while working.");
  if (m_terminateDelivery && m_terminateDelivery->InDeliveryThread())
    throw std::logic_error("Cannot ClearTasks in an OnTerminate handler.");
  m_terminateDelivery.reset();  // the run end may still be on its way to the handler
  {
    // The counters are reset under the run lock because TaskEnded and StartNext read them under
    // the same lock.
    std::lock_guard<std::mutex> hold(m_runLock);
    m_finishedCount = 0;
    m_nextTaskIndex = -1;
    m_remainingCount = 0;
  }
  m_tasks.clear();  // each task joins its threads
  m_lastErrMsg.clear();
  m_threaded = false;
  m_allTerminated = false;
  m_working = false;
}

// Probes are closed by StartTask, so they can only be reached while idle.
probe::TAVProbe& TCustomVAvudaZOZ::InputProbe(int taskIndex, int inputIndex) {
  RequireIdle("InputProbe");
  return *m_tasks.at(taskIndex)->probes.at(inputIndex);
}

const engine::TFFmpeg& TCustomVAvudaZOZ::Task(int taskIndex) const { return m_tasks.at(taskIndex)->engine; }

// Only the window bit is toggled on existing engines; for example, window|bitmap with false leaves
// bitmap alone.
void TCustomVAvudaZOZ::SetPreview(bool value) {
  m_preview = value;
  for (const auto& task : m_tasks) {
    const int flags = task->engine.PreviewFlags();
    task->engine.SetPreviewFlags(value ? flags | engine::kPreviewWindow : flags & ~engine::kPreviewWindow);
  }
}

void TCustomVAvudaZOZ::SetPreviewBitmap(bool value) {
  m_previewBitmap = value;
  for (const auto& task : m_tasks) {
    const int flags = task->engine.PreviewFlags();
    task->engine.SetPreviewFlags(value ? flags | engine::kPreviewBitmap : flags & ~engine::kPreviewBitmap);
  }
}

// Handlers are fetched with Get at each notification, so a new handler takes effect from the next
// event.
void TCustomVAvudaZOZ::SetOnCustomHook(TCustomHookEvent handler) { m_onCustomHook.Set(std::move(handler)); }

void TCustomVAvudaZOZ::SetOnPreviewBitmap(TPreviewBitmapEvent handler) { m_onPreviewBitmap.Set(std::move(handler)); }

void TCustomVAvudaZOZ::SetOnProgress(TProgressEvent handler) { m_onProgress.Set(std::move(handler)); }

void TCustomVAvudaZOZ::SetOnTerminate(TTerminateEvent handler) { m_onTerminate.Set(std::move(handler)); }

}  // namespace reelsmith::component
