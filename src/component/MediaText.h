// Texts shared by everything that reports on media: the library error
// table and the time format of information texts and progress lines.
#pragma once

#include <cstdint>
#include <string>

namespace reelsmith::component {

// The text for a library error code: "No such file or directory",
// "I/O error", the common file-system failures ("No space left on device",
// "Permission denied", ...), or "Error number %d occurred" for any other code.
std::string LibraryErrorText(int code);

// Microseconds as "%.2d:%.2d:%.2d.%.3d" (hours, minutes, seconds,
// milliseconds; hours are not limited to 24). Negative times are written as
// their absolute value with a leading "-".
std::string FormatMediaTime(std::int64_t microseconds);

}  // namespace reelsmith::component
