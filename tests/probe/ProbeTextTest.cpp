/*
 * Pins the exact strings of the probe text formatters against fixed inputs. Each table-driven test
 * streams its input into the failure message, so a mismatch names the case that failed.
 */
#include <gtest/gtest.h>

#include "probe/ProbeText.h"

namespace reelsmith::probe {
namespace {

TEST(ProbeTextTest, FileSizesChangeUnitOnlyAboveTheBoundary) {
  // Each pair straddles a unit boundary. Exactly 1024 of a unit stays in the smaller unit, and one
  // byte more switches up with two decimals: 1048576 gives 1024.00 KB, while 1048577 gives 1.00
  // MB.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 Byte"},           {1024, "1024 Byte"},        {1025, "1.00 KB"},
      {1048576, "1024.00 KB"}, {1048577, "1.00 MB"},       {1073741824, "1024.00 MB"},
      {1073741825, "1.00 GB"}, {5368709120, "5.00 GB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatFileSize(bytes), text) << bytes;
}

TEST(ProbeTextTest, RatesDropDecimalsAndThousands) {
  struct Case {
    double value;
    const char* label;
    const char* text;
  };
  // Whole values print without decimals and fractions with two, so 30000/1001 gives 29.97. Exact
  // multiples of 1000 shrink to k (90000 gives 90k), while 12800 stays whole.
  const Case cases[] = {{25, "fps", ", 25 fps"},         {30000.0 / 1001, "fps", ", 29.97 fps"},
                        {24000.0 / 1001, "tbr", ", 23.98 tbr"}, {90000, "tbn", ", 90k tbn"},
                        {1000, "tbn", ", 1k tbn"},       {12800, "tbn", ", 12800 tbn"},
                        {0.5, "fps", ", 0.50 fps"}};
  for (const Case& c : cases) EXPECT_EQ(FormatRatePiece(c.value, c.label), c.text) << c.value;
}

TEST(ProbeTextTest, SecondsAndMicros) {
  // The input is in microseconds: 1514089 splits into 1 s and 514089 µs, and a negative value
  // keeps its sign ahead of the zero seconds.
  EXPECT_EQ(FormatSecondsAndMicros(1514089), "1.514089");
  EXPECT_EQ(FormatSecondsAndMicros(0), "0.000000");
  EXPECT_EQ(FormatSecondsAndMicros(-22000), "-0.022000");
}

TEST(ProbeTextTest, LocalTimeStampUsesTheStandardOffset) {
  // TZ changes the whole process. EXPECT failures do not stop the test, so the unsetenv at the end
  // still runs.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  // 2009-07-01 12:00:00 UTC: summer, yet shown with the standard +1 h.
  EXPECT_EQ(FormatLocalTimeStamp(1246449600), "2009-07-01 13:00:00");
  setenv("TZ", "UTC0", 1);
  EXPECT_EQ(FormatLocalTimeStamp(0), "1970-01-01 00:00:00");
  unsetenv("TZ");
}

TEST(ProbeTextTest, Id3KeysGetTheirGenericNames) {
  // Four-letter and three-letter frame ids map to one name. Matching is case-sensitive ('tit2'
  // passes through unchanged), and keys with no mapping pass through as given.
  const std::pair<const char*, const char*> cases[] = {{"TIT2", "title"}, {"TT2", "title"},     {"TPE1", "artist"},
                                                       {"TYER", "year"},  {"TSOP", "authorsort"}, {"title", "title"},
                                                       {"tit2", "tit2"},  {"encoder", "encoder"}};
  for (const auto& [key, shown] : cases) EXPECT_EQ(MetadataDisplayKey(key), shown) << key;
}

TEST(ProbeTextTest, CodecTagsShowCharactersOnlyWhenAllArePrintable) {
  // When any byte of the tag is unprintable, as with 0x0055 or 0, only the four-digit hex form
  // appears.
  EXPECT_EQ(CodecTagText(0x3334504D), "MP43 / 0x3334504D");
  EXPECT_EQ(CodecTagText(0x0055), "0x0055");
  EXPECT_EQ(CodecTagText(0), "0x0000");
}

}  // namespace
}  // namespace reelsmith::probe
