// The player called from its own OnState handler, with the handler run in
// the main thread while the event thread waits for it, and in the event
// thread itself: a playlist that opens the next file at the end of one,
// a stop at the end, and a handler that opens a file while the main
// thread waits in Stop or Open. A call that deadlocks ends the test
// program through the watchdog.
#include <algorithm>
#include <mutex>
#include <vector>

#include "player/PlayerTestSupport.h"

namespace reelsmith::test {
namespace {

using namespace std::chrono_literals;
using player::TPlayState;
using enum player::TPlayState;

class WatchedPlayerTest : public PlayerTest {
 protected:
  // A member, so that it also watches TearDown's Stop.
  Watchdog watchdog{20s};
};

// The parameter is TriggerEventInMainThread.
class PlayerHandlerTest : public WatchedPlayerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WatchedPlayerTest::SetUp();
    player.SetTriggerEventInMainThread(GetParam());
  }
};

TEST_P(PlayerHandlerTest, TheEndHandlerOpensTheNextFile) {
  const std::string first = Clip("first.mp4");
  const std::string second = Clip("second.mp4", {.seconds = 1.0, .width = 96, .height = 64});
  std::mutex lock;
  std::vector<TPlayState> states;             // guarded by lock, like the two below
  std::vector<std::int64_t> secondPositions;  // reported after the second psPlay
  bool nextOpened = false;
  player.SetOnState([&](component::TFFBaseComponent*, TPlayState state) {
    EXPECT_EQ(dispatcher.IsMainThread(), GetParam());
    bool openNext;
    {
      std::lock_guard<std::mutex> hold(lock);
      states.push_back(state);
      openNext = state == psEnd && !nextOpened;
      nextOpened = nextOpened || openNext;
    }
    if (openNext) {
      EXPECT_TRUE(player.Open(second, &display, false)) << player.LastErrMsg();
    }
  });
  player.SetOnPosition([&](component::TFFBaseComponent*, std::int64_t position) {
    std::lock_guard<std::mutex> hold(lock);
    if (std::count(states.begin(), states.end(), psPlay) == 2) secondPositions.push_back(position);
  });

  ASSERT_TRUE(player.Open(first, &display, false)) << player.LastErrMsg();
  PumpUntil([&] {
    std::lock_guard<std::mutex> hold(lock);
    return std::count(states.begin(), states.end(), psEnd) == 2 && !secondPositions.empty() &&
           secondPositions.back() >= 900000;
  });
  player.Stop(true);
  std::lock_guard<std::mutex> hold(lock);
  // The first file's psStop comes after the handler that opened the next one.
  EXPECT_EQ(states, (std::vector<TPlayState>{psPlay, psEnd, psStop, psPlay, psEnd, psStop}));
  EXPECT_EQ(player.FileName(), second);
  EXPECT_EQ(display.LastPicture().Width(), 96);
}

TEST_P(PlayerHandlerTest, TheEndHandlerStops) {
  std::mutex lock;
  std::vector<TPlayState> states;  // guarded by lock
  player.SetOnState([&](component::TFFBaseComponent*, TPlayState state) {
    {
      std::lock_guard<std::mutex> hold(lock);
      states.push_back(state);
    }
    if (state != psEnd) return;
    player.Stop(true);
    // The file is closed, although its psStop is delivered after this handler.
    EXPECT_TRUE(player.IsPaused());
  });
  ASSERT_TRUE(player.Open(Clip("clip.mp4"), &display, false)) << player.LastErrMsg();
  PumpUntil([&] {
    std::lock_guard<std::mutex> hold(lock);
    return !states.empty() && states.back() == psStop;
  });
  std::lock_guard<std::mutex> hold(lock);
  EXPECT_EQ(states, (std::vector<TPlayState>{psPlay, psEnd, psStop}));
}

// Stop and Open wait serving the main thread, so a handler may run inside
// them: when it opens another file, Stop leaves that file playing (it was
// opened after the stop), while Open stops it too before opening its own.
TEST_F(WatchedPlayerTest, AHandlerRunInsideStopOrOpenOpensAnotherFile) {
  const std::string first = Clip("first.mp4");
  const std::string second = Clip("second.mp4");
  const std::string third = Clip("third.mp4");
  for (const bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "Open" : "Stop");
    std::vector<TPlayState> states;  // the handler runs in this thread
    bool secondOpened = false;
    player.SetOnState([&](component::TFFBaseComponent*, TPlayState state) {
      states.push_back(state);
      if (state != psPlay || secondOpened) return;
      secondOpened = true;
      EXPECT_TRUE(player.Open(second, &display, false)) << player.LastErrMsg();
    });
    ASSERT_TRUE(player.Open(first, &display, false)) << player.LastErrMsg();
    // Nothing pumped before: the first psPlay waits for this thread, which
    // delivers it inside the call, before the first file's psStop.
    if (reopen)
      ASSERT_TRUE(player.Open(third, &display, false)) << player.LastErrMsg();
    else
      player.Stop(true);
    EXPECT_TRUE(secondOpened);
    EXPECT_EQ(player.FileName(), reopen ? third : second);
    EXPECT_FALSE(player.IsPaused());
    player.Stop(true);
    const std::vector<TPlayState> expected =
        reopen ? std::vector<TPlayState>{psPlay, psStop, psPlay, psStop, psPlay, psStop}
               : std::vector<TPlayState>{psPlay, psStop, psPlay, psStop};
    EXPECT_EQ(states, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Delivery, PlayerHandlerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "InTheMainThread" : "InTheEventThread";
                         });

}  // namespace
}  // namespace reelsmith::test
