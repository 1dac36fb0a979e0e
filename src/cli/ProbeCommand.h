#pragma once

#include <string>
#include <vector>

namespace reelsmith::cli {

// reelsmith-cli probe FILE...: prints each file's information text, files
// separated by a blank line. Returns the exit status: 0 when every file was
// read, 1 otherwise (the last failure's message is the last line of
// standard error).
int RunProbeCommand(const std::vector<std::string>& files);

}  // namespace reelsmith::cli
