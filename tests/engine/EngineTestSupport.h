// What the engine suites share: the libraries loaded once, the engine's log
// captured per test, and checks for the engine's exact failure texts.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "component/FFmpegLogger.h"
#include "engine/FFmpeg.h"
#include "support/TempDir.h"

namespace reelsmith::test {

// Loads the converter's libraries for the suite, gives every test a reset
// engine and a scratch folder, and records every log line (level, text).
class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The logged lines at `level` (any level with llQuiet) holding `part`.
  std::vector<std::string> LogLines(component::TLogLevel level, const std::string& part) const;
  bool Logged(component::TLogLevel level, const std::string& text) const;  // one line exactly equal

  // Runs SetOption and returns the message of what it threw ("" when
  // nothing was thrown).
  std::string OptionError(const std::string& name, const std::string& value);

  engine::TFFmpeg engine;
  TempDir dir;

 private:
  struct Line {
    component::TLogLevel level;
    std::string text;
  };
  mutable std::mutex m_linesLock;  // the engine may log from library threads
  std::vector<Line> m_lines;
};

}  // namespace reelsmith::test
