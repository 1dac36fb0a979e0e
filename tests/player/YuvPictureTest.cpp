// The panel's picture: pixels shared with a decoded frame, and drawing on
// a copy that must leave the frame alone.
#include <utility>

#include "component/FFmpegPtr.h"
#include "player/PlayerTestSupport.h"

namespace reelsmith::test {
namespace {

using YuvPictureTest = PlayerTest;  // for the loaded libraries

std::uint8_t Pattern(int plane, int x, int y) { return static_cast<std::uint8_t>(plane * 70 + x * 3 + y * 5); }

// A 66 x 34 frame (rows padded by the library) with a pattern in every plane.
component::FramePtr PatternFrame() {
  component::FramePtr frame(ff::avutil.av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = 66;
  frame->height = 34;
  EXPECT_GE(ff::avutil.av_frame_get_buffer(frame.get(), 64), 0);
  for (int plane = 0; plane < 3; ++plane)
    for (int y = 0; y < (plane ? 17 : 34); ++y)
      for (int x = 0; x < (plane ? 33 : 66); ++x) frame->data[plane][y * frame->linesize[plane] + x] = Pattern(plane, x, y);
  return frame;
}

void ExpectPattern(const player::TYuvPicture& picture) {
  for (int plane = 0; plane < 3; ++plane)
    for (int y = 0; y < (plane ? 17 : 34); ++y)
      for (int x = 0; x < (plane ? 33 : 66); ++x)
        ASSERT_EQ(picture.Plane(plane)[y * picture.Linesize(plane) + x], Pattern(plane, x, y))
            << "plane " << plane << " at " << x << "," << y;
}

TEST_F(YuvPictureTest, SharedPixelsAreReadInPlaceAndCopiedBeforeDrawing) {
  const component::FramePtr frame = PatternFrame();
  player::TYuvPicture picture;
  ASSERT_TRUE(picture.Share(*frame));
  EXPECT_EQ(picture.Width(), 66);
  EXPECT_EQ(picture.Height(), 34);
  const player::TYuvPicture& shared = picture;
  EXPECT_EQ(shared.Plane(0), frame->data[0]);
  EXPECT_EQ(shared.Linesize(0), frame->linesize[0]);

  player::TYuvPicture copy = picture;
  EXPECT_EQ(std::as_const(copy).Plane(1), frame->data[1]);
  copy.MakeWritable();
  EXPECT_NE(std::as_const(copy).Plane(0), frame->data[0]);
  EXPECT_EQ(copy.Linesize(0), 66);
  EXPECT_EQ(copy.Linesize(2), 33);
  ASSERT_NO_FATAL_FAILURE(ExpectPattern(copy));
  copy.Plane(0)[0] = 1;
  copy.Plane(2)[copy.Linesize(2) * 16 + 32] = 2;
  ASSERT_NO_FATAL_FAILURE(ExpectPattern(picture));

  // An odd-sized frame is shown rounded down to even.
  frame->width = 65;
  frame->height = 33;
  ASSERT_TRUE(picture.Share(*frame));
  EXPECT_EQ(picture.Width(), 64);
  EXPECT_EQ(picture.Height(), 32);
}

}  // namespace
}  // namespace reelsmith::test
