#pragma once

#include <string>
#include <vector>

namespace reelsmith::cli {

// reelsmith-cli play FILE [--start-paused] [--seek SECONDS] [--for SECONDS]
// [--snapshot OUT.bmp] [--mute]: plays the file without a window, sound
// through SDL. Prints every state change as "state psPlay" and every
// position as "position N" (microseconds), stops after --for seconds or at
// the end (Ctrl+C stops at once), saves the last shown picture with
// --snapshot, and ends with "pictures shown N, dropped M, largest
// audio/video difference X ms". Returns 0, 1 when the file cannot be
// played or the snapshot not saved (the reason on standard error), 2 for a
// command line that cannot be read, 130 after Ctrl+C.
int RunPlayCommand(const std::vector<std::string>& arguments);

}  // namespace reelsmith::cli
