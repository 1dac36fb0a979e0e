/*
 * Checks the INI-backed settings store: typed reads fall back to defaults when the file, section
 * or key is absent, writes create missing folders and keep the rest of the file, and section and
 * key names match regardless of case. Each test gets its own temporary folder with one INI path in
 * it. WriteFile replaces that file wholesale, so every case starts from exactly the text it
 * writes. Integer, boolean and volume reads are checked against tables that pair a stored text
 * with the value a read must return.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/IniFile.h"
#include "app/Settings.h"
#include "support/TempDir.h"

namespace reelsmith::app {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // The temporary stream truncates the file, then flushes and closes it at the end of the
  // statement, before the next read.
  void WriteFile(const std::string& text) { std::ofstream(m_ini) << text; }

  test::TempDir m_dir;
  // The fixture never creates this file, so each test starts with it absent.
  std::string m_ini = m_dir.File("reelsmithclipmill.ini");
};

TEST_F(SettingsTest, MissingFileReadsAsDefaults) {
  EXPECT_EQ(ReadSetting(m_ini, settings::kFormatCode), 1);
  EXPECT_EQ(ReadSetting(m_ini, settings::kFormatName), "Apple iPod Video MPEG-4 Movie (*.mp4)");
  EXPECT_EQ(ReadSetting(m_ini, settings::kPriority), 1);
  EXPECT_EQ(ReadSetting(m_ini, settings::kJpegQuality), 30);
  // A missing volume key reads as 0, unlike an out-of-range stored number, which reads as 64.
  EXPECT_EQ(ReadVolume(m_ini), 0);
  EXPECT_TRUE(ReadGroupCollapsed(m_ini, 3));
  EXPECT_FALSE(std::filesystem::exists(m_ini)) << "reading must not create the file";
}

TEST_F(SettingsTest, FirstWriteCreatesFileAndFolder) {
  const std::string nested = m_dir.File("new/folder/settings.ini");
  // The write must create both missing folder levels before it can create the file.
  ASSERT_TRUE(WriteSetting(nested, settings::kFormatCode, 101));
  EXPECT_EQ(ReadSetting(nested, settings::kFormatCode), 101);
}

TEST_F(SettingsTest, SectionAndKeyNamesIgnoreCase) {
  ASSERT_TRUE(IniWriteString(m_ini, "settings", "snapOutPutDir", "/media/snaps"));
  EXPECT_EQ(IniReadString(m_ini, "SETTINGS", "SnapOutPutDir", "x"), "/media/snaps");
  ASSERT_TRUE(IniWriteInteger(m_ini, "Settings", "Priority", 3));
  EXPECT_EQ(ReadSetting(m_ini, settings::kPriority), 3);
  // One key, not two: the second write replaced the first.
  ASSERT_TRUE(IniWriteString(m_ini, "formatInfo1", "paraZoom", "pan"));
  ASSERT_TRUE(IniWriteString(m_ini, "FORMATINFO1", "parazoom", "full"));
  EXPECT_EQ(IniReadString(m_ini, "formatinfo1", "PARAZOOM", ""), "full");
}

TEST_F(SettingsTest, StringKeysDistinguishAbsentFromEmpty) {
  WriteFile("[settings]\nOutPutDir=\n");
  // An empty value is still present, so the read returns it and not the fallback.
  EXPECT_EQ(IniReadString(m_ini, "settings", "OutPutDir", "fallback"), "");
  EXPECT_EQ(IniReadString(m_ini, "settings", "FormatName", "fallback"), "fallback");
  EXPECT_EQ(IniReadString(m_ini, "nosection", "OutPutDir", "fallback"), "fallback");
}

TEST_F(SettingsTest, IntegersParseCompletelyOrTakeTheDefault) {
  struct Case {
    const char* stored;
    int expected;
  };
  // Only a whole decimal number in int range counts: surrounding spaces and a leading plus are
  // accepted, while trailing text, a fraction, hex or a value past the int range gives the
  // fallback 9.
  const Case cases[] = {{"101", 101}, {"-3", -3}, {" 42 ", 42},   {"+7", 7},
                        {"12abc", 9}, {"", 9},    {"abc", 9},     {"1.5", 9},
                        {"0x10", 9},  {"99999999999", 9}};
  for (const Case& c : cases) {
    WriteFile(std::string("[settings]\nvalue=") + c.stored + "\n");
    EXPECT_EQ(IniReadInteger(m_ini, "settings", "value", 9), c.expected) << "stored '" << c.stored << "'";
  }
}

TEST_F(SettingsTest, BooleansAreAnyNonZeroNumber) {
  struct Case {
    const char* stored;
    bool fallback;
    bool expected;
  };
  // A stored number is true when non-zero. Text that is not a number leaves the fallback, so "yes"
  // reads as whatever the caller passed.
  const Case cases[] = {{"1", false, true},  {"0", true, false},  {"2", false, true},
                        {"-1", false, true}, {"yes", true, true}, {"yes", false, false}};
  for (const Case& c : cases) {
    WriteFile(std::string("[lstformat]\n0=") + c.stored + "\n");
    EXPECT_EQ(IniReadBool(m_ini, "lstformat", "0", c.fallback), c.expected) << "stored '" << c.stored << "'";
  }
  // Group flags are stored with the group number as the key and written as 1 or 0.
  ASSERT_TRUE(WriteGroupCollapsed(m_ini, 4, false));
  EXPECT_EQ(IniReadString(m_ini, "lstformat", "4", ""), "0");
  ASSERT_TRUE(WriteGroupCollapsed(m_ini, 4, true));
  EXPECT_EQ(IniReadString(m_ini, "lstformat", "4", ""), "1");
}

TEST_F(SettingsTest, VolumeOutsideItsRangeReadsAsSixtyFour) {
  struct Case {
    const char* stored;
    int expected;
  };
  // Numbers 0 to 128 are kept and other numbers read as 64. Non-numeric text reads as 0, the same
  // as a missing key.
  for (const Case& c : {Case{"0", 0}, Case{"128", 128}, Case{"200", 64}, Case{"-1", 64}, Case{"loud", 0}}) {
    WriteFile(std::string("[settings]\nvolume=") + c.stored + "\n");
    EXPECT_EQ(ReadVolume(m_ini), c.expected) << "stored '" << c.stored << "'";
  }
}

TEST_F(SettingsTest, WritesKeepOtherSectionsAndKeys) {
  WriteFile("[settings]\nFormatCode=101\nFormatName=iPhone\n[formatInfo101]\nparaZoom=pan\n");
  ASSERT_TRUE(WriteSetting(m_ini, settings::kFormatCode, 506));
  EXPECT_EQ(ReadSetting(m_ini, settings::kFormatCode), 506);
  EXPECT_EQ(ReadSetting(m_ini, settings::kFormatName), "iPhone");
  EXPECT_EQ(IniReadString(m_ini, "formatInfo101", "paraZoom", ""), "pan");
  // No ".tmp" file may be left beside the INI once the write has finished.
  EXPECT_FALSE(std::filesystem::exists(m_ini + ".tmp"));
}

// A section line without its "]" (a hand edit gone wrong) once made every
// save write the lines up to the next "]" again, doubling the file each
// time. It is kept as a comment; the sections around it read as before.
TEST_F(SettingsTest, ASectionLineWithoutItsBracketNeitherGrowsTheFileNorHidesKeys) {
  // The broken section line sits between two good sections, and a "]" appears only on a later
  // line.
  WriteFile("[settings]\nFormatCode=7\n[formatInfo7\n;note]\nVolume=100%\n[lstformat]\ngroup1=0\n");
  ASSERT_TRUE(WriteSetting(m_ini, settings::kPriority, 2));
  // The size after the first write is the reference, and each later write must keep it exactly.
  const auto size = std::filesystem::file_size(m_ini);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(WriteSetting(m_ini, settings::kPriority, i));
  EXPECT_EQ(std::filesystem::file_size(m_ini), size);
  EXPECT_EQ(ReadSetting(m_ini, settings::kFormatCode), 7);
  EXPECT_EQ(IniReadString(m_ini, "lstformat", "group1", "x"), "0");
  std::ifstream file(m_ini);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The broken line survives as a comment line, prefixed with ";".
  EXPECT_NE(text.find(";[formatInfo7"), std::string::npos) << text;
}

TEST_F(SettingsTest, FolderKeysDefaultToTheOutputFolder) {
  // With HOME set for this scope, both folder keys default to the same folder under it.
  test::ScopedEnv home("HOME", "/home/ana");
  EXPECT_EQ(ReadSetting(m_ini, settings::kOutputDir), "/home/ana/Videos/clipmill");
  EXPECT_EQ(ReadSetting(m_ini, settings::kSnapOutputDir), "/home/ana/Videos/clipmill");
}

}  // namespace
}  // namespace reelsmith::app
