/*
 * Checks the profile catalogue's code scheme and the list model built on it. TProfileListModel
 * fills one line per group header, followed by the profiles of each expanded group, reading that
 * state from [lstformat] in the settings file, where 0 marks a group expanded. Toggling a header
 * inserts or removes its profile lines and reports this to an attached listener, and the selection
 * follows its line. Picking a profile stores its name and code in the settings file or only in
 * memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/IniFile.h"
#include "app/ProfileCatalogue.h"
#include "app/ProfileListModel.h"
#include "app/Settings.h"
#include "support/TempDir.h"

namespace reelsmith::app {
namespace {

// The six group headers in group order, spelled as the model shows them.
const std::vector<std::string> kHeaders{"Apple iPod",
                                        "Apple iPhone",
                                        "Apple TV",
                                        "Quick Time Video - MOV",
                                        "General Video formates",
                                        "General Audio formates"};

// Records the notifications a view would receive, one text per call.
class RecordingListener : public TProfileListListener {
 public:
  void BeginReset() override { events.push_back("begin reset"); }
  void EndReset() override { events.push_back("end reset"); }
  void BeginInsertLines(int first, int count) override {
    events.push_back("begin insert " + std::to_string(first) + " " + std::to_string(count));
  }
  void EndInsertLines() override { events.push_back("end insert"); }
  void BeginRemoveLines(int first, int count) override {
    events.push_back("begin remove " + std::to_string(first) + " " + std::to_string(count));
  }
  void EndRemoveLines() override { events.push_back("end remove"); }
  void LineChanged(int index) override { events.push_back("changed " + std::to_string(index)); }
  void SelectionChanged(int index) override { events.push_back("selected " + std::to_string(index)); }

  // Appended in call order; tests compare whole sequences, so both order and count of
  // notifications matter.
  std::vector<std::string> events;
};

class ProfileListModelTest : public ::testing::Test {
 protected:
  void WriteSettings(const std::string& text) { std::ofstream(m_ini) << text; }
  void Fill() { m_model.FillProfileList(m_ini); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TProfileLine& line : m_model.Lines()) texts.push_back(line.text);
    return texts;
  }

  // The codes of `count` lines from `first`.
  std::vector<int> Codes(int first, int count) const {
    std::vector<int> codes;
    for (int i = first; i < first + count; ++i) codes.push_back(m_model.ItemInfo(i).Code);
    return codes;
  }

  test::TempDir m_dir;
  std::string m_ini = m_dir.File("reelsmithclipmill.ini");
  // Records nothing until a test calls SetListener, so notifications from an earlier fill are not
  // seen.
  TProfileListModel m_model;
  RecordingListener m_listener;
};

// CodeRange(400, 10) gives 400 to 409, the codes of group 4's ten profiles.
std::vector<int> CodeRange(int first, int count) {
  std::vector<int> codes;
  for (int code = first; code < first + count; ++code) codes.push_back(code);
  return codes;
}

// A code is group times 100 plus position; a position past the group's count, a group past 5 or a
// negative code gives an empty name. Group 0 holds nine profiles, so 9 is empty, and group 3 one,
// so 301 is empty.
TEST(ProfileCatalogueTest, NamesProfilesByGroupAndPosition) {
  const struct {
    int code;
    std::string_view name;
  } cases[] = {
      {0, "iPod Video MPEG-4 (*.mp4)"},
      {8, "iPod Touch MPEG-4 Wide Screen (*.mp4)"},
      {9, ""},
      {104, "iPhone Movie for 576p TV Out (*.mp4)"},
      {205, "Apple H.264 720p (1280 x 720) (*.mp4)"},
      {300, "MOV - Quick Time Video (*.mov)"},
      {301, ""},
      {409, "DV - PAL -Digital Video Format (*.dv)"},
      {501, "AAC Advenced Audio Codec (*.aac)"},
      {503, "WMA - Windows Meida Audio (*.wma)"},
      {506, "AC-3 Audio Codec (*.ac3)"},
      {507, ""},
      {600, ""},
      {-1, ""},
      {-100, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProfileNameByCode(c.code), c.name) << "code " << c.code;
  EXPECT_EQ(GroupHeaderText(6), "");
  EXPECT_TRUE(GroupProfiles(-1).empty());
  EXPECT_EQ(FormatInfoSection(506), "formatInfo506");
}

TEST_F(ProfileListModelTest, FirstStartShowsSixCollapsedHeaders) {
  // The first pass runs before any settings file exists, the second with one lacking [lstformat].
  const char* const settingsFiles[] = {nullptr, "[settings]\nFormatCode=3\n"};
  for (const char* content : settingsFiles) {
    SCOPED_TRACE(content ? "file without [lstformat]" : "no settings file");
    if (content) WriteSettings(content);
    Fill();

    EXPECT_EQ(Texts(), kHeaders);
    EXPECT_EQ(Codes(0, 6), CodeRange(0, 6));
    for (int i = 0; i < m_model.LineCount(); ++i) {
      const TItemInfo& info = m_model.ItemInfo(i);
      EXPECT_TRUE(info.IsGroup && !info.IsProfile && info.Collapsed) << "line " << i;
      // Only the first three headers carry a caption, equal to their text.
      EXPECT_EQ(info.GroupCaption, i < 3 ? kHeaders[static_cast<size_t>(i)] : "") << "line " << i;
    }
    EXPECT_EQ(m_model.SelectedIndex(), -1) << "the default name is no line of the list";
    EXPECT_EQ(m_model.ProfileBoxText(), "Apple iPod Video MPEG-4 Movie (*.mp4)");
  }
}

// Filling only reads the settings; it must not create the file.
TEST_F(ProfileListModelTest, FillingDoesNotCreateTheSettingsFile) {
  Fill();
  EXPECT_FALSE(std::filesystem::exists(m_ini));
}

// Names lie 51 per group at group * 51 + position and include collapsed groups; unused slots, such
// as position 9 of group 0, are empty.
TEST_F(ProfileListModelTest, NameTableHoldsCollapsedGroupsToo) {
  Fill();
  const auto& names = m_model.ProfileNames();
  EXPECT_EQ(names[5 * 51 + 6], "AC-3 Audio Codec (*.ac3)");
  EXPECT_EQ(names[3 * 51 + 0], "MOV - Quick Time Video (*.mov)");
  EXPECT_EQ(names[3 * 51 + 1], "");
  EXPECT_EQ(names[0 * 51 + 9], "");
}

TEST_F(ProfileListModelTest, StoredExpandedGroupShowsItsProfilesUnderItsHeader) {
  WriteSettings("[lstformat]\n4=0\n");
  Fill();

  ASSERT_EQ(m_model.LineCount(), 16);
  EXPECT_EQ(m_model.LineText(4), "General Video formates");
  EXPECT_FALSE(m_model.ItemInfo(4).Collapsed);
  EXPECT_EQ(Codes(5, 10), CodeRange(400, 10));
  EXPECT_EQ(m_model.LineText(5), "MPEG-1 Video (*.mpg)");
  EXPECT_EQ(m_model.LineText(14), "DV - PAL -Digital Video Format (*.dv)");
  for (int i = 5; i < 15; ++i) {
    const TItemInfo& info = m_model.ItemInfo(i);
    EXPECT_TRUE(info.IsProfile && !info.IsGroup && !info.Collapsed) << "line " << i;
    EXPECT_EQ(info.GroupCaption, "") << "line " << i;
  }
  EXPECT_EQ(m_model.LineText(15), "General Audio formates");
  EXPECT_TRUE(m_model.ItemInfo(15).Collapsed);
}

TEST_F(ProfileListModelTest, EveryExpandedLineCarriesItsCatalogueNameAndCode) {
  WriteSettings("[lstformat]\n0=0\n1=0\n2=0\n3=0\n4=0\n5=0\n");
  Fill();

  // All groups expanded: 9 + 5 + 6 + 1 + 10 + 7 profiles add 38 lines to the six headers.
  ASSERT_EQ(m_model.LineCount(), 6 + 38);
  int group = -1;
  int nextCode = 0;
  for (int i = 0; i < m_model.LineCount(); ++i) {
    const TItemInfo& info = m_model.ItemInfo(i);
    // Each header holds the next group index, and the codes after it restart at group * 100,
    // rising by one per line.
    if (info.IsGroup) {
      EXPECT_EQ(info.Code, group + 1) << "line " << i;
      group = info.Code;
      nextCode = group * 100;
      continue;
    }
    EXPECT_EQ(info.Code, nextCode++) << "line " << i;
    EXPECT_EQ(m_model.LineText(i), ProfileNameByCode(info.Code)) << "line " << i;
  }
}

TEST_F(ProfileListModelTest, TogglingAppleIPhoneInsertsAndRemovesExactlyItsFiveLines) {
  // Group 4 is expanded so that collapsing must stop at the next header.
  WriteSettings("[lstformat]\n4=0\n");
  Fill();
  m_model.SetListener(&m_listener);
  const std::vector<std::string> before = Texts();
  constexpr int kIPhone = 1;

  ASSERT_TRUE(m_model.ToggleGroup(kIPhone));
  ASSERT_EQ(m_model.LineCount(), static_cast<int>(before.size()) + 5);
  EXPECT_FALSE(m_model.ItemInfo(kIPhone).Collapsed);
  EXPECT_EQ(Codes(2, 5), CodeRange(100, 5));
  EXPECT_EQ(m_model.LineText(2), "iPhone MPEG-4 Extra Video (*.mp4)");
  EXPECT_EQ(m_model.LineText(6), "iPhone Movie for 576p TV Out (*.mp4)");
  EXPECT_EQ(m_model.LineText(7), "Apple TV");
  EXPECT_TRUE(m_model.ItemInfo(2).IsProfile);
  EXPECT_EQ(m_listener.events, (std::vector<std::string>{"begin insert 2 5", "end insert", "changed 1"}));

  m_listener.events.clear();
  // Collapsing removes just those five lines, leaving group 4's expanded lines further down.
  ASSERT_TRUE(m_model.ToggleGroup(kIPhone));
  EXPECT_EQ(Texts(), before);
  EXPECT_TRUE(m_model.ItemInfo(kIPhone).Collapsed);
  EXPECT_EQ(m_listener.events, (std::vector<std::string>{"begin remove 2 5", "end remove", "changed 1"}));
}

TEST_F(ProfileListModelTest, CollapsingTheLastGroupRemovesItsLinesToTheEnd) {
  WriteSettings("[lstformat]\n5=0\n");
  Fill();
  ASSERT_EQ(m_model.LineCount(), 13);

  // Group 5 is last, so its seven lines run to the end of the list and all go.
  ASSERT_TRUE(m_model.ToggleGroup(5));
  EXPECT_EQ(Texts(), kHeaders);
  ASSERT_TRUE(m_model.ToggleGroup(5));
  EXPECT_EQ(Codes(6, 7), CodeRange(500, 7));
}

TEST_F(ProfileListModelTest, OnlyHeaderLinesToggle) {
  WriteSettings("[lstformat]\n3=0\n");
  Fill();
  m_model.SetListener(&m_listener);
  const std::vector<std::string> before = Texts();

  for (const int index : {4, -1, m_model.LineCount()}) EXPECT_FALSE(m_model.ToggleGroup(index)) << index;
  EXPECT_EQ(Texts(), before);
  EXPECT_TRUE(m_listener.events.empty());
}

TEST_F(ProfileListModelTest, SelectionStaysOnItsLineWhileGroupsToggle) {
  Fill();
  m_model.SetListener(&m_listener);
  m_model.SelectLine(2);
  ASSERT_EQ(m_model.LineText(m_model.SelectedIndex()), "Apple TV");

  m_model.ToggleGroup(1);
  EXPECT_EQ(m_model.LineText(m_model.SelectedIndex()), "Apple TV");
  m_model.ToggleGroup(1);
  EXPECT_EQ(m_model.LineText(m_model.SelectedIndex()), "Apple TV");
  EXPECT_EQ(m_listener.events[0], "selected 2");
  EXPECT_EQ(std::count(m_listener.events.begin(), m_listener.events.end(), "selected 2"), 1)
      << "moving with its line is no change of selection";

  // A selected profile line that goes with its group leaves no selection.
  m_model.ToggleGroup(1);
  m_model.SelectLine(4);
  m_listener.events.clear();
  m_model.ToggleGroup(1);
  EXPECT_EQ(m_model.SelectedIndex(), -1);
  EXPECT_EQ(m_listener.events,
            (std::vector<std::string>{"begin remove 2 5", "end remove", "selected -1", "changed 1"}));

  m_model.SelectLine(3);
  m_model.SelectLine(m_model.LineCount());
  EXPECT_EQ(m_model.SelectedIndex(), -1);
}

TEST_F(ProfileListModelTest, PickingAProfileStoresItsNameAndCode) {
  WriteSettings("[lstformat]\n5=0\n");
  Fill();
  const int line = m_model.FindLine("AC-3 Audio Codec (*.ac3)");
  ASSERT_GE(line, 0);

  // The code is stored as the text "506", and [lstformat] still marks group 5 expanded.
  const auto picked = m_model.PickProfile(line, m_ini);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->name, "AC-3 Audio Codec (*.ac3)");
  EXPECT_EQ(picked->code, 506);
  EXPECT_EQ(ReadSetting(m_ini, settings::kFormatCode), 506);
  EXPECT_EQ(IniReadString(m_ini, "settings", "FormatCode", ""), "506");
  EXPECT_EQ(ReadSetting(m_ini, settings::kFormatName), "AC-3 Audio Codec (*.ac3)");
  EXPECT_EQ(m_model.ProfileBoxText(), "AC-3 Audio Codec (*.ac3)");
  EXPECT_FALSE(ReadGroupCollapsed(m_ini, 5)) << "the list state is not touched";
}

TEST_F(ProfileListModelTest, PickingAHeaderOrOutsideTheListDoesNothing) {
  Fill();
  for (const int index : {0, 5, -1, m_model.LineCount()}) {
    EXPECT_FALSE(m_model.PickProfile(index, m_ini)) << index;
    EXPECT_FALSE(m_model.PickProfileInMemory(index)) << index;
  }
  EXPECT_FALSE(std::filesystem::exists(m_ini));
  EXPECT_FALSE(m_model.Picked());
  EXPECT_EQ(m_model.ProfileBoxText(), "Apple iPod Video MPEG-4 Movie (*.mp4)");
}

TEST_F(ProfileListModelTest, DialogPickIsKeptInMemoryUntilTheListIsFilledAgain) {
  WriteSettings("[settings]\nFormatCode=3\n[lstformat]\n1=0\n");
  Fill();

  // This line holds code 102; FormatCode stays 3 and no FormatName is written, since the pick
  // stays in memory.
  const auto picked = m_model.PickProfileInMemory(m_model.FindLine("iPhone MPEG-4 Movie (*.mp4)"));
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->code, 102);
  ASSERT_TRUE(m_model.Picked());
  EXPECT_EQ(m_model.Picked()->name, "iPhone MPEG-4 Movie (*.mp4)");
  EXPECT_EQ(ReadSetting(m_ini, settings::kFormatCode), 3);
  EXPECT_EQ(IniReadString(m_ini, "settings", "FormatName", "<absent>"), "<absent>");

  Fill();
  EXPECT_FALSE(m_model.Picked());
}

TEST_F(ProfileListModelTest, SavedGroupStatesComeBackOnTheNextFill) {
  WriteSettings("[lstformat]\n2=0\n");
  Fill();
  ASSERT_TRUE(m_model.ToggleGroup(1));                                         // expand "Apple iPhone"
  // FindLine is needed because expanding iPhone moved the later headers down.
  ASSERT_TRUE(m_model.ToggleGroup(m_model.FindLine("Apple TV")));              // collapse
  ASSERT_TRUE(m_model.ToggleGroup(m_model.FindLine("General Video formates")));  // expand
  const std::vector<std::string> shown = Texts();

  ASSERT_TRUE(m_model.SaveProfileListState(m_ini));
  // The toggles leave only groups 1 and 4 expanded.
  const bool expected[] = {true, false, true, true, false, true};
  for (int group = 0; group < 6; ++group)
    EXPECT_EQ(ReadGroupCollapsed(m_ini, group), expected[group]) << "group " << group;

  // A second model filled from the saved file must show the same lines with the same collapsed
  // flags.
  TProfileListModel reloaded;
  reloaded.FillProfileList(m_ini);
  ASSERT_EQ(reloaded.LineCount(), static_cast<int>(shown.size()));
  for (int i = 0; i < reloaded.LineCount(); ++i) {
    EXPECT_EQ(reloaded.LineText(i), shown[static_cast<size_t>(i)]);
    EXPECT_EQ(reloaded.ItemInfo(i).Collapsed, m_model.ItemInfo(i).Collapsed) << "line " << i;
  }
}

TEST_F(ProfileListModelTest, RefillStartsAgainFromTheStoredState) {
  Fill();
  // This expansion is never saved, so the refill shows six collapsed headers again and reports a
  // reset, then a cleared selection.
  m_model.ToggleGroup(0);
  m_model.SetListener(&m_listener);

  Fill();
  EXPECT_EQ(Texts(), kHeaders);
  EXPECT_EQ(m_listener.events, (std::vector<std::string>{"begin reset", "end reset", "selected -1"}));
}

TEST_F(ProfileListModelTest, SelectsTheLineNamedByTheStoredProfile) {
  const struct {
    const char* storedName;
    bool audioCollapsed;
    int expectedLine;
  } cases[] = {
      {"AC-3 Audio Codec (*.ac3)", false, 12},
      {"\vAC-3 Audio Codec (*.ac3)\f", false, 12},
      {"AC-3 Audio Codec (*.ac3)", true, -1},
      {"ac-3 audio codec (*.ac3)", false, -1},
      {"AC-3 Audio Codec", false, -1},
      {"Apple TV", false, 2},
      {"", false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("FormatName \"") + c.storedName + "\"");
    // Removed so each case starts from a file holding only the two keys written below.
    std::filesystem::remove(m_ini);
    ASSERT_TRUE(WriteSetting(m_ini, settings::kFormatName, c.storedName));
    ASSERT_TRUE(WriteGroupCollapsed(m_ini, 5, c.audioCollapsed));
    Fill();
    EXPECT_EQ(m_model.SelectedIndex(), c.expectedLine);
    EXPECT_EQ(m_model.ProfileBoxText(), c.storedName) << "the box shows the stored text as it is";
  }
}

// Content height is lines times item height; below a limit above 378 one spare line is added,
// while content of 384 is cut to 379.
TEST_F(ProfileListModelTest, FittedHeightKeepsOneSpareLineBelowTheLimit) {
  const struct {
    const char* lstformat;
    int itemHeight;
    int expected;
  } cases[] = {
      {"", 20, 140},      // 6 lines
      {"", 63, 441},      // 378 is still below the limit, so the spare line is added
      {"", 64, 379},      // 384
      {"4=0", 20, 340},   // 16 lines
      {"4=0", 24, 379},   // 384
      {"4=0", 23, 391},   // 368
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("[lstformat] ") + c.lstformat + ", item height " + std::to_string(c.itemHeight));
    WriteSettings(std::string("[lstformat]\n") + c.lstformat + "\n");
    Fill();
    EXPECT_EQ(m_model.FittedHeight(c.itemHeight), c.expected);
  }
}

}  // namespace
}  // namespace reelsmith::app
