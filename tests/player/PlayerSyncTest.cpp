// How sound and pictures start together: at the opening of a file, when
// the first picture is slow to come, and when the sound begins later than
// the pictures; and how they stay together when the whole process stalls.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "player/PlayerTestSupport.h"
#include "support/ShiftedAudio.h"

namespace reelsmith::test {
namespace {

using namespace std::chrono_literals;
using enum player::TPlayState;

// The decoder taking half a second over the first picture (the hook stands
// in for it) must not make the first pictures late: each is shown, in order.
TEST_F(PlayerTest, ASlowFirstPictureDropsNoPicture) {
  const std::string clip = Clip("five.mp4", {.seconds = 2.0, .width = 160, .height = 120, .frameRateNum = 5});
  const auto calls = std::make_shared<std::atomic<int>>(0);
  player.SetHook(true);
  player.SetOnHook([calls](component::TFFBaseComponent*, engine::TBitmap*, std::int64_t) {
    if ((*calls)++ == 0) std::this_thread::sleep_for(500ms);
  });
  ASSERT_TRUE(player.Open(clip, &display, false)) << player.LastErrMsg();
  PumpUntil([&] { return display.Shown() >= 5; });
  std::vector<int> shown = display.ShownFrameIndices();
  shown.resize(5);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Sound that starts 0.6 s after the pictures waits for its time instead of
// starting with the first picture; the pictures meanwhile keep their pace.
TEST_F(PlayerTest, SoundStartingAfterThePicturesIsHeardAtItsTime) {
  const std::string clip = Clip("clip.mp4", {.seconds = 2.0, .width = 160, .height = 120});
  const std::string late = dir.File("late.mkv");
  ASSERT_NO_FATAL_FAILURE(ShiftAudio(clip, late, [](std::int64_t, int) { return 600000; }));
  ASSERT_TRUE(player.Open(late, &display, false)) << player.LastErrMsg();
  PumpUntil([&] { return Reported(psEnd); });
  EXPECT_LT(player.Statistics().LargestAudioVideoDifference, 0.2);
}

// The whole process stopped for 400 ms (as a loaded or virtual machine
// does now and then): the sound stood still with the pictures, so no
// picture is late for it and none is dropped to catch up. Judged by the
// wall clock alone, every picture of the 400 ms would count as late: 8 to
// 10 of them are dropped then.
TEST_F(PlayerTest, AStallOfTheWholeProcessDropsNoPicturesToCatchUp) {
  const std::string clip = Clip("clip.mp4", {.seconds = 2.0, .width = 160, .height = 120});
  ASSERT_TRUE(player.Open(clip, &display, false)) << player.LastErrMsg();
  PumpUntil([&] { return display.Shown() >= 10; });
  const pid_t self = getpid();
  const pid_t stopper = fork();
  ASSERT_GE(stopper, 0);
  if (stopper == 0) {
    kill(self, SIGSTOP);
    const timespec stall{0, 400000000};
    nanosleep(&stall, nullptr);
    kill(self, SIGCONT);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(stopper, &status, 0), stopper);
  PumpUntil([&] { return Reported(psEnd); });
  // A busy machine may keep the play thread alone from a core for longer
  // than a picture lasts (40 ms) while the sound goes on; the picture it
  // then finds behind the sound is rightly dropped. Beside two processes
  // spinning on both cores that cost 0 or 1 picture a run.
  EXPECT_LE(player.Statistics().PicturesDropped, 2);
}

// A seek back to the start during playback goes on at once. Two faults
// stopped the pictures there for about as long as had been played: the
// first picture, at time 0, was taken for one without a time and given the
// time predicted before the seek, so the pictures after it waited for the
// sound to reach that time and were dropped once it had; and the rest of
// the sound decoded before the seek was taken for the first sound after
// it, so the sound waited for a picture of that time and then jumped back.
TEST_F(PlayerTest, ASeekBackToTheStartGoesOnWithoutAStop) {
  const std::string clip = Clip("four.mp4", {.seconds = 4.0, .width = 160, .height = 120});
  ASSERT_TRUE(player.Open(clip, &display, false)) << player.LastErrMsg();
  PumpUntil([&] { return display.Shown() >= 50; });
  const std::size_t beforeSeek = static_cast<std::size_t>(display.Shown());
  const auto seekTime = std::chrono::steady_clock::now();
  player.Seek(player::kSeekBackward, true, 0);
  PumpUntil([&] { return Reported(psEnd); });
  // The 4 s from the start again, not 4 s plus the 2 s played before.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - seekTime).count(), 5.0);
  const std::vector<int> shown = display.ShownFrameIndices();
  std::size_t start = shown.size();
  for (std::size_t i = beforeSeek; i < shown.size(); ++i)
    if (shown[i] == 0) start = i;
  ASSERT_LT(start, shown.size()) << "the first picture was not shown again";
  const int skipped = shown.back() - (static_cast<int>(shown.size() - start) - 1);
  EXPECT_LE(skipped, 2) << "pictures left out after the seek";
}

}  // namespace
}  // namespace reelsmith::test
