// Replays every input that once made a fuzz target fail (the folders under
// tests/fuzz/regressions) and the seed corpora, as a normal test of every
// build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzInputs.h"
#include "fuzz/FuzzScratch.h"

namespace reelsmith::fuzz {
namespace {

using Feed = std::string (*)(std::string_view);

// Every file of the folder; a folder that does not exist holds nothing to
// replay (no finding yet).

void ReplayFolder(const std::filesystem::path& folder, Feed feed) {
  if (!std::filesystem::exists(folder)) return;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(feed(input), "") << entry.path();
  }
}

class FuzzReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadMediaLibraries(); }
  const std::filesystem::path m_root = REELSMITH_FUZZ_DIR;
};

TEST_F(FuzzReplayTest, EngineOptionInputsAreHandledCleanly) {
  ASSERT_TRUE(std::filesystem::is_directory(m_root / "corpus/options"));
  ReplayFolder(m_root / "corpus/options", FeedEngineOptions);
  ReplayFolder(m_root / "regressions/options", FeedEngineOptions);
}

TEST_F(FuzzReplayTest, SettingsAndProfileInputsAreHandledCleanly) {
  ASSERT_TRUE(std::filesystem::is_directory(m_root / "corpus/settings"));
  ReplayFolder(m_root / "corpus/settings", FeedSettingsAndProfile);
  ReplayFolder(m_root / "regressions/settings", FeedSettingsAndProfile);
}

}  // namespace
}  // namespace reelsmith::fuzz
