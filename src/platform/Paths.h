// Folder locations that the program uses in place of the desktop shell's
// special folders. Every folder returned here is absolute; the data folder
// ends with the path separator, the output folders do not.
#pragma once

#include <string>

namespace reelsmith::platform {

inline constexpr char kPathSeparator = '/';

// The folder holding the settings and profile files, with a trailing
// separator: $REELSMITH_DATA_DIR when set (tests and scripts point it at a
// scratch folder), else $XDG_CONFIG_HOME/reelsmith/, else
// ~/.config/reelsmith/. The folder is not created here; the first write of
// a file into it creates it. Empty when no home folder can be found.
std::string CommonDataFolder();

// The output folder used when the settings name none: ~/Videos/clipmill.
std::string DefaultOutputFolder();

// The per-user fallback when an output folder cannot be written:
// $HOME/clipmill.
std::string UserFallbackOutputFolder();

// The folder holding the running program file, with a trailing separator.
std::string ProgramFolder();

// The "LibAV" folder beside the program, where the media libraries are
// looked for first.
std::string MediaLibraryFolder();

// Appends the separator unless the text is empty or already ends with it.
std::string WithTrailingSeparator(std::string path);

}  // namespace reelsmith::platform
