// Where converted files go and what they are called. A name is never one of
// an existing file, so no conversion overwrites anything.
#pragma once

#include <string>

#include "app/UserPrompt.h"

namespace reelsmith::app {

// The full path of a file that does not exist yet in the output folder
// ("OutPutDir"): source base name + "_(new)" + ext, or "_(new_N)" with the
// first free N from 1. ext is appended unchanged (".mp4", "_ipod.mp4").
// A base name too long for the 255-byte file name limit is shortened at a
// character boundary so that the suffix and ext fit.
// A missing output folder is created; when that fails the user is told and
// the default folder is created, stored and used instead.
std::string MakeOutputFileName(const std::string& settingsIniPath, const std::string& sourcePath,
                               const std::string& ext, TUserPrompt& prompt);

// The snapshot folder ("SnapOutPutDir"), created when missing; when that
// fails, the same message and fallback as for the output folder above.
std::string UsableSnapshotFolder(const std::string& settingsIniPath, TUserPrompt& prompt);

// The check made when the main window is first shown: an output or snapshot
// folder that cannot be written is replaced, without a message, by the
// per-user fallback folder, which is stored (not created). Returns the
// output folder to show.
std::string CheckOutputFoldersOnShow(const std::string& settingsIniPath);

// The file name of a path without its folder and without its last extension.
std::string SourceBaseName(const std::string& sourcePath);

}  // namespace reelsmith::app
