// Texts the run's messages share.
#pragma once

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace reelsmith::engine {

// printf-style text of at most 1023 characters.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A still picture attached to a file (cover art): not a moving picture,
// neither a default for the outputs nor a stream to convert. (The
// libraries used to keep such pictures out of the streams altogether.)
bool IsCoverPicture(const AVStream* stream);

// "Video", "Audio", "Data", "Subtitle", "Attachment", else "Unknown".
const char* MediaTypeName(int type);

}  // namespace reelsmith::engine
