#pragma once

#include <string>
#include <vector>

namespace reelsmith::cli {

// reelsmith-cli engine [-NAME VALUE]... -i INPUT [-NAME VALUE]... OUTPUT...:
// drives one engine task as the command line describes it. Every -NAME
// takes exactly one VALUE and goes to the option parser unchanged; "-i"
// opens an input; "-join V" asks that the next output join the inputs (V as
// a flag: anything but "0"); any other argument opens an output. Then the
// task runs in this thread; its log, progress lines included, goes to
// standard error. Returns 0 when the task finished without error, 130 when
// Ctrl+C stopped it (the outputs are finalised), else 1 with the failure's
// message as the last line of standard error (2 for a command line that
// cannot be read).
int RunEngineCommand(const std::vector<std::string>& arguments);

}  // namespace reelsmith::cli
