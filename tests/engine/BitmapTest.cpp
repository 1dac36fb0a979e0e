// The bitmap's geometry at the edges of its range: rows padded to 4 bytes,
// sizes that cannot be laid out refused without touching the picture.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "engine/Bitmap.h"

namespace reelsmith::test {
namespace {

using engine::TBitmap;

TEST(BitmapTest, RowsArePaddedToFourBytesUpToTheWidestRowAnIntHolds) {
  const struct {
    int width, height;
    int stride;
  } cases[] = {{0, 0, 0}, {1, 1, 4}, {4, 2, 12}, {5, 3, 16}, {(INT_MAX - 3) / 3, 0, INT_MAX - 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    TBitmap bitmap;
    bitmap.SetSize(c.width, c.height);
    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.Height(), c.height);
    EXPECT_EQ(bitmap.Stride(), c.stride);
  }
}

TEST(BitmapTest, SizesThatCannotBeLaidOutAreRefusedAndChangeNothing) {
  const struct {
    int width, height;
    bool negative;  // else too wide for a row
  } cases[] = {{-1, 1, true},      {1, -1, true},      {INT_MIN, 0, true},
               {(INT_MAX - 3) / 3 + 1, 0, false}, {INT_MAX, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    bitmap.ScanLine(1)[5] = 7;
    if (c.negative)
      EXPECT_THROW(bitmap.SetSize(c.width, c.height), std::invalid_argument);
    else
      EXPECT_THROW(bitmap.SetSize(c.width, c.height), std::length_error);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Stride(), 8);
    EXPECT_EQ(bitmap.ScanLine(1)[5], 7);
  }
}

}  // namespace
}  // namespace reelsmith::test
