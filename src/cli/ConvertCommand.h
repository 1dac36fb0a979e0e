#pragma once

#include <string>
#include <vector>

#include "app/GlobalUnit.h"

namespace reelsmith::cli {

// reelsmith-cli convert [--profile CODE] [--out DIR] [--trim START,LENGTH]
// [--crop TOP,LEFT,BOTTOM,RIGHT] [--no] FILE...: converts the files one
// after another as the main window's Start does, with the settings and
// profile files of the data folder. --profile and --out are stored in the
// settings first, as picking them in the windows would; --trim (seconds)
// and --crop (even pixel margins) edit every file's row; --no answers the
// size question No. Prints each output's path on standard output and a
// progress line on standard error; each failed file ends with its message.
// Exit status 0 when every file finished, 1 otherwise, 2 for a command line
// that cannot be read, 130 after Ctrl+C (the outputs are finalised).
int RunConvertCommand(const app::TGlobalObject& global, const std::vector<std::string>& arguments);

}  // namespace reelsmith::cli
