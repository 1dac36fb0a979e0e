// What the player's suites share: the libraries loaded once with SDL's
// dummy sound driver, a test dispatcher standing in for the main thread, a
// display that records what it is given, tiny generated clips, and a record
// of every state and position event.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "player/FFPlay.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "support/Watchdog.h"

namespace reelsmith::test {

// A panel of a fixed size that keeps a copy of the last picture it got and
// the frame index of each.
class TestDisplay : public player::TPlayerDisplay {
 public:
  TestDisplay(int width, int height) : m_width(width), m_height(height) {}

  void ClientSize(int& width, int& height) override;
  void ShowPicture(const player::TYuvPicture& picture, const player::TDisplayRect& rect) override;
  void Redraw() override;

  int Shown() const;
  player::TYuvPicture LastPicture() const;
  player::TDisplayRect LastRect() const;
  // The frame index the last picture shows (see MediaMaker), -1 if none.
  int LastFrameIndex() const;
  // The frame index of every picture shown, in order.
  std::vector<int> ShownFrameIndices() const;

 private:
  const int m_width;
  const int m_height;
  mutable std::mutex m_lock;
  int m_shown = 0;  // guarded by m_lock, like the two below
  player::TYuvPicture m_last;
  player::TDisplayRect m_lastRect;
  std::vector<int> m_shownIndices;
};

// 25 fps pictures of 160x120, stereo AAC, one second.
inline ClipShape ShortClip() { return {.seconds = 1.0, .width = 160, .height = 120}; }
// Every picture a key picture, so that any picture can be sought exactly;
// no sound, so that the file starts at 0.
inline ClipShape IntraClip() {
  return {
      .container = "matroska", .seconds = 1.0, .videoCodec = "mjpeg", .width = 160, .height = 120, .audioCodec = ""};
}
inline ClipShape SoundOnlyClip() { return {.seconds = 1.0, .videoCodec = ""}; }

class PlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  std::string Clip(const std::string& name, const ClipShape& shape = ShortClip());
  // Runs queued main-thread calls until `done`, for at most 10 s.
  void PumpUntil(const std::function<bool()>& done);
  // Runs queued main-thread calls for the time given.
  void PumpFor(std::chrono::milliseconds time);

  std::vector<player::TPlayState> States();
  std::vector<std::int64_t> Positions();
  bool Reported(player::TPlayState state);
  void ClearRecords();
  // The log lines at error level and above.
  std::vector<std::string> Errors();

  ScopedEnv audioDriver{"SDL_AUDIODRIVER", "dummy"};
  TestDispatcher dispatcher;  // before the player: it outlives its deliveries
  TempDir dir;
  TestDisplay display{320, 240};
  player::TDORirude player;

 private:
  std::mutex m_lock;
  std::vector<player::TPlayState> m_states;  // guarded by m_lock, like the two below
  std::vector<std::int64_t> m_positions;
  std::vector<std::string> m_errors;
};

}  // namespace reelsmith::test
