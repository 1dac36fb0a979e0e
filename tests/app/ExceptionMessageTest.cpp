/*
 * Checks how exception text becomes what the user is shown. WithClosingFullStop adds "." only when
 * the last character sorts after "." in character order. DescribeException reports engine
 * exceptions as warnings and all others as errors, and the error text gets the same closing rule.
 */
#include <gtest/gtest.h>

#include "app/ExceptionMessage.h"
#include "engine/FFmpegException.h"

namespace reelsmith::app {
namespace {

TEST(ExceptionMessageTest, FullStopOnlyAfterCharactersSortingAfterIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  // "/" is the character just after ".", so "/tmp/" is the closest case that still gains a full
  // stop, while an empty message stays empty.
  const Case cases[] = {
      {"Cannot open file", "Cannot open file."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},          // "!" sorts before "."
      {"size (640x480)", "size (640x480)"},  // so does ")"
      {"track 2", "track 2."},     // digits sort after "."
      {"/tmp/", "/tmp/."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithClosingFullStop(c.message), c.shown) << c.message;
}

TEST(ExceptionMessageTest, EngineErrorsAreWarningsOthersErrors) {
  const ExceptionReport engine = DescribeException(engine::FFmpegException("Unable to find a suitable output format for 'x'"));
  EXPECT_EQ(engine.severity, MessageSeverity::Warning);
  EXPECT_EQ(engine.text, "Unable to find a suitable output format for 'x'");  // "'" sorts before "."

  const ExceptionReport other = DescribeException(std::runtime_error("list index out of bounds"));
  EXPECT_EQ(other.severity, MessageSeverity::Error);
  EXPECT_EQ(other.text, "list index out of bounds.");
}

}  // namespace
}  // namespace reelsmith::app
