// The frame hook's picture routines split into bands over a pool of
// threads: the pool's bands, and every routine giving over any number of
// threads the bytes it gives in one band.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "edit/FileEditsHook.h"
#include "edit/PictureEffects.h"
#include "edit/Pictures.h"
#include "edit/WaterMarks.h"
#include "platform/BandPool.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace reelsmith::edit {
namespace {

using platform::TBandPool;
using test::OwnedPicture;

// The largest pool tried; pools of 1 to 5 threads are each compared with the no-pool result.
constexpr int kMostThreads = 5;

// Pools of 1 to kMostThreads threads, index = threads - 1.
std::vector<std::unique_ptr<TBandPool>> Pools() {
  std::vector<std::unique_ptr<TBandPool>> pools;
  for (int threads = 1; threads <= kMostThreads; ++threads) pools.push_back(std::make_unique<TBandPool>(threads));
  return pools;
}

TEST(BandPool, BandsCoverTheRowsInOrderOnceEachAtTheAlignment) {
  const test::Watchdog watchdog(std::chrono::seconds(60));
  for (const auto& pool : Pools()) {
    for (int rows : {0, 1, 2, 7, 481}) {
      for (int alignment : {1, 2}) {
        SCOPED_TRACE(std::to_string(pool->Threads()) + " threads, " + std::to_string(rows) + " rows aligned to " +
                     std::to_string(alignment));
        std::mutex lock;
        std::vector<std::pair<int, int>> seen;
        // Bands may run on several threads at once, so recording them needs the lock.
        pool->Run(rows, [&](int first, int end) {
          const std::lock_guard<std::mutex> hold(lock);
          seen.emplace_back(first, end);
        }, alignment);
        std::sort(seen.begin(), seen.end());
        // Counts whole alignment units, with at least 1; for example, 7 rows at alignment 2 give 3
        // units.
        const int units = std::max(rows / alignment, 1);
        // The expected count is no band for 0 rows and one band for a single thread. Otherwise it
        // is kBandsPerThread per thread, capped by the unit count, so 1 row always gives exactly
        // one band.
        const int expected =
            rows == 0 ? 0 : pool->Threads() == 1 ? 1 : std::min(pool->Threads() * TBandPool::kBandsPerThread, units);
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(expected));
        // After sorting, each band starts where the previous one ended and none is empty. Together
        // with the final check that the last band ends at rows, this means every row is covered
        // exactly once. Only the starts must be aligned, so 7 rows at alignment 2 may end at 7.
        int next = 0;
        for (const auto& [first, end] : seen) {
          EXPECT_EQ(first, next);
          EXPECT_LT(first, end);
          EXPECT_EQ(first % alignment, 0);
          next = end;
        }
        EXPECT_EQ(next, rows);
      }
    }
  }
}

TEST(BandPool, BandsRunAtOnceAndAFailingBandIsRethrownAfterTheOthersEnded) {
  const test::Watchdog watchdog(std::chrono::seconds(60));
  TBandPool pool(3);
  // Each band waits until three have started: bands run one after another
  // would wait in vain.
  std::mutex lock;
  std::condition_variable changed;
  int started = 0;
  bool allStarted = true;
  // Each band waits up to 10 s for three bands to have started, and allStarted turns false if any
  // wait times out. Run must also not return before every band has finished, because the lambda
  // uses locals.
  pool.Run(120, [&](int, int) {
    std::unique_lock<std::mutex> hold(lock);
    ++started;
    changed.notify_all();
    if (!changed.wait_for(hold, std::chrono::seconds(10), [&] { return started >= 3; })) allStarted = false;
  });
  EXPECT_TRUE(allStarted);

  // The first band (row 0) and a late band (row 110) take turns failing.
  for (int failing : {0, 110}) {
    SCOPED_TRACE("the band from row " + std::to_string(failing) + " fails");
    std::atomic<int> running{0};
    try {
      pool.Run(120, [&](int first, int) {
        // running counts the bands in flight. It must be back to 0 when the exception arrives,
        // which proves that Run waited for the other bands' sleeps to end before rethrowing.
        ++running;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --running;
        if (first == failing) throw std::runtime_error("band " + std::to_string(first));
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), "band " + std::to_string(failing));
    }
    EXPECT_EQ(running, 0);
  }
  // The pool still works after a failure.
  std::atomic<int> rows{0};
  // rows is atomic because bands add to it from several threads.
  pool.Run(120, [&](int first, int end) { rows += end - first; });
  EXPECT_EQ(rows, 120);
}

// A fixed pattern that differs by pixel and by channel, so a band that wrote the wrong rows would
// show.
int Noise(int x, int y, int c) { return (x * 37 + y * 101 + c * 59 + x * y) % 256; }

// A 23x600 image file, taller than any test picture, so that watermarks always reach the bottom
// rows.
std::string WriteMark(const test::TempDir& dir) {
  QImage image(23, 600, QImage::Format_RGB888);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 11 % 256, y % 256, (x + y) * 5 % 256));
  const std::string path = dir.File("mark.bmp");
  EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
  return path;
}

// A text over the picture partly above its top, and an image file partly
// left of it, both shown at second 0.
TlvFilesRecord MarkedRecord(const std::string& markFile) {
  TlvFilesRecord record;
  TWmRec text;
  text.Kind = wkText;
  text.Text = "Bands";
  text.Font = {"DejaVu Sans", 14, fsBold, 0x00FFFF};
  const TTextBox box = MeasureWaterMarkText(text.Text, text.Font);
  text.TextLeft = 2;
  // The negative offsets make the routines clip the text at the top and the image at the left.
  text.TextTop = -3;
  text.TextWidth = box.width;
  text.TextHeight = box.height;
  text.TextAlpha = 200;
  TWmRec image;
  image.Kind = wkImage;
  image.ImageFile = markFile;
  image.ImageLeft = -5;
  image.ImageTop = 0;
  image.ImageAlpha = 153;
  record.WaterMarks = {text, image};
  return record;
}

// The whole frame hook on the picture, with the pool lent as the engine
// lends it.
void HookWithLentBands(OwnedPicture& picture, const TlvFilesRecord& record, TBandPool* pool) {
  engine::TBitmap bitmap;
  bitmap.SetSize(picture.Width(), picture.Height());
  // Copies only the pixel bytes of each row into the bitmap; the picture's row padding is left
  // out.
  for (int y = 0; y < picture.Height(); ++y) std::copy_n(picture.Pixel(0, y), picture.Width() * 3, bitmap.ScanLine(y));
  component::THookInfo hook;
  hook.Bitmap = &bitmap;
  {
    // The lent pool lasts only for the ApplyFileEdits call, and the pixels are copied back after
    // it ends.
    const platform::TLentBands lent(pool);
    ApplyFileEdits(hook, record);
  }
  for (int y = 0; y < picture.Height(); ++y) std::copy_n(bitmap.ScanLine(y), picture.Width() * 3, picture.Pixel(0, y));
}

TEST(PictureBands, EveryRoutineGivesInBandsTheBytesOfOneBand) {
  const test::Watchdog watchdog(std::chrono::seconds(120));
  const test::TempDir dir;
  const std::string markFile = WriteMark(dir);
  // A bottom-up source, so blending also reads rows through a negative stride.
  OwnedPicture mark(23, 600, true);
  mark.FillWith([](int x, int y, int c) { return 255 - Noise(y, x, c); });
  const TlvFilesRecord marked = MarkedRecord(markFile);
  TlvFilesRecord edited = marked;
  edited.Brightness = 300;
  edited.Contrast = 25;
  edited.Saturation = 180;
  edited.Exposure = 40;

  const struct {
    const char* name;
    std::function<void(OwnedPicture&, TBandPool*)> apply;
  } routines[] = {
      {"adjust", [](OwnedPicture& p, TBandPool* pool) { ApplyPictureAdjust(p.View(), 300, 25, 180, pool); }},
      {"exposure up", [](OwnedPicture& p, TBandPool* pool) { ApplyExposure(p.View(), 90, pool); }},
      {"exposure down", [](OwnedPicture& p, TBandPool* pool) { ApplyExposure(p.View(), -120, pool); }},
      {"adjust and exposure",
       [](OwnedPicture& p, TBandPool* pool) { ApplyPictureAdjustAndExposure(p.View(), 128, -60, 400, 40, pool); }},
      {"blend clipped at the top",
       [&](OwnedPicture& p, TBandPool* pool) { BlendPicture(p.View(), mark.View(), 4, -2, 128, pool); }},
      {"blend clipped at the left",
       [&](OwnedPicture& p, TBandPool* pool) { BlendPicture(p.View(), mark.View(), -7, 0, 77, pool); }},
      {"watermarks", [&](OwnedPicture& p, TBandPool* pool) { DrawWaterMarks(p.View(), marked, 0, pool); }},
      {"frame hook", [&](OwnedPicture& p, TBandPool* pool) { HookWithLentBands(p, edited, pool); }},
  };
  const auto pools = Pools();
  for (const auto& routine : routines) {
    // Heights of 1, 7 and 481 give fewer rows than bands, an uneven split, and many bands.
    for (int height : {1, 7, 481}) {
      for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(std::string(routine.name) + " on " + std::to_string(height) + " rows" +
                     (bottomUp ? " stored bottom-up" : ""));
        OwnedPicture whole(37, height, bottomUp);
        whole.FillWith(Noise);
        const std::vector<std::uint8_t> before = whole.Bytes();
        // The reference run uses no pool, and every pool size must then reproduce its bytes
        // exactly.
        routine.apply(whole, nullptr);
        // Guards against a case that would pass only because the routine changed nothing.
        ASSERT_TRUE(whole.Bytes() != before) << "the case changes nothing";
        for (const auto& pool : pools) {
          OwnedPicture banded(37, height, bottomUp);
          banded.FillWith(Noise);
          routine.apply(banded, pool.get());
          ASSERT_TRUE(banded.Bytes() == whole.Bytes()) << pool->Threads() << " threads differ from one band";
        }
      }
    }
  }
}

}  // namespace
}  // namespace reelsmith::edit
