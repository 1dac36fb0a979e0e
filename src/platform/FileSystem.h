// File-system queries that the program's folder rules rely on.
#pragma once

#include <string>

namespace reelsmith::platform {

// True when a temporary file can be created in the folder and removed again
// (mkstemp with the prefix "DA"); false for a missing folder too.
bool IsDirectoryWritable(const std::string& folder);

// True for an existing regular file (or a link to one); folders do not count.
bool FileExists(const std::string& path);

// True for an existing folder.
bool DirectoryExists(const std::string& path);

// Creates the folder with every missing level; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// True when the folder lies on an optical disc file system (ISO 9660 or UDF),
// the stand-in for the CD-ROM drive type. False when it cannot be asked.
bool IsOnOpticalDisc(const std::string& path);

}  // namespace reelsmith::platform
