/*
 * Tests how output file names are chosen. Each test writes an output folder into a settings file
 * under a scoped home directory and calls MakeOutputFileName or CheckOutputFoldersOnShow with that
 * file. It then checks the returned path, the folders on disk and the settings read back. Files
 * made with Touch mark earlier candidate names as taken, so the counted suffixes can be traced. A
 * recording prompt captures each message shown, so tests can assert that a warning appeared once
 * or not at all.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "app/OutputNaming.h"
#include "app/Settings.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

namespace reelsmith::app {
namespace {

// Stores each message as caption and text joined by a bar, so one string comparison checks both.
class RecordingPrompt : public TUserPrompt {
 public:
  void ShowMessage(const std::string& caption, const std::string& text) override {
    messages.push_back(caption + "|" + text);
  }
  // Answers yes to any question without recording it.
  bool AskYesNo(const std::string&, const std::string&) override { return true; }

  std::vector<std::string> messages;
};

class OutputNamingTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the file exists when the next line
  // runs.
  void Touch(const std::string& path) { std::ofstream(path) << "x"; }

  test::ScopedHome m_home;
  // Built from m_home, which is declared first; members are initialised in declaration order.
  std::string m_ini = m_home.DataDir() + "/reelsmithclipmill.ini";
  std::string m_out = m_home.dir().File("out");
  RecordingPrompt m_prompt;
};

TEST_F(OutputNamingTest, NeverNamesAnExistingFile) {
  WriteSetting(m_ini, settings::kOutputDir, m_out);
  const std::string source = "/media/clips/holiday.mov";
  const std::string first = MakeOutputFileName(m_ini, source, ".mp4", m_prompt);
  EXPECT_EQ(first, m_out + "/holiday_(new).mp4");
  Touch(first);
  const std::string second = MakeOutputFileName(m_ini, source, ".mp4", m_prompt);
  // Once the plain "_(new)" name exists, the counter starts at 1 and then rises by one per taken
  // name.
  EXPECT_EQ(second, m_out + "/holiday_(new_1).mp4");
  Touch(second);
  EXPECT_EQ(MakeOutputFileName(m_ini, source, ".mp4", m_prompt), m_out + "/holiday_(new_2).mp4");
  EXPECT_TRUE(m_prompt.messages.empty());
}

// A file name has at most 255 bytes: a long base name is shortened, at a
// character boundary, so that the suffix and the extension still fit, and
// the name can be created.
TEST_F(OutputNamingTest, LongBaseNamesAreShortenedToFitTheFileNameLimit) {
  WriteSetting(m_ini, settings::kOutputDir, m_out);
  std::string accented;
  // 125 characters of two bytes each give 250 bytes, the same length as the ASCII cases.
  for (int i = 0; i < 125; ++i) accented += "\u00e9";  // two bytes each
  const struct {
    std::string base;
    bool firstTaken;  // the "_(new)" name exists already
    std::string name;
  } cases[] = {
      {std::string(250, 'a'), false, std::string(245, 'a') + "_(new).mp4"},
      {std::string(250, 'b'), true, std::string(243, 'b') + "_(new_1).mp4"},
      {accented, false, accented.substr(0, 244) + "_(new).mp4"},  // 245 would split a character
      {std::string(245, 'c'), false, std::string(245, 'c') + "_(new).mp4"},
      {"holiday", false, "holiday_(new).mp4"},
  };
  // Worked sizes: 245 bytes plus "_(new).mp4" (10) is 255; 243 plus "_(new_1).mp4" (12) is 255;
  // the accented base stops at 244 bytes, giving 254; 245 'c' bytes already fit and are kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = "/v/" + c.base + ".mov";
    // Takes the first name, so the next call has to use the counted suffix.
    if (c.firstTaken) Touch(MakeOutputFileName(m_ini, source, ".mp4", m_prompt));
    const std::string made = MakeOutputFileName(m_ini, source, ".mp4", m_prompt);
    EXPECT_EQ(made, m_out + "/" + c.name);
    Touch(made);
    EXPECT_TRUE(platform::FileExists(made)) << "the name can be created";
  }
}

TEST_F(OutputNamingTest, FoldersOfTheSameNameDoNotCount) {
  // The trailing slash must not end up doubled in the result.
  WriteSetting(m_ini, settings::kOutputDir, m_out + "/");
  // A directory with the candidate's name does not make that name taken.
  ASSERT_TRUE(platform::ForceDirectories(m_out + "/clip_(new).avi"));
  EXPECT_EQ(MakeOutputFileName(m_ini, "clip.avi", ".avi", m_prompt), m_out + "/clip_(new).avi");
}

TEST_F(OutputNamingTest, BaseNameDropsOnlyTheLastExtension) {
  struct Case {
    const char* source;
    const char* base;
  };
  // Only a dot in the last path part counts, so "/v.d/clip" keeps "clip" whole; colons, spaces and
  // Cyrillic letters stay as they are.
  const Case cases[] = {{"/v/a.b.c.avi", "a.b.c"},   {"/v/clip", "clip"},       {"clip.mp4", "clip"},
                        {"/v.d/clip", "clip"},       {"/v/clip 10:30.mp4", "clip 10:30"},
                        {"/v/Клип.mkv", "Клип"}};
  for (const Case& c : cases) EXPECT_EQ(SourceBaseName(c.source), c.base) << c.source;
  WriteSetting(m_ini, settings::kOutputDir, m_out);
  // The extension argument may carry its own suffix, which goes after "_(new)".
  EXPECT_EQ(MakeOutputFileName(m_ini, "/v/a.b.c.avi", "_ipod.mp4", m_prompt), m_out + "/a.b.c_(new)_ipod.mp4");
}

TEST_F(OutputNamingTest, MissingFolderIsCreatedWithEveryLevel) {
  const std::string deep = m_out + "/x/y";
  WriteSetting(m_ini, settings::kOutputDir, deep);
  EXPECT_EQ(MakeOutputFileName(m_ini, "/v/clip.mov", ".mp4", m_prompt), deep + "/clip_(new).mp4");
  EXPECT_TRUE(platform::DirectoryExists(deep));
  EXPECT_TRUE(m_prompt.messages.empty());
}

TEST_F(OutputNamingTest, UncreatableFolderFallsBackToTheDefaultWithAWarning) {
  const std::string blocker = m_home.dir().File("blocker");
  Touch(blocker);
  // A regular file stands where a folder is needed, so this path cannot be created.
  const std::string bad = blocker + "/videos";
  WriteSetting(m_ini, settings::kOutputDir, bad);
  const std::string defaultFolder = m_home.dir().File("Videos/clipmill");

  EXPECT_EQ(MakeOutputFileName(m_ini, "/v/clip.mov", ".mp4", m_prompt), defaultFolder + "/clip_(new).mp4");
  ASSERT_EQ(m_prompt.messages.size(), 1u);
  // Compared character for character, including both the bad path and the default folder.
  EXPECT_EQ(m_prompt.messages[0], "Warning|Cannot create output directory:" + bad +
                                      ".It will create default directory " + defaultFolder + "!");
  EXPECT_TRUE(platform::DirectoryExists(defaultFolder));
  // The fallback replaces the stored setting, so later calls do not warn again.
  EXPECT_EQ(ReadSetting(m_ini, settings::kOutputDir), defaultFolder);
}

TEST_F(OutputNamingTest, FolderCheckReplacesUnwritableFoldersWithTheFallback) {
  const std::string fallback = m_home.dir().File("clipmill");
  // First start: neither key stored, the default folder does not exist.
  EXPECT_EQ(CheckOutputFoldersOnShow(m_ini), fallback);
  EXPECT_EQ(ReadSetting(m_ini, settings::kOutputDir), fallback);
  EXPECT_EQ(ReadSetting(m_ini, settings::kSnapOutputDir), fallback);
  // The check only stores the fallback path; creating the folder is left to a later step.
  EXPECT_FALSE(platform::DirectoryExists(fallback)) << "the fallback is not created here";

  // A writable folder is kept as it is.
  ASSERT_TRUE(platform::ForceDirectories(m_out));
  WriteSetting(m_ini, settings::kOutputDir, m_out);
  WriteSetting(m_ini, settings::kSnapOutputDir, m_out);
  EXPECT_EQ(CheckOutputFoldersOnShow(m_ini), m_out);
  EXPECT_EQ(ReadSetting(m_ini, settings::kSnapOutputDir), m_out);
}

}  // namespace
}  // namespace reelsmith::app
