/*
 * Checks the per-pixel effects on small OwnedPicture pictures. ApplyPictureAdjust covers
 * brightness, contrast and saturation, ApplyExposure bends the values up or down, and
 * ApplyPictureAdjustAndExposure must equal the two applied in turn. Curve cases feed one grey
 * value and read one channel, so each case pins one point of a curve. Bottom-up storage is
 * compared with top-down throughout, to show that results go by rows and not by memory order.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "edit/PictureEffects.h"
#include "edit/Pictures.h"

namespace reelsmith::edit {
namespace {

using test::OwnedPicture;

// 256 pixels holding every byte value in each channel, in three different
// orders so that the channel sums vary.
OwnedPicture EveryValue(bool bottomUp = false) {
  OwnedPicture picture(16, 16, bottomUp);
  picture.FillWith([](int x, int y, int c) {
    const int v = y * 16 + x;
    // Channel 0 rises, channel 1 falls, and channel 2 steps by 7 modulo 256; because 7 is odd,
    // channel 2 still takes all 256 values.
    return c == 0 ? v : c == 1 ? 255 - v : (v * 7) % 256;
  });
  return picture;
}

std::vector<std::uint8_t> Adjusted(int brightness, int contrast, int saturation, bool bottomUp = false) {
  OwnedPicture picture = EveryValue(bottomUp);
  ApplyPictureAdjust(picture.View(), brightness, contrast, saturation);
  return picture.Bytes();
}

TEST(PictureAdjust, IdentityAndEquivalentValues) {
  // 256 is the neutral value for brightness and saturation, and 0 is neutral for contrast.
  EXPECT_EQ(Adjusted(256, 0, 256), EveryValue().Bytes());
  // The stored default is not quite the identity.
  EXPECT_NE(Adjusted(255, 0, 255), EveryValue().Bytes());
  // At 100 the curve would divide by a zero cosine: 99 is used.
  EXPECT_EQ(Adjusted(256, 100, 256), Adjusted(256, 99, 256));
  for (const auto& [b, c, s] : {std::array{300, 40, 128}, std::array{128, -60, 400}, std::array{512, 99, 0}}) {
    SCOPED_TRACE(std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(s));
    EXPECT_EQ(Adjusted(b, c, s, true), Adjusted(b, c, s, false));  // bottom-up rows: the same pictures
  }
}

TEST(PictureAdjust, SaturationZeroMakesGreyOfTheChannelMean) {
  OwnedPicture picture = EveryValue();
  const std::vector<std::uint8_t> before = picture.Bytes();
  ApplyPictureAdjust(picture.View(), 256, 0, 0);
  const std::vector<std::uint8_t> after = picture.Bytes();
  for (std::size_t p = 0; p < after.size(); p += 3) {
    // The expected grey is the truncated mean, so (0, 255, 0) gives 85.
    const int mean = (before[p] + before[p + 1] + before[p + 2]) / 3;
    ASSERT_EQ(after[p], mean) << p / 3;
    ASSERT_EQ(after[p + 1], mean);
    ASSERT_EQ(after[p + 2], mean);
  }
}

TEST(PictureAdjust, ContrastCurveAndBrightness) {
  // One grey value through brightness 256 and the contrast curve (pivot
  // 170, π/200 when raising, 0.015708 when lowering).
  const struct {
    int brightness, contrast, in, out;
  } cases[] = {
      {256, 50, 200, 212}, {256, 50, 0, 0},      {256, -50, 0, 50},  {256, -50, 255, 230},
      {256, 30, 100, 91},  {256, -100, 128, 170}, {256, 99, 169, 106}, {256, 99, 171, 234},
      // Brightness scales by b/256 before the curve: 0 maps all to entry 1.
      {0, 0, 200, 1},      {0, -50, 0, 50},       {0, -50, 255, 50},   {128, 0, 200, 100},
      {512, 0, 100, 199},  {512, 0, 200, 255},
  };
  for (const auto& c : cases) {
    OwnedPicture picture(1, 1);
    // All three channels get the same value, so saturation 256 leaves the grey as it is and
    // channel 1 shows the curve alone. For example, {128, 0, 200} gives 200 * 128 / 256 = 100,
    // while {512, 0, 200} gives 400, which is clamped to 255.
    picture.FillWith([&](int, int, int) { return c.in; });
    ApplyPictureAdjust(picture.View(), c.brightness, c.contrast, 256);
    EXPECT_EQ(picture.Pixel(0, 0)[1], c.out) << c.brightness << "," << c.contrast << " on " << c.in;
  }
}

TEST(Exposure, CurveValues) {
  const struct {
    int exposure, in, out;
  } cases[] = {
      {0, 77, 77},      {128, 128, 208}, {512, 64, 228}, {512, 1, 8},     {512, 254, 255},
      {64, 10, 19},     {-64, 100, 27},  {-128, 128, 0}, {-128, 250, 220}, {-255, 254, 203},
  };
  for (const auto& c : cases) {
    OwnedPicture picture(1, 1);
    picture.FillWith([&](int, int, int) { return c.in; });
    ApplyExposure(picture.View(), static_cast<float>(c.exposure));
    EXPECT_EQ(picture.Pixel(0, 0)[2], c.out) << c.exposure << " on " << c.in;
  }
}

TEST(Exposure, EndsAndDirection) {
  OwnedPicture ramp(256, 1);
  ramp.FillWith([](int x, int, int) { return x; });
  // At +512 the ends 0 and 255 stay fixed while every value between them rises; at -255, 255 stays
  // fixed while the values between fall.
  ApplyExposure(ramp.View(), 512);
  EXPECT_EQ(ramp.Pixel(0, 0)[0], 0);
  EXPECT_EQ(ramp.Pixel(255, 0)[0], 255);
  for (int i = 1; i < 255; ++i) EXPECT_GT(ramp.Pixel(i, 0)[0], i) << i;

  ramp.FillWith([](int x, int, int) { return x; });
  ApplyExposure(ramp.View(), -255);
  EXPECT_EQ(ramp.Pixel(255, 0)[1], 255);
  for (int i = 1; i < 255; ++i) EXPECT_LT(ramp.Pixel(i, 0)[1], i) << i;

  // Bottom-up rows, and exposures far outside the range saturate.
  for (const float exposure : {300.0f, -200.0f, 1e9f, -1e9f}) {
    OwnedPicture top = EveryValue(false), bottom = EveryValue(true);
    ApplyExposure(top.View(), exposure);
    ApplyExposure(bottom.View(), exposure);
    EXPECT_EQ(top.Bytes(), bottom.Bytes()) << exposure;
  }
}

TEST(PictureValues, OnePassEqualsAdjustThenExposure) {
  for (const auto& [b, c, s, e] : {std::array{300, 25, 180, 40}, std::array{0, -100, 0, -255},
                                   std::array{512, 100, 512, 512}, std::array{200, -30, 600, -20}}) {
    SCOPED_TRACE(std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(s) + "," + std::to_string(e));
    // The one-pass picture is stored bottom-up, so this check also covers storage order.
    OwnedPicture twoPasses = EveryValue(), onePass = EveryValue(true);
    ApplyPictureAdjust(twoPasses.View(), b, c, s);
    ApplyExposure(twoPasses.View(), static_cast<float>(e));
    ApplyPictureAdjustAndExposure(onePass.View(), b, c, s, static_cast<float>(e));
    EXPECT_EQ(onePass.Bytes(), twoPasses.Bytes());
  }
}

}  // namespace
}  // namespace reelsmith::edit
