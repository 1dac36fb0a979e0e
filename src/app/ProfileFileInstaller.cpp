/*
 * Finds the program's own profile file and copies it into place when the target is missing or
 * older. ShippedProfileFilePath supplies the source path that InstallProfileFile takes; each
 * file's version comes from [ProfileFile] "Version", which reads as 0 when absent.
 */
#include "ProfileFileInstaller.h"

#include <filesystem>
#include <system_error>

#include "app/IniFile.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace reelsmith::app {
namespace {

constexpr char kProfileFileName[] = "reelsmithformat.ini";

int ProfileFileVersion(const std::string& path) {
  return IniReadInteger(path, kProfileFileVersionSection, kProfileFileVersionKey, 0);
}

}  // namespace

std::string ShippedProfileFilePath() {
  const std::string beside = platform::ProgramFolder() + REELSMITH_BIN_TO_DATA + "/" + kProfileFileName;
  if (platform::FileExists(beside)) return beside;
  const std::string source = std::string(REELSMITH_SOURCE_DATA_DIR) + "/" + kProfileFileName;
  if (platform::FileExists(source)) return source;
  return {};
}

ProfileInstallResult InstallProfileFile(const std::string& shippedPath, const std::string& targetPath) {
  if (shippedPath.empty() || !platform::FileExists(shippedPath)) return ProfileInstallResult::NoShippedCopy;
  // A target whose version equals or exceeds the shipped one is left alone, so edits to it survive
  // until a higher version ships; two files without a version both read 0 and count as current.
  if (platform::FileExists(targetPath) && ProfileFileVersion(targetPath) >= ProfileFileVersion(shippedPath))
    return ProfileInstallResult::AlreadyCurrent;

  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target(targetPath);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
  const fs::path temporary = targetPath + ".tmp";
  fs::copy_file(shippedPath, temporary, fs::copy_options::overwrite_existing, error);
  // The rename runs only if the copy succeeded, so the target is replaced in one step; after any
  // failure the temporary copy is removed.
  if (!error) fs::rename(temporary, target, error);
  if (error) {
    fs::remove(temporary, error);
    return ProfileInstallResult::CopyFailed;
  }
  return ProfileInstallResult::Installed;
}

}  // namespace reelsmith::app
