// What the fuzz targets do with one input, apart from libFuzzer, so that a
// normal test can replay the inputs that once found a fault. Each returns
// an empty text when the input was handled cleanly, else what went wrong.
// The media libraries must be loaded (LoadMediaLibraries).
#pragma once

#include <string>
#include <string_view>

namespace reelsmith::fuzz {

// Lines "name value" given to the conversion engine's option parser, then an
// input and an output opened (OptionInput.cpp). Clean: nothing thrown, or
// an FFmpegException with a message.
std::string FeedEngineOptions(std::string_view input);

// The text up to the first NUL byte as the settings file, the rest as the
// profile file; then the job builder makes the task of one fixed file row
// (SettingsInput.cpp). Clean: a task, or an error message saying why not.
std::string FeedSettingsAndProfile(std::string_view input);

}  // namespace reelsmith::fuzz
