// The installer step for the profile file: the program ships
// "reelsmithformat.ini" in its data folder and copies it into the settings
// folder when that has none, or an older one. The copy carries its version
// in the section [ProfileFile], key "Version".
#pragma once

#include <string>

namespace reelsmith::app {

inline constexpr char kProfileFileVersionSection[] = "ProfileFile";
inline constexpr char kProfileFileVersionKey[] = "Version";

enum class ProfileInstallResult {
  AlreadyCurrent,  // the data folder holds the same version or a newer one
  Installed,       // copied (first start or newer shipped version)
  NoShippedCopy,   // the program's own copy cannot be found
  CopyFailed,      // the data folder cannot be written
};

// The profile file shipped with the program: beside the installed program
// (<prefix>/share/reelsmith/) or, for a program run from its build folder,
// the source tree's data folder. Empty when neither exists.
std::string ShippedProfileFilePath();

// Copies `shippedPath` to `targetPath` when the target is missing or has a
// lower version. The copy is written to a temporary file and renamed, so a
// reader never sees half a file.
ProfileInstallResult InstallProfileFile(const std::string& shippedPath, const std::string& targetPath);

}  // namespace reelsmith::app
