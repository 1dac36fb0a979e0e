/*
 * Splits a fuzz input at its first NUL byte into a settings file and a profile file, writes both
 * into the scratch home's data folder, pins the output folder to the scratch folder and builds one
 * conversion job for the scratch clip through AddRowTask, with a prompt that answers yes to
 * everything. A finding is a non-empty string: a job with neither a task index nor an error
 * message, an engine exception without a message, any other standard exception, or a settings file
 * that grew by more than 64 KiB. FeedSettingsAndProfile empties the scratch folder after every
 * input, so each run starts from the same files.
 */
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "app/ConversionStart.h"
#include "app/GlobalUnit.h"
#include "app/IniFile.h"
#include "app/Settings.h"
#include "app/UserPrompt.h"
#include "component/VAvudaZOZ.h"
#include "edit/FilesRecord.h"
#include "engine/FFmpegException.h"
#include "fuzz/FuzzInputs.h"
#include "fuzz/FuzzScratch.h"

namespace reelsmith::fuzz {
namespace {

// Answers Yes and shows nothing: the fuzzed files decide, not a person.
class TAnsweringPrompt final : public app::TUserPrompt {
 public:
  void ShowMessage(const std::string&, const std::string&) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return true; }
};

// Truncating means a shorter input leaves no tail of a longer earlier one; the stream state turns
// false when opening or writing fails.
bool WriteFile(const std::string& path, std::string_view content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(file);
}

std::string Feed(std::string_view input) {
  const TScratch& scratch = Scratch();
  // With no NUL, split is npos, so the whole input is the settings text and the profile file is
  // written empty; "a\0b" gives settings "a" and profile "b".
  const std::size_t split = input.find('\0');
  const std::string_view settingsText = input.substr(0, split);
  const std::string_view profileText = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  app::TGlobalObject global;
  global.SetSettingsIniPath(scratch.home + "/data/" + app::kSettingsFileName);
  global.SetProfileIniPath(scratch.home + "/data/" + app::kProfileFileName);
  if (!WriteFile(global.SettingsIniPath(), settingsText) || !WriteFile(global.ProfileIniPath(), profileText))
    return "cannot write the scratch files";
  // The output folder stays in the scratch folder whatever the input says.
  app::WriteSetting(global.SettingsIniPath(), app::settings::kOutputDir, scratch.folder);

  component::TVAvudaZOZ converter;
  edit::TlvFilesRecord row;
  row.SourceFile = scratch.clip;
  TAnsweringPrompt prompt;
  try {
    const app::TRowTask task = app::AddRowTask(converter, global, row, prompt);
    if (task.TaskIndex < 0 && task.ErrorMessage.empty()) return "no task and no reason";
  } catch (const engine::FFmpegException& error) {
    if (std::string_view(error.what()).empty()) return "an FFmpegException without a message";
  } catch (const std::exception& error) {
    return std::string("an exception that is not an FFmpegException: ") + error.what();
  }
  // Reached after a built job or after an engine exception that carries a message, which counts as
  // handled.
  converter.ClearTasks();
  // The job builder adds a profile's factory choices at most: a settings
  // file that grows beyond that is being written over and over.
  std::error_code error;
  const auto written = std::filesystem::file_size(global.SettingsIniPath(), error);
  // The bound is the input's own length plus 65536 bytes; when file_size fails, for example
  // because the file is gone, the check is skipped.
  if (!error && written > settingsText.size() + 64 * 1024)
    return "the settings file grew to " + std::to_string(written) + " bytes";
  return {};
}

}  // namespace

// The finding is kept before the scratch folder is emptied, so cleanup runs on every path.
std::string FeedSettingsAndProfile(std::string_view input) {
  std::string finding = Feed(input);
  EmptyScratchFolder();
  return finding;
}

}  // namespace reelsmith::fuzz
