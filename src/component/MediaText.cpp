/*
 * Turns library error codes and microsecond times into the fixed English texts used in reports.
 * Known codes map to set phrases, other codes to a numbered text, and times are formatted as
 * hours, minutes, seconds and milliseconds with a sign.
 */
#include "MediaText.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

extern "C" {
#include <libavutil/error.h>
}

namespace reelsmith::component {

std::string LibraryErrorText(int code) {
  switch (code) {
    case AVERROR(ENOENT): return "No such file or directory";
    case AVERROR(EIO): return "I/O error";
    case AVERROR(ENOMEM): return "Not enough memory";
    // EINVAL has the same text as AVERROR_INVALIDDATA.
    case AVERROR(EINVAL):
    case AVERROR_INVALIDDATA: return "Invalid data found when processing input";
    case AVERROR_EOF: return "End of file";
    case AVERROR(EDOM): return "Number syntax expected in filename";
    case AVERROR(EILSEQ):
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_MUXER_NOT_FOUND: return "Unknown format";
    case AVERROR_PROTOCOL_NOT_FOUND: return "Unsupported network protocol";
    case AVERROR_PATCHWELCOME: return "Not yet implemented in FFmpeg";
    // File-system failures of writing an output or opening a file, in the
    // system's own words (fixed here so that the text does not follow the
    // user's language while everything around it is English).
    case AVERROR(ENOSPC): return "No space left on device";
    case AVERROR(EACCES): return "Permission denied";
    case AVERROR(EROFS): return "Read-only file system";
    case AVERROR(EFBIG): return "File too large";
    case AVERROR(EDQUOT): return "Disk quota exceeded";
    case AVERROR(EPERM): return "Operation not permitted";
    case AVERROR(ENAMETOOLONG): return "File name too long";
    default: break;
  }
  // Codes outside the table, e.g. -1234, give "Error number -1234 occurred".
  char text[64];
  std::snprintf(text, sizeof text, "Error number %d occurred", code);
  return text;
}

std::string FormatMediaTime(std::int64_t microseconds) {
  const bool negative = microseconds < 0;
  // Negating as -(x + 1) + 1 in unsigned arithmetic keeps INT64_MIN from overflowing.
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(microseconds + 1)) + 1 : static_cast<std::uint64_t>(microseconds);
  const std::uint64_t milliseconds = magnitude / 1000;
  char text[64];
  // E.g. 3723004000 µs is 3723004 ms: 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds, 4 ms,
  // giving "01:02:03.004". Sub-millisecond parts are dropped, so -1500 gives "-00:00:00.001".
  std::snprintf(text, sizeof text, "%s%.2" PRIu64 ":%.2u:%.2u.%.3u", negative ? "-" : "", milliseconds / 3600000,
                static_cast<unsigned>(milliseconds / 60000 % 60), static_cast<unsigned>(milliseconds / 1000 % 60),
                static_cast<unsigned>(milliseconds % 1000));
  return text;
}

}  // namespace reelsmith::component
