/*
 * Checks two text helpers against tables of expected strings: FormatMediaTime turns a signed
 * microsecond count into hours, minutes, seconds and milliseconds, and LibraryErrorText turns a
 * media-library error code into a readable message. Each row is checked on its own, with the input
 * streamed into the failure message so that a failing row can be found.
 */
#include <gtest/gtest.h>

#include "component/MediaText.h"
#include "component/FFmpegFunctions.h"

namespace reelsmith::component {
namespace {

// The cases fix the format. Hours are not wrapped at 24, so 90000000000 µs gives 25 hours.
// Milliseconds are truncated, so 999 µs gives .000 and 59999999 µs gives 59.999. A negative time
// puts its sign in front of the whole text. As a worked case, 3725500000 µs is 3725.5 s, which is
// 1 h 2 min 5.5 s.
TEST(MediaTextTest, TimesShowHoursBeyondADay) {
  struct Case {
    std::int64_t microseconds;
    const char* text;
  };
  const Case cases[] = {{0, "00:00:00.000"},
                        {3725500000, "01:02:05.500"},
                        {90000000000, "25:00:00.000"},
                        {999, "00:00:00.000"},
                        {59999999, "00:00:59.999"},
                        {-1500000, "-00:00:01.500"}};
  for (const Case& c : cases) EXPECT_EQ(FormatMediaTime(c.microseconds), c.text) << c.microseconds;
}

// Known codes map to fixed texts, whether they are errno-based AVERROR values or the library's own
// tags. EINVAL shares its text with AVERROR_INVALIDDATA. A code with no entry falls back to a
// generic text that carries the raw negative number, as the -99999 and EXDEV rows show.
TEST(MediaTextTest, ErrorCodesMapToTheirTexts) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {{AVERROR(ENOENT), "No such file or directory"},
                        {AVERROR(EIO), "I/O error"},
                        {AVERROR(ENOMEM), "Not enough memory"},
                        {AVERROR(EINVAL), "Invalid data found when processing input"},
                        {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
                        {AVERROR_EOF, "End of file"},
                        {AVERROR(EDOM), "Number syntax expected in filename"},
                        {AVERROR_DEMUXER_NOT_FOUND, "Unknown format"},
                        {AVERROR_PROTOCOL_NOT_FOUND, "Unsupported network protocol"},
                        {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg"},
                        // File-system failures read as the system words them.
                        {AVERROR(ENOSPC), "No space left on device"},
                        {AVERROR(EACCES), "Permission denied"},
                        {AVERROR(EROFS), "Read-only file system"},
                        {AVERROR(EFBIG), "File too large"},
                        {AVERROR(EDQUOT), "Disk quota exceeded"},
                        {AVERROR(EPERM), "Operation not permitted"},
                        {AVERROR(ENAMETOOLONG), "File name too long"},
                        {-99999, "Error number -99999 occurred"},
                        {AVERROR(EXDEV), "Error number -18 occurred"}};
  for (const Case& c : cases) EXPECT_EQ(LibraryErrorText(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace reelsmith::component
