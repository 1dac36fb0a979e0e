// Opening, the controls and what each reports: states, positions, the end.
#include <dirent.h>

#include <thread>

#include "component/FFmpegLoader.h"
#include "player/PlayerTestSupport.h"
#include "support/SpecialFiles.h"
#include "support/Watchdog.h"

namespace reelsmith::test {
namespace {

using namespace std::chrono_literals;
using player::TPlayState;
using enum player::TPlayState;

int ThreadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
  }
  return count;
}

TEST_F(PlayerTest, OpenNeedsTheLibraries) {
  component::FFmpegLoader().UnloadLibs(component::kPlayerLibraries);
  EXPECT_FALSE(player.Open(Clip("clip.mp4"), &display, false));
  EXPECT_EQ(player.LastErrMsg(), "libav or libsdl not loaded.");
  ASSERT_TRUE(player.LoadAVLib("")) << player.LastErrMsg();
  EXPECT_TRUE(player.AVLibLoaded());
}

TEST_F(PlayerTest, OpenFailuresNameTheFile) {
  const std::string missing = dir.File("missing.mp4");
  EXPECT_FALSE(player.Open(missing, &display, false));
  EXPECT_EQ(player.LastErrMsg(), missing + ": No such file or directory");

  const std::string text = dir.File("text.mp4");
  FILE* file = std::fopen(text.c_str(), "w");
  std::fputs("not a media file at all", file);
  std::fclose(file);
  EXPECT_FALSE(player.Open(text, &display, false));
  EXPECT_EQ(player.LastErrMsg().rfind(text + ": ", 0), 0u) << player.LastErrMsg();
  EXPECT_TRUE(player.IsPaused());
  EXPECT_TRUE(States().empty());
}

// A FIFO, a socket or a device would leave the open waiting for data that
// never comes: refused at once, and a regular file still plays.
TEST_F(PlayerTest, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  const SpecialFiles special(dir);
  ASSERT_EQ(special.error(), "");
  const std::string clip = Clip("clip.mp4");
  const Watchdog watchdog(20s);
  for (const std::string& name : special.Names()) {
    EXPECT_FALSE(player.Open(name, &display, false)) << name;
    EXPECT_EQ(player.LastErrMsg(), name + ": Not a regular file");
  }
  EXPECT_TRUE(player.Open(clip, &display, true)) << player.LastErrMsg();
  player.Stop(true);
}

// A packet or frame that cannot be allocated ends the work of the thread
// that needed it (the reader; the sound's opening and the video thread)
// with the error logged; the player neither crashes nor hangs and stops
// as usual.
TEST_F(PlayerTest, AllocationFailuresAreLoggedAndEndTheirThreadsWork) {
  const std::string clip = Clip("clip.mp4");
  const auto packetAlloc = ff::avcodec.av_packet_alloc;
  const auto frameAlloc = ff::avutil.av_frame_alloc;
  const struct {
    const char* name;
    bool packets;  // else frames
    std::vector<std::string> errors;
  } cases[] = {
      {"packets", true, {"out of memory while reading file: " + clip}},
      {"frames",
       false,
       {"out of memory while decoding the sound of file: " + clip,
        "out of memory while decoding the pictures of file: " + clip}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // Replaced only while no player thread runs: before Open, after Stop.
    if (each.packets)
      ff::avcodec.av_packet_alloc = []() -> AVPacket* { return nullptr; };
    else
      ff::avutil.av_frame_alloc = []() -> AVFrame* { return nullptr; };
    const bool opened = player.Open(clip, &display, false);
    PumpFor(300ms);
    player.Stop(true);
    ff::avcodec.av_packet_alloc = packetAlloc;
    ff::avutil.av_frame_alloc = frameAlloc;
    EXPECT_TRUE(opened) << player.LastErrMsg();
    EXPECT_EQ(Errors(), each.errors);
    EXPECT_EQ(States(), (std::vector<TPlayState>{psPlay, psStop}));
    EXPECT_EQ(display.Shown(), 0);
    ClearRecords();
  }
}

TEST_F(PlayerTest, FileOpenEventGivesTheFactsAndTakesTheScreenSize) {
  const std::string clip = Clip("clip.mp4");
  std::int64_t duration = 0;
  int frameWidth = 0, frameHeight = 0;
  player.SetOnFileOpen([&](component::TFFBaseComponent*, std::int64_t aDuration, int aWidth, int aHeight,
                           int& screenWidth, int& screenHeight) {
    duration = aDuration;
    frameWidth = aWidth;
    frameHeight = aHeight;
    EXPECT_EQ(screenWidth, 0);
    screenWidth = 200;
    screenHeight = 100;
  });
  ASSERT_TRUE(player.Open(clip, &display, false));
  EXPECT_NEAR(static_cast<double>(duration), 1e6, 50000);
  EXPECT_EQ(frameWidth, 160);
  EXPECT_EQ(frameHeight, 120);
  EXPECT_EQ(player.ScreenWidth(), 200);
  EXPECT_EQ(player.ScreenHeight(), 100);
  EXPECT_EQ(player.AVProbe().VideoStreamCount(), 1);
  PumpUntil([&] { return display.Shown() > 0; });
  // 4:3 in a 200 x 100 area: the full height, centred.
  EXPECT_EQ(display.LastRect(), (player::TDisplayRect{34, 0, 132, 100}));
}

TEST_F(PlayerTest, OpenThenStopEndsWithStop) {
  ASSERT_TRUE(player.Open(Clip("clip.mp4"), &display, false));
  EXPECT_FALSE(player.IsPaused());
  player.Stop(true);
  EXPECT_EQ(States(), (std::vector<TPlayState>{psPlay, psStop}));
  EXPECT_TRUE(player.IsPaused());
}

// Pause and Resume report only real changes.
TEST_F(PlayerTest, PauseAndResumeReportOnlyChanges) {
  ASSERT_TRUE(player.Open(Clip("clip.mp4"), &display, false));
  player.Resume();
  player.Pause();
  player.Pause();
  EXPECT_TRUE(player.IsPaused());
  player.Resume();
  player.Resume();
  EXPECT_FALSE(player.IsPaused());
  player.Stop(true);
  EXPECT_EQ(States(), (std::vector<TPlayState>{psPlay, psPause, psResume, psStop}));
}

// Opened paused, the player makes two pictures ready, shows them, reports
// the pause and then shows nothing more.
TEST_F(PlayerTest, StartPausedShowsTwoPicturesThenPauses) {
  ASSERT_TRUE(player.Open(Clip("clip.mp4"), &display, true));
  PumpUntil([&] { return Reported(psPause); });
  PumpFor(300ms);
  EXPECT_EQ(display.LastFrameIndex(), 1);
  EXPECT_EQ(display.Shown(), 2);
  EXPECT_TRUE(player.IsPaused());
  EXPECT_EQ(States(), (std::vector<TPlayState>{psPlay, psPause}));
}

TEST_F(PlayerTest, EachStepShowsOneMorePicture) {
  ASSERT_TRUE(player.Open(Clip("clip.mp4"), &display, true));
  PumpUntil([&] { return Reported(psPause); });
  PumpFor(200ms);
  for (int step = 0; step < 2; ++step) {
    const int shown = display.Shown();
    const int index = display.LastFrameIndex();
    player.Step();
    PumpUntil([&] { return display.Shown() > shown; });
    PumpFor(200ms);
    EXPECT_EQ(display.Shown(), shown + 1);
    EXPECT_EQ(display.LastFrameIndex(), index + 1);
    EXPECT_TRUE(player.IsPaused());
  }
  EXPECT_EQ(States(), (std::vector<TPlayState>{psPlay, psPause, psStep}));
  player.Resume();
  PumpUntil([&] { return Reported(psEnd); });
}

// Steps given before the first picture is shown and faster than pictures
// are shown: each one still shows a picture, the player stays paused, and
// a resume plays on to the end.
TEST_F(PlayerTest, EarlyAndQuickStepsDoNotStall) {
  ASSERT_TRUE(player.Open(Clip("clip.mp4"), &display, true));
  player.Step();
  PumpUntil([&] { return display.Shown() > 0; });
  for (int step = 0; step < 4; ++step) {
    const int index = display.LastFrameIndex();
    player.Step();
    PumpUntil([&] { return display.LastFrameIndex() > index; });
  }
  PumpFor(300ms);
  EXPECT_TRUE(player.IsPaused());
  const int index = display.LastFrameIndex();
  EXPECT_GE(index, 4);
  EXPECT_LE(index, 7);  // the two start pictures and one per step
  player.Resume();
  PumpUntil([&] { return Reported(psEnd); });
  PumpFor(100ms);
  EXPECT_EQ(display.LastFrameIndex(), 24);
}

// Played to the end: positions at least 10 ms apart, the last one the
// duration, and the end reported once.
TEST_F(PlayerTest, PositionsAreSparseAndEndAtTheDuration) {
  const struct {
    const char* name;
    ClipShape shape;
  } cases[] = {{"video.mp4", ShortClip()}, {"sound.m4a", SoundOnlyClip()}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    ASSERT_TRUE(player.Open(Clip(each.name, each.shape), &display, false));
    const std::int64_t duration = player.AVProbe().GetFileStreamInfo().Duration;
    PumpUntil([&] { return Reported(psEnd) && !Positions().empty() && Positions().back() == duration; });
    PumpFor(200ms);
    const std::vector<std::int64_t> positions = Positions();
    ASSERT_GE(positions.size(), 10u);
    // Only the duration itself may come closer, so that it is reported exactly.
    for (std::size_t i = 1; i + 1 < positions.size(); ++i)
      EXPECT_GT(std::llabs(positions[i] - positions[i - 1]), 10000) << i;
    EXPECT_EQ(positions.back(), duration);
    player.Stop(true);
    EXPECT_EQ(States(), (std::vector<TPlayState>{psPlay, psEnd, psStop}));
    ClearRecords();
  }
}

TEST_F(PlayerTest, SeekBeyondTheEndGoesToTheEnd) {
  ASSERT_TRUE(player.Open(Clip("clip.mp4"), &display, false));
  const std::int64_t duration = player.AVProbe().GetFileStreamInfo().Duration;
  player.Seek(0, true, 100 * 1000000LL);
  PumpUntil([&] { return Reported(psEnd) && !Positions().empty() && Positions().back() == duration; });
  // Everything shown after the seek lies near the end.
  EXPECT_GE(display.LastFrameIndex(), 20);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(PlayerTest, SeekWhilePausedShowsTheNewPictureAndStaysPaused) {
  ASSERT_TRUE(player.Open(Clip("intra.mkv", IntraClip()), &display, true));
  PumpUntil([&] { return Reported(psPause); });
  PumpFor(200ms);
  player.Seek(player::kSeekAny | player::kSeekBackward, true, 600000);
  PumpUntil([&] { return display.LastFrameIndex() == 15; });
  PumpFor(300ms);
  EXPECT_EQ(display.LastFrameIndex(), 15);
  EXPECT_TRUE(player.IsPaused());
  std::int64_t pts = 0;
  const engine::TBitmap& frame = player.CurrentFrame(pts);
  EXPECT_EQ(frame.Width(), 160);
  EXPECT_EQ(pts, 600000);
  EXPECT_EQ(Positions().back(), 600000);
  EXPECT_EQ(States(), (std::vector<TPlayState>{psPlay, psPause}));
}

// The first picture after a seek is shown after one picture's delay, not
// after the distance of the seek.
TEST_F(PlayerTest, PictureAfterALongSeekComesAtOnce) {
  ClipShape shape = IntraClip();
  shape.seconds = 7.0;
  shape.width = 64;
  shape.height = 48;
  ASSERT_TRUE(player.Open(Clip("long.mkv", shape), &display, false));
  PumpUntil([&] { return display.Shown() > 2; });
  player.Seek(player::kSeekAny | player::kSeekBackward, true, 6000000);
  const auto seeked = std::chrono::steady_clock::now();
  PumpUntil([&] { return display.LastFrameIndex() >= 150 % 256 && display.LastFrameIndex() < 160; });
  EXPECT_LT(std::chrono::steady_clock::now() - seeked, 2s);
}

// Stop without waiting lets the threads end by themselves; the next Open
// (or Stop with waiting) collects them.
TEST_F(PlayerTest, RepeatedOpenSeekStopLeavesNoThreadBehind) {
  const std::string clip = Clip("clip.mp4");
  const int threadsBefore = ThreadCount();
  for (int cycle = 0; cycle < 10; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(player.Open(clip, cycle % 2 ? &display : nullptr, cycle % 3 == 0));
    player.Seek(0, true, 500000);
    PumpFor(50ms);
    player.Stop(cycle % 4 != 0);
  }
  player.Stop(true);
  // SDL's audio subsystem is back to where it was: no device thread left.
  EXPECT_EQ(ThreadCount(), threadsBefore);
  const std::vector<TPlayState> states = States();
  EXPECT_EQ(std::count(states.begin(), states.end(), psPlay), 10);
  EXPECT_EQ(std::count(states.begin(), states.end(), psStop), 10);
}

// Events in the opening thread and the event thread when not asked for the
// main thread.
TEST_F(PlayerTest, EventsOutsideTheMainThreadWhenAsked) {
  player.SetTriggerEventInMainThread(false);
  std::mutex lock;
  std::vector<TPlayState> states;
  bool inMain = false;
  player.SetOnState([&](component::TFFBaseComponent*, TPlayState state) {
    std::lock_guard<std::mutex> hold(lock);
    states.push_back(state);
    inMain = inMain || dispatcher.IsMainThread();
  });
  ASSERT_TRUE(player.Open(Clip("clip.mp4"), nullptr, false));
  std::this_thread::sleep_for(1500ms);  // no pumping: nothing waits for the main thread
  player.Stop(true);
  EXPECT_EQ(states, (std::vector<TPlayState>{psPlay, psEnd, psStop}));
  EXPECT_FALSE(inMain);
}

}  // namespace
}  // namespace reelsmith::test
