/*
 * Thin POSIX queries: stat for files and folders, statfs for the file system type, mkstemp and
 * unlink for a write test, and std::filesystem to create folders; each returns false for an empty
 * path.
 */
#include "FileSystem.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Paths.h"

namespace reelsmith::platform {
namespace {

// Magic numbers of statfs(2) for the file systems of optical discs.
constexpr unsigned long kIso9660Magic = 0x9660;
constexpr unsigned long kUdfMagic = 0x15013346;

}  // namespace

bool IsDirectoryWritable(const std::string& folder) {
  if (folder.empty()) return false;
  std::string pattern = WithTrailingSeparator(folder) + "DAXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  // Writable means both creating and removing succeed; a folder that allows creation but not
  // removal counts as not writable.
  if (fd < 0) return false;
  close(fd);
  return unlink(name.data()) == 0;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  // The error is ignored: the result is whether the folder exists afterwards, so a folder that
  // already existed gives true.
  std::filesystem::create_directories(path, error);
  return DirectoryExists(path);
}

bool IsOnOpticalDisc(const std::string& path) {
  struct statfs info {};
  if (path.empty() || statfs(path.c_str(), &info) != 0) return false;
  auto type = static_cast<unsigned long>(info.f_type);
  return type == kIso9660Magic || type == kUdfMagic;
}

}  // namespace reelsmith::platform
