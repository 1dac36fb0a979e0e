#include "OutputNaming.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/Settings.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace reelsmith::app {
namespace {

// The most bytes a file name (one path element) may have.
constexpr std::size_t kMaxFileNameBytes = 255;

// base + suffix + ext, with base shortened, never within a UTF-8
// character, so that the whole name fits kMaxFileNameBytes.
std::string FittedName(const std::string& base, const std::string& suffix, const std::string& ext) {
  const std::size_t fixed = suffix.size() + ext.size();
  std::size_t keep = fixed < kMaxFileNameBytes ? std::min(base.size(), kMaxFileNameBytes - fixed) : 0;
  // A continuation byte (10xxxxxx) at the cut would split a character.
  while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  return base.substr(0, keep) + suffix + ext;
}

// True when the name is taken by anything but a folder. A dangling link
// counts too: writing through it would create a file somewhere else.
bool NameTakenByFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return !S_ISDIR(info.st_mode);
  return lstat(path.c_str(), &info) == 0;
}

std::string UsableFolder(const std::string& settingsIniPath, const FolderSetting& setting, TUserPrompt& prompt) {
  std::string folder = ReadSetting(settingsIniPath, setting);
  if (platform::DirectoryExists(folder) || platform::ForceDirectories(folder)) return folder;
  const std::string fallback = platform::DefaultOutputFolder();
  prompt.ShowMessage(kWarningCaption, "Cannot create output directory:" + folder +
                                          ".It will create default directory " + fallback + "!");
  platform::ForceDirectories(fallback);
  WriteSetting(settingsIniPath, setting, fallback);
  return fallback;
}

std::string WritableOrFallback(const std::string& settingsIniPath, const FolderSetting& setting) {
  std::string folder = ReadSetting(settingsIniPath, setting);
  if (platform::IsDirectoryWritable(folder)) return folder;
  folder = platform::UserFallbackOutputFolder();
  WriteSetting(settingsIniPath, setting, folder);
  return folder;
}

}  // namespace

std::string SourceBaseName(const std::string& sourcePath) {
  const std::size_t slash = sourcePath.rfind(platform::kPathSeparator);
  std::string name = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string MakeOutputFileName(const std::string& settingsIniPath, const std::string& sourcePath,
                               const std::string& ext, TUserPrompt& prompt) {
  const std::string folder =
      platform::WithTrailingSeparator(UsableFolder(settingsIniPath, settings::kOutputDir, prompt));
  const std::string base = SourceBaseName(sourcePath);
  std::string candidate = folder + FittedName(base, "_(new)", ext);
  for (unsigned n = 1; NameTakenByFile(candidate); ++n)
    candidate = folder + FittedName(base, "_(new_" + std::to_string(n) + ")", ext);
  return candidate;
}

std::string UsableSnapshotFolder(const std::string& settingsIniPath, TUserPrompt& prompt) {
  return UsableFolder(settingsIniPath, settings::kSnapOutputDir, prompt);
}

std::string CheckOutputFoldersOnShow(const std::string& settingsIniPath) {
  std::string output = WritableOrFallback(settingsIniPath, settings::kOutputDir);
  WritableOrFallback(settingsIniPath, settings::kSnapOutputDir);
  return output;
}

}  // namespace reelsmith::app
