// Texts the run's messages share.
#pragma once

#include <string>

namespace reelsmith::engine {

// printf-style text of at most 1023 characters.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Video", "Audio", "Data", "Subtitle", "Attachment", else "Unknown".
const char* MediaTypeName(int type);

}  // namespace reelsmith::engine
