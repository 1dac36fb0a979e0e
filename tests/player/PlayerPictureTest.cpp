// What reaches the panel and the snapshot: layout, the hook's drawing, the
// waveform of files without pictures.
#include <atomic>
#include <memory>
#include <stdexcept>

#include "player/PlayerTestSupport.h"

namespace reelsmith::test {
namespace {

using namespace std::chrono_literals;
using enum player::TPlayState;

// The share of luma samples inside the rectangle that are nearly white.
double WhiteShare(const player::TYuvPicture& picture, int left, int top, int right, int bottom) {
  int white = 0, all = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x, ++all)
      if (picture.Plane(0)[y * picture.Linesize(0) + x] > 200) ++white;
  return all ? static_cast<double>(white) / all : 0.0;
}

// The hook paints a white block into every picture, over the moving
// pattern; the panel and the snapshot both carry it.
TEST_F(PlayerTest, HookDrawingReachesThePanelAndTheSnapshot) {
  // The video thread may hook one more decoded picture after the test body
  // has ended and before TearDown stops the player: the handler keeps its
  // counter alive itself and uses only the fixture otherwise.
  const auto calls = std::make_shared<std::atomic<int>>(0);
  player.SetHook(true);
  player.SetOnHook([this, calls](component::TFFBaseComponent* sender, engine::TBitmap* bitmap, std::int64_t) {
    EXPECT_EQ(sender, &player);
    EXPECT_FALSE(dispatcher.IsMainThread());
    for (int y = 40; y < 80; ++y)
      for (int x = 60; x < 100; ++x) {
        std::uint8_t* pixel = bitmap->ScanLine(y) + 3 * x;
        pixel[0] = pixel[1] = pixel[2] = 255;
      }
    ++*calls;
  });
  ASSERT_TRUE(player.Open(Clip("clip.mp4"), &display, true));
  PumpUntil([&] { return Reported(psPause); });
  PumpFor(200ms);
  EXPECT_EQ(*calls, 2);
  const player::TYuvPicture shown = display.LastPicture();
  EXPECT_GT(WhiteShare(shown, 62, 42, 98, 78), 0.99);
  std::int64_t pts = -1;
  const engine::TBitmap& frame = player.CurrentFrame(pts);
  ASSERT_EQ(frame.Width(), 160);
  ASSERT_EQ(frame.Height(), 120);
  EXPECT_EQ(pts, 40000);
  for (int y : {42, 60, 77})
    for (int x : {62, 80, 97}) EXPECT_GT(frame.ScanLine(y)[3 * x + 1], 230) << x << "," << y;
}

// Each shown picture carries its own time, also when the pictures are
// decoded in another order than they are shown.
TEST_F(PlayerTest, ShownPicturesCarryTheirOwnTimes) {
  const struct {
    const char* name;
    const char* encoder;
  } cases[] = {{"reordered.mp4", "libx264"}, {"inorder.mkv", "mpeg4"}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    ClipShape shape = ShortClip();
    shape.videoCodec = each.encoder;
    shape.audioCodec = "";
    ASSERT_TRUE(player.Open(Clip(each.name, shape), &display, true));
    PumpUntil([&] { return Reported(psPause); });
    PumpFor(200ms);
    for (int step = 0; step < 4; ++step) {
      const int shown = display.Shown();
      player.Step();
      PumpUntil([&] { return display.Shown() > shown; });
      PumpFor(100ms);
      std::int64_t pts = -1;
      player.CurrentFrame(pts);
      EXPECT_EQ(pts, display.LastFrameIndex() * 40000) << step;
    }
    player.Stop(true);
    ClearRecords();
  }
}

TEST_F(PlayerTest, ThrowingHookIsLoggedAndPlaybackGoesOn) {
  player.SetHook(true);
  player.SetOnHook([&](component::TFFBaseComponent*, engine::TBitmap* bitmap, std::int64_t) {
    for (int x = 0; x < bitmap->Width(); ++x) bitmap->ScanLine(60)[3 * x] = 255;
    throw std::runtime_error("drawing failed");
  });
  ASSERT_TRUE(player.Open(Clip("clip.mp4"), &display, false));
  PumpUntil([&] { return Reported(psEnd); });
  PumpFor(100ms);
  EXPECT_GE(display.Shown(), 20);
  // The pictures are shown as decoded, and in order up to the last.
  EXPECT_EQ(display.LastFrameIndex(), 24);
  const std::vector<std::string> errors = Errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), "Error occurs OnHook: drawing failed");
}

TEST_F(PlayerTest, SoundOnlyFileHasNoPictureButAWaveform) {
  ASSERT_TRUE(player.Open(Clip("sound.m4a", SoundOnlyClip()), &display, false));
  PumpUntil([&] { return display.Shown() > 5; });
  std::int64_t pts = 0;
  const engine::TBitmap& frame = player.CurrentFrame(pts);
  EXPECT_EQ(frame.Width(), 0);
  EXPECT_EQ(frame.Height(), 0);
  EXPECT_EQ(pts, -1);
  // The whole area, two bands with a line between them and a sine drawn in each.
  EXPECT_EQ(display.LastRect(), (player::TDisplayRect{0, 0, 320, 240}));
  const player::TYuvPicture waveform = display.LastPicture();
  EXPECT_EQ(WhiteShare(waveform, 0, 120, 320, 121), 1.0);
  EXPECT_GT(WhiteShare(waveform, 0, 0, 320, 120), 0.02);
  EXPECT_LT(WhiteShare(waveform, 0, 0, 320, 120), 0.3);
}

// Sample aspect 2:1 makes the 160x120 picture 8:3; the aspect property
// overrides it or, below 0, fills the area.
TEST_F(PlayerTest, PictureIsLaidOutByTheAspectRules) {
  ClipShape wide = ShortClip();
  wide.sampleAspectNum = 2;
  const std::string clip = Clip("wide.mp4", wide);
  const struct {
    float aspect;
    player::TDisplayRect rect;
  } cases[] = {
      {0.0f, {0, 60, 320, 120}},  // 8:3 is wider than the 4:3 area
      {1.0f, {40, 0, 240, 240}},
      {-1.0f, {0, 0, 320, 240}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.aspect);
    player.SetAspectRatio(each.aspect);
    player.SetScreenWidth(0);
    player.SetScreenHeight(0);
    ASSERT_TRUE(player.Open(clip, &display, true));
    PumpUntil([&] { return Reported(psPause); });
    PumpFor(100ms);
    EXPECT_EQ(display.LastRect(), each.rect);
    player.Stop(true);
    ClearRecords();
  }
  // Changing the ratio of an open file lays the shown picture out again.
  ASSERT_TRUE(player.Open(clip, &display, true));
  PumpUntil([&] { return Reported(psPause); });
  player.SetAspectRatio(1.0f);
  PumpUntil([&] { return display.LastRect() == player::TDisplayRect{40, 0, 240, 240}; });
}

}  // namespace
}  // namespace reelsmith::test
