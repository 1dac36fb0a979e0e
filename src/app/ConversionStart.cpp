/*
 * Builds the conversion component's task list from the file rows. BuildConversionTasks sets the
 * worker priority, empties the component's list, turns preview on, then calls AddRowTask once per
 * checked row. AddRowTask opens the source with the component's shared probe and reads the
 * settings and profile files. It then names the output, fills the row's input and output records,
 * and adds the task with its output file. A row whose task was added appends its row index and
 * output name; any other checked row appends a failure. A guard closes the probe on every return
 * path.
 */
#include "ConversionStart.h"

#include "app/JobBuilder.h"
#include "app/JobParameters.h"
#include "app/OutputNaming.h"
#include "app/ProfileChoices.h"
#include "app/Settings.h"
#include "probe/AVProbe.h"

namespace reelsmith::app {
namespace {

// The component's own probe is shared: whatever happens, it is closed again
// when the row's task is built.
class ProbeOpening {
 public:
  explicit ProbeOpening(probe::TAVProbe& probe) : m_probe(probe) {}
  // Runs on every exit from AddRowTask, the early error returns and exceptions included, so the
  // next row's LoadFile always meets a closed probe.
  ~ProbeOpening() { m_probe.Close(); }
  ProbeOpening(const ProbeOpening&) = delete;
  ProbeOpening& operator=(const ProbeOpening&) = delete;

 private:
  probe::TAVProbe& m_probe;
};

}  // namespace

TRowTask AddRowTask(component::TVAvudaZOZ& converter, const TGlobalObject& global, edit::TlvFilesRecord& rec,
                    TUserPrompt& prompt) {
  TRowTask task;
  component::TInputOptions& In = task.In;
  component::TOutputOptions& Out = task.Out;
  component::InitInputOptions(In);
  In.FileName = rec.SourceFile;

  probe::TAVProbe& probe = converter.AVProbe();
  // Declared before LoadFile, so even a failed load closes the probe. It stays open until the task
  // is built, because ReadSourceFacts still reads from it.
  const ProbeOpening closeAtEnd(probe);
  if (!probe.LoadFile(In.FileName, "")) {
    task.ErrorMessage = probe.LastErrMsg();
    return task;
  }
  In.FileFormat = probe.ForceFormat();
  // A negative trim leaves the start time that InitInputOptions set.
  if (rec.TrimStart >= 0) In.StartTime = rec.TrimStart;

  const std::string& settingsIni = global.SettingsIniPath();
  const std::string& profileIni = global.ProfileIniPath();
  const int code = ReadSetting(settingsIni, settings::kFormatCode);
  // This must come before ReadJobParameters, so that a profile with no section yet reads the
  // factory choices just stored.
  StoreFactoryChoicesWhenMissing(settingsIni, profileIni, code);
  const TJobParameters parameters = ReadJobParameters(settingsIni, profileIni, code);
  const std::string outName = MakeOutputFileName(settingsIni, In.FileName, "." + parameters.Profile.FileExt, prompt);
  // The profile's mode wins over what the crop dialog stored.
  rec.ZoomMode = parameters.User.Zoom;

  StartOutputOptions(rec, outName, Out);
  BuildOutputOptions(parameters, ReadSourceFacts(probe), rec, Out, In, prompt);
  // An input option stays set for the output that follows: the count
  // reaches the decoders and the encoders of the task alike.
  const int threads = ReadSetting(settingsIni, settings::kThreads);
  // A zero or negative setting gives "threads=0"; for example, -1 gives "threads=0" and 4 gives
  // "threads=4".
  const std::string threadsLine = "threads=" + std::to_string(threads > 0 ? threads : 0);
  // Appended on a new line, so options the job builder put in ExtOptions are kept.
  In.ExtOptions = In.ExtOptions.empty() ? threadsLine : In.ExtOptions + "\n" + threadsLine;

  const int index = converter.AddTask(In.FileName, &In);
  if (index < 0) {
    task.ErrorMessage = converter.LastErrMsg();
    return task;
  }
  Out.CustomHook = edit::RequestsFrameHook(rec);
  if (!converter.SetOutputFile(index, outName, &Out)) {
    task.ErrorMessage = converter.LastErrMsg();
    // A task without its output would only fail when started.
    converter.RemoveTask(index);
    return task;
  }
  task.TaskIndex = index;
  return task;
}

TConversionTasks BuildConversionTasks(component::TVAvudaZOZ& converter, const TGlobalObject& global,
                                      std::span<const TConversionRow> rows, TUserPrompt& prompt) {
  const int priority = ReadSetting(global.SettingsIniPath(), settings::kPriority);
  // Any other value, including a missing setting, keeps the component's current priority.
  if (priority >= 0 && priority <= 3) converter.SetThreadPriority(platform::ThreadPriorityFromSetting(priority));
  converter.ClearTasks();
  converter.SetPreview(true);

  TConversionTasks tasks;
  // The row index counts unchecked rows too, so TaskRows indexes the full list: with row 0
  // unchecked and row 1 checked, TaskRows is {1}.
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (!rows[row].Checked) continue;
    const TRowTask task = AddRowTask(converter, global, *rows[row].Record, prompt);
    if (task.TaskIndex >= 0) {
      tasks.TaskRows.push_back(static_cast<int>(row));
      tasks.OutputFiles.push_back(task.Out.FileName);
    } else {
      tasks.Failures.push_back({static_cast<int>(row), task.ErrorMessage});
    }
  }
  return tasks;
}

}  // namespace reelsmith::app
