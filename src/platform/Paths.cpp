/*
 * Derives the program's folders from the environment. The home folder comes from $HOME or, failing
 * that, the password database, and the output folders hang off it, or off /tmp when none is found.
 * The data folder prefers explicit variables before the home folder. The program folder is read
 * from the /proc/self/exe link, so it names the running executable's own folder.
 */
#include "Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace reelsmith::platform {
namespace {

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  // No HOME (a service or a stripped environment): ask the password database.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

// Strips every trailing separator but keeps a lone "/", so "/home/a//" becomes "/home/a" and "/"
// stays "/"; callers then append "/..." themselves.
std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
  return path;
}

}  // namespace

std::string WithTrailingSeparator(std::string path) {
  if (!path.empty() && path.back() != kPathSeparator) path.push_back(kPathSeparator);
  return path;
}

std::string CommonDataFolder() {
  if (std::string dir = EnvOrEmpty("REELSMITH_DATA_DIR"); !dir.empty()) return WithTrailingSeparator(dir);
  // A relative XDG_CONFIG_HOME is passed over, since the check wants a leading separator; "/cfg"
  // gives "/cfg/reelsmith/".
  if (std::string config = EnvOrEmpty("XDG_CONFIG_HOME"); !config.empty() && config.front() == kPathSeparator)
    return WithTrailingSeparator(config) + "reelsmith/";
  std::string home = HomeFolder();
  if (home.empty()) return {};
  return WithTrailingSeparator(home) + ".config/reelsmith/";
}

std::string DefaultOutputFolder() {
  std::string home = HomeFolder();
  return WithoutTrailingSeparator(home.empty() ? std::string("/tmp") : home) + "/Videos/clipmill";
}

std::string UserFallbackOutputFolder() {
  std::string home = HomeFolder();
  return WithoutTrailingSeparator(home.empty() ? std::string("/tmp") : home) + "/clipmill";
}

std::string ProgramFolder() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return WithTrailingSeparator(exe.parent_path().string());
}

std::string MediaLibraryFolder() { return ProgramFolder() + "LibAV"; }

}  // namespace reelsmith::platform
