/*
 * Checks watermark drawing and the frame hook on noise frames. BlendPicture is compared pixel by
 * pixel with the blend written out below. Hooked copies a noise frame into an engine bitmap, runs
 * ApplyFileEdits at a given presentation time in microseconds and copies the result back, so a
 * test can compare it with an untouched NoiseFrame. Image items read BMP files written to a
 * temporary folder. The tests cover timing, stacking order, reloading a changed file, transparent
 * text, missing files, and effects being applied before watermarks.
 */
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <stdexcept>
#include <string>

#include "edit/FileEditsHook.h"
#include "edit/Pictures.h"
#include "edit/WaterMarks.h"
#include "support/TempDir.h"

namespace reelsmith::edit {
namespace {

using test::OwnedPicture;

int Noise(int x, int y, int c) { return (x * 37 + y * 101 + c * 59 + x * y) % 256; }

// The blend of one pixel pair, written out from the definition.
int Blend(int d, int s, int a) { return static_cast<int>((static_cast<unsigned>(d) * (256 - a) + static_cast<unsigned>(s) * a) >> 8); }

TEST(BlendPicture, PlacesClipsAndWeighsBySourcePixel) {
  // The offsets include partial clipping at every edge. They also include sources that lie wholly
  // outside: x = -30 or 64, y = 48, or a huge negative x, while -29 still leaves one column.
  // Opacities of 300 and -4 lie outside 0 to 255.
  const struct {
    int x, y, opacity;
  } cases[] = {
      {0, 0, 255},  {0, 0, 128},   {0, 0, 0},     {-20, -10, 128}, {-20, -10, 255}, {50, 40, 128},
      {10, 5, 200}, {-29, 0, 255}, {-30, 0, 255}, {64, 0, 255},    {0, 48, 255},    {-1000000, 5, 255},
      {5, 3, 300},  {5, 3, -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " at " + std::to_string(c.opacity));
    OwnedPicture target(64, 48), source(30, 20, true);
    target.FillWith(Noise);
    source.FillWith([](int x, int y, int ch) { return 255 - Noise(y, x, ch); });
    OwnedPicture before = target;
    BlendPicture(target.View(), source.View(), c.x, c.y, c.opacity);
    // Opacity is clamped, so 300 blends like 255 and -4 leaves the target unchanged, since d * 256
    // >> 8 = d.
    const int a = std::clamp(c.opacity, 0, 255);
    for (int y = 0; y < target.Height(); ++y)
      for (int x = 0; x < target.Width(); ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const int sx = x - c.x, sy = y - c.y;
          const bool covered = sx >= 0 && sx < source.Width() && sy >= 0 && sy < source.Height();
          const int d = before.Pixel(x, y)[ch];
          // Pixels outside the placed source must keep their value exactly.
          const int expected = covered ? Blend(d, source.Pixel(sx, sy)[ch], a) : d;
          ASSERT_EQ(target.Pixel(x, y)[ch], expected) << x << "," << y << " channel " << ch;
        }
  }
}

// A one-colour BMP file of the given size.
std::string WriteBitmapFile(test::TempDir& dir, const std::string& name, int width, int height, QRgb color,
                            QImage::Format format = QImage::Format_RGB888) {
  QImage image(width, height, format);
  image.fill(color);
  const std::string path = dir.File(name);
  EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
  return path;
}

TWmRec ImageItem(const std::string& file, int left, int top, int alpha, int first, int last) {
  TWmRec item;
  item.Kind = wkImage;
  item.ImageFile = file;
  item.ImageLeft = left;
  item.ImageTop = top;
  item.ImageAlpha = alpha;
  item.StartTime = first;
  item.EndTime = last;
  return item;
}

TWmRec TextItem(const std::string& text, int left, int top, int first, int last) {
  TWmRec item;
  item.Kind = wkText;
  item.Text = text;
  // The item's box is measured with the same font it is drawn with, so the box matches the
  // drawing.
  item.Font = {"DejaVu Sans", 20, fsBold, 0x0000FF};
  const TTextBox box = MeasureWaterMarkText(text, item.Font);
  item.TextLeft = left;
  item.TextTop = top;
  item.TextWidth = box.width;
  item.TextHeight = box.height;
  item.TextAlpha = 255;
  item.StartTime = first;
  item.EndTime = last;
  return item;
}

OwnedPicture NoiseFrame(int width = 64, int height = 48) {
  OwnedPicture frame(width, height);
  frame.FillWith(Noise);
  return frame;
}

// Runs the frame hook on a noise frame at `pts`; the frame after it.
OwnedPicture Hooked(const TlvFilesRecord& record, std::int64_t pts, int width = 64, int height = 48) {
  engine::TBitmap bitmap;
  bitmap.SetSize(width, height);
  OwnedPicture frame = NoiseFrame(width, height);
  for (int y = 0; y < height; ++y) std::copy_n(frame.Pixel(0, y), width * 3, bitmap.ScanLine(y));
  component::THookInfo hook;
  hook.Bitmap = &bitmap;
  hook.PTS = pts;
  ApplyFileEdits(hook, record);
  // Each call must ask to keep the changed picture and must not stop the hook.
  EXPECT_TRUE(hook.Update);
  EXPECT_FALSE(hook.StopHook);
  for (int y = 0; y < height; ++y) std::copy_n(bitmap.ScanLine(y), width * 3, frame.Pixel(0, y));
  return frame;
}

TEST(WaterMarks, ShownInTheirWholeSecondsInclusive) {
  test::TempDir dir;
  TlvFilesRecord record;
  record.WaterMarks.push_back(ImageItem(WriteBitmapFile(dir, "white.bmp", 8, 8, qRgb(255, 255, 255)), 2, 2, 255, 5, 7));
  const struct {
    std::int64_t pts;
    bool shown;
  } cases[] = {{4999999, false}, {5000000, true}, {6500000, true}, {7999999, true}, {8000000, false}, {-1, false}};
  for (const auto& c : cases) {
    OwnedPicture frame = Hooked(record, c.pts);
    EXPECT_EQ(frame.Bytes() != NoiseFrame().Bytes(), c.shown) << c.pts;
  }
  // Start above the end: never.
  record.WaterMarks[0].StartTime = 8;
  EXPECT_EQ(Hooked(record, 8000000).Bytes(), NoiseFrame().Bytes());
}

TEST(WaterMarks, LaterItemsCoverEarlierOnesAnyDepthMadeBgr) {
  test::TempDir dir;
  TlvFilesRecord record;
  // Red from a 32-bit file, then blue from a 16-bit one, both made 24-bit:
  // the later one covers the earlier where they overlap.
  record.WaterMarks.push_back(
      ImageItem(WriteBitmapFile(dir, "red.bmp", 10, 10, qRgb(255, 0, 0), QImage::Format_ARGB32), 0, 0, 255, 0, 9));
  record.WaterMarks.push_back(
      ImageItem(WriteBitmapFile(dir, "blue.bmp", 10, 10, qRgb(0, 0, 255), QImage::Format_RGB16), 5, 5, 255, 0, 9));
  OwnedPicture frame = Hooked(record, 0);
  OwnedPicture noise = NoiseFrame();
  // Pixels are stored as B, G, R, so index 2 is red and index 0 is blue.
  const std::uint8_t* red = frame.Pixel(2, 2);
  EXPECT_EQ(red[2], Blend(noise.Pixel(2, 2)[2], 255, 255));  // B, G, R order
  EXPECT_EQ(red[0], Blend(noise.Pixel(2, 2)[0], 0, 255));
  const std::uint8_t* overlap = frame.Pixel(7, 7);
  // The overlap is blended with red first and then with blue, so the later item lies on top.
  EXPECT_EQ(overlap[0], Blend(Blend(noise.Pixel(7, 7)[0], 0, 255), 255, 255));
  EXPECT_EQ(overlap[2], Blend(Blend(noise.Pixel(7, 7)[2], 255, 255), 0, 255));
}

// Image files are not read for every frame, but a file changed on disk
// is read again.
TEST(WaterMarks, AnImageFileChangedOnDiskIsReadAgain) {
  test::TempDir dir;
  TlvFilesRecord record;
  const std::string file = WriteBitmapFile(dir, "mark.bmp", 4, 4, qRgb(255, 255, 255));
  record.WaterMarks.push_back(ImageItem(file, 0, 0, 255, 0, 9));
  OwnedPicture noise = NoiseFrame();
  for (int frame = 0; frame < 2; ++frame)
    EXPECT_EQ(Hooked(record, frame * 100000).Pixel(1, 1)[0], Blend(noise.Pixel(1, 1)[0], 255, 255)) << frame;
  // Black now, and larger.
  WriteBitmapFile(dir, "mark.bmp", 6, 6, qRgb(0, 0, 0));
  OwnedPicture changed = Hooked(record, 200000);
  EXPECT_EQ(changed.Pixel(1, 1)[0], Blend(noise.Pixel(1, 1)[0], 0, 255));
  EXPECT_EQ(changed.Pixel(5, 5)[0], Blend(noise.Pixel(5, 5)[0], 0, 255));
}

TEST(WaterMarks, TransparentTextChangesOnlyGlyphPixels) {
  TlvFilesRecord record;
  record.WaterMarks.push_back(TextItem("Reelsmith", -6, 20, 0, 0));
  const TWmRec& item = record.WaterMarks[0];
  ASSERT_GT(item.TextWidth, 40);
  ASSERT_GT(item.TextHeight, 10);

  // The glyphs: what the same text changes in a white box.
  TlvFilesRecord filled = record;
  filled.WaterMarks[0].BackFilled = true;
  filled.WaterMarks[0].BackColor = 0xFFFFFF;
  const int width = 120, height = 64;
  OwnedPicture glyphs = Hooked(filled, 0, width, height);

  OwnedPicture frame = Hooked(record, 0, width, height);
  OwnedPicture noise = NoiseFrame(width, height);
  int changed = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inBox = x >= item.TextLeft && x < item.TextLeft + item.TextWidth && y >= item.TextTop &&
                         y < item.TextTop + item.TextHeight;
      const std::uint8_t* g = glyphs.Pixel(x, y);
      const bool glyph = inBox && !(g[0] == Blend(noise.Pixel(x, y)[0], 255, 255) &&
                                    g[1] == Blend(noise.Pixel(x, y)[1], 255, 255) &&
                                    g[2] == Blend(noise.Pixel(x, y)[2], 255, 255));
      const bool same = std::equal(frame.Pixel(x, y), frame.Pixel(x, y) + 3, noise.Pixel(x, y));
      if (!same) ++changed;
      if (!glyph) {
        ASSERT_TRUE(same) << x << "," << y;
      }
    }
  // Requires some pixels to change, so a text that draws nothing cannot pass.
  EXPECT_GT(changed, 50);
}

TEST(WaterMarks, MissingImageRaisesAndSkipsNothingElse) {
  TlvFilesRecord record;
  record.WaterMarks.push_back(ImageItem("/nonexistent/mark.bmp", 0, 0, 255, 0, 10));
  engine::TBitmap bitmap;
  bitmap.SetSize(16, 16);
  component::THookInfo hook;
  hook.Bitmap = &bitmap;
  // A missing file within the item's seconds makes ApplyFileEdits throw std::runtime_error.
  EXPECT_THROW(ApplyFileEdits(hook, record), std::runtime_error);
  // Out of its seconds the item is not even loaded; empty items are skipped.
  hook.PTS = 11000000;
  EXPECT_NO_THROW(ApplyFileEdits(hook, record));
  // An image item with no file name and a text item with no text are skipped without error.
  record.WaterMarks = {ImageItem("", 0, 0, 255, 0, 10), TextItem("", 0, 0, 0, 10)};
  hook.PTS = 0;
  EXPECT_NO_THROW(ApplyFileEdits(hook, record));
}

TEST(FileEdits, EffectsComeBeforeWaterMarksAndDefaultsChangeNothing) {
  test::TempDir dir;
  TlvFilesRecord record;
  // A record left at its defaults must return the frame byte for byte.
  EXPECT_EQ(Hooked(record, 0).Bytes(), NoiseFrame().Bytes());

  // A white mark stays white although the picture is darkened to black.
  record.Brightness = 0;
  record.Exposure = -255;
  record.WaterMarks.push_back(ImageItem(WriteBitmapFile(dir, "white.bmp", 4, 4, qRgb(255, 255, 255)), 0, 0, 255, 0, 0));
  OwnedPicture frame = Hooked(record, 0);
  // Effects come first. The picture under the mark is 0, and the white mark over it gives Blend(0,
  // 255, 255) = 254 without being darkened itself.
  EXPECT_EQ(frame.Pixel(1, 1)[0], Blend(0, 255, 255));
  // (10, 10) lies outside the 4x4 mark, showing that brightness 0 with exposure -255 turns the
  // noise to 0.
  EXPECT_EQ(frame.Pixel(10, 10)[0], 0);
}

}  // namespace
}  // namespace reelsmith::edit
