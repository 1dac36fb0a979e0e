/*
 * Tests the choice-list functions: splitting a value into items, the per-key rule for empty
 * values, reading lists from a profile file section by code, and the range a list spans. Each
 * table case runs under SCOPED_TRACE, so a failure names its value.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/ChoiceList.h"
#include "support/TempDir.h"

namespace reelsmith::app {

// Found by argument-dependent lookup, so it lives in the type's namespace.
void PrintTo(const TChoiceRange& range, std::ostream* out) {
  *out << "[\"" << range.lower << "\", \"" << range.upper << "\"]";
}

namespace {

using Items = std::optional<TChoiceItems>;
// Short names for the two empty-list rules used in the tables.
constexpr auto kNoItems = TEmptyChoiceList::kNoItems;
constexpr auto kNotApplying = TEmptyChoiceList::kNotApplying;

struct ParseCase {
  const char* value;
  TEmptyChoiceList empty;
  Items expected;
};

TEST(ChoiceListTest, ParsesItemsCharacterByCharacter) {
  // Every comma splits, blanks stay inside items, and empty items are kept. Only an empty value
  // depends on the rule: it gives an empty list with kNoItems and no list with kNotApplying.
  const ParseCase cases[] = {
      {"as source,320x240,640x480", kNoItems, TChoiceItems{"as source", "320x240", "640x480"}},
      {"128", kNoItems, TChoiceItems{"128"}},
      {"64,,128", kNoItems, TChoiceItems{"64", "", "128"}},
      {"64,128,", kNoItems, TChoiceItems{"64", "128", ""}},
      {",64", kNoItems, TChoiceItems{"", "64"}},
      {",", kNoItems, TChoiceItems{"", ""}},
      {",,", kNoItems, TChoiceItems{"", "", ""}},
      {" 64 , 128", kNoItems, TChoiceItems{" 64 ", " 128"}},
      {" ", kNotApplying, TChoiceItems{" "}},
      // Only the exact text marks a parameter that does not apply.
      {"null", kNoItems, std::nullopt},
      {"null", kNotApplying, std::nullopt},
      {"NULL", kNoItems, TChoiceItems{"NULL"}},
      {" null", kNoItems, TChoiceItems{" null"}},
      {"null,mp3", kNoItems, TChoiceItems{"null", "mp3"}},
      {"", kNoItems, TChoiceItems{}},
      {"", kNotApplying, std::nullopt},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string("value \"") + c.value + "\"");
    EXPECT_EQ(ParseChoiceList(c.value, c.empty), c.expected);
  }
}

TEST(ChoiceListTest, ReadsListsFromTheProfileFile) {
  test::TempDir dir;
  const std::string ini = dir.File("reelsmithformat.ini");
  // Section formatInfo506 holds the lists of profile code 506; the key audiobitrate is written in
  // lower case to show that the lookup ignores case.
  std::ofstream(ini) << "[formatInfo506]\n"
                        "audiobitrate=\n"
                        "VideoBitRate=\n"
                        "VideoSize=null\n"
                        "SampleRate=48000,44100\n";

  EXPECT_EQ(ReadChoiceList(ini, 506, "SampleRate"), (TChoiceItems{"48000", "44100"}));
  EXPECT_EQ(ReadChoiceList(ini, 506, "VideoSize"), std::nullopt);
  EXPECT_EQ(ReadChoiceList(ini, 506, "FrameRate"), std::nullopt) << "absent key";
  EXPECT_EQ(ReadChoiceList(ini, 300, "SampleRate"), std::nullopt) << "absent section";
  EXPECT_EQ(ReadChoiceList(dir.File("missing.ini"), 506, "SampleRate"), std::nullopt) << "absent file";
  // Empty means "not applying" for the audio bit rate (in any key case) but
  // is an empty, applying list for the video bit rate.
  EXPECT_EQ(ReadChoiceList(ini, 506, "AudioBitRate"), std::nullopt);
  EXPECT_EQ(ReadChoiceList(ini, 506, "VideoBitRate"), TChoiceItems{});
}

TEST(ChoiceListTest, OnlyTheNamedListsTreatEmptyAsNotApplying) {
  // "volume" in lower case shows that the rule ignores key case too.
  for (const char* key : {"VideoEncoder", "AudioBitRate", "SampleRate", "AudioEncoder", "Channel", "Volume", "volume"})
    EXPECT_EQ(EmptyChoiceListRule(key), kNotApplying) << key;
  // The empty key falls under kNoItems, like any key not named.
  for (const char* key : {"VideoSize", "VideoBitRate", "FrameRate", "Format", ""})
    EXPECT_EQ(EmptyChoiceListRule(key), kNoItems) << key;
}

struct RangeCase {
  const char* value;
  std::optional<TChoiceRange> expected;
};

TEST(ChoiceListTest, RangeRunsFromTheFirstValueToTheLastItem) {
  // A leading "as source" (in any case, with no blanks) is skipped for the lower bound, and the
  // upper bound is the last item. For example, "as source,64,128" gives lower 64 and upper 128. A
  // value with one item, or one that starts with an empty item, gives no range.
  const RangeCase cases[] = {
      {"128,256", TChoiceRange{"128", "256"}},
      {"64,128,256", TChoiceRange{"64", "256"}},
      {"as source,128", TChoiceRange{"128", "128"}},
      {"as source,64,128", TChoiceRange{"64", "128"}},
      {"AS Source,64,128", TChoiceRange{"64", "128"}},
      // Blanks are part of the item, so this first item is not "as source".
      {" as source,64", TChoiceRange{" as source", "64"}},
      {"64,128,", TChoiceRange{"64", ""}},
      {"as source,,128", TChoiceRange{"", "128"}},
      // Nothing follows the first ",", so "as source" stays the lower bound.
      {"as source,", TChoiceRange{"as source", ""}},
      {"128", std::nullopt},
      {"as source", std::nullopt},
      {",128", std::nullopt},
      {",", std::nullopt},
      {"null", std::nullopt},
      {"", std::nullopt},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string("value \"") + c.value + "\"");
    EXPECT_EQ(ChoiceListRange(c.value), c.expected);
  }
}

}  // namespace
}  // namespace reelsmith::app
