/*
 * Makes the record of a file added to the list. ReadFileAdding reads the destination extension and
 * zoom mode once per command. CreateFileRecord names the destination, then adds the path as a
 * short-lived task only to read its duration. It removes that task and clears the list before
 * filling the record.
 */
#include "FileAdding.h"

#include "app/OutputNaming.h"
#include "app/Settings.h"
#include "platform/FileSystem.h"
#include "probe/AVProbe.h"

namespace reelsmith::app {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

}  // namespace

TFileAdding ReadFileAdding(const TGlobalObject& global) {
  // FileExt comes from the profile file, but the zoom mode comes from the settings file, both
  // under the current format code.
  const int code = ReadSetting(global.SettingsIniPath(), settings::kFormatCode);
  return {kDestinationInfix + ReadProfileSetting(global.ProfileIniPath(), code, settings::profile::kFileExt),
          ReadProfileSetting(global.SettingsIniPath(), code, settings::params::kZoom)};
}

TAddedFile CreateFileRecord(component::TVAvudaZOZ& converter, const TGlobalObject& global,
                            const TFileAdding& adding, const std::string& path, int batchIndex,
                            TUserPrompt& prompt) {
  TAddedFile added;
  // A folder gives no record and an empty error message.
  if (platform::DirectoryExists(path)) return added;
  const std::string destination = MakeOutputFileName(global.SettingsIniPath(), path, adding.DestinationExt, prompt);

  component::TInputOptions input;
  component::InitInputOptions(input);
  input.FileName = path;
  const int index = converter.AddTask(path, &input);
  if (index < 0) {
    added.ErrorMessage = converter.LastErrMsg();
    return added;
  }
  // Unknown (-1) truncates to 0.
  const std::int64_t duration = converter.InputProbe(index, 0).GetFileStreamInfo().Duration;
  converter.RemoveTask(index);
  // This leaves the component holding no tasks for the next file.
  converter.ClearTasks();

  edit::TlvFilesRecord& record = added.Record.emplace();
  record.BatchIndex = batchIndex;
  record.SourceFile = path;
  record.DestFile = destination;
  // Integer division truncates: 125,900,000 µs gives 125 seconds.
  record.LengthSeconds = static_cast<std::int32_t>(duration / kMicrosecondsPerSecond);
  record.ZoomMode = adding.ZoomMode;
  return added;
}

}  // namespace reelsmith::app
