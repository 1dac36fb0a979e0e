// Blending without the toolkit: the frame hook's innermost loop.
#include <algorithm>
#include <cstdint>

#include "edit/WaterMarks.h"

namespace reelsmith::edit {
namespace {

// The run of one axis that lands inside the target: how many, and where it
// starts in the source and in the target. A negative position skips that
// many source pixels.
struct TSpan {
  int count;
  int sourceStart;
  int targetStart;
};

// In 64 bits: positions come from stored records and may be anything.
TSpan Overlap(int position, int sourceSize, int targetSize) {
  const std::int64_t at = position, source = sourceSize, target = targetSize;
  if (at >= 0) {
    const std::int64_t count = source + at >= target ? target - at : source;
    return {static_cast<int>(std::max<std::int64_t>(count, 0)), 0, position};
  }
  const std::int64_t skipped = -at;
  const std::int64_t count = source - skipped >= target ? target : source - skipped;
  if (count <= 0) return {0, 0, 0};
  return {static_cast<int>(count), static_cast<int>(skipped), 0};
}

}  // namespace

void BlendPicture(const TPictureView& target, const TPictureView& source, int x, int y, int opacity,
                  platform::TBandPool* bands) {
  const TSpan rows = Overlap(y, source.height, target.height);
  const TSpan columns = Overlap(x, source.width, target.width);
  if (rows.count <= 0 || columns.count <= 0) return;
  const unsigned a = static_cast<unsigned>(std::clamp(opacity, 0, 255));
  const unsigned keep = 256 - a;
  // Each target byte from itself and one source byte: bands of rows may
  // run at once. The lambda copies what the loop reads: a byte written
  // through the row pointer could alias a captured reference, which keeps
  // the compiler from working on many bytes at a time.
  platform::RunInBands(bands, rows.count, [&, a, keep](int first, int end) {
    const int rowBytes = columns.count * 3;
    for (int r = first; r < end; ++r) {
      std::uint8_t* d = target.Row(rows.targetStart + r) + columns.targetStart * 3;
      const std::uint8_t* s = source.Row(rows.sourceStart + r) + columns.sourceStart * 3;
      for (int byte = 0; byte < rowBytes; ++byte)
        d[byte] = static_cast<std::uint8_t>((d[byte] * keep + s[byte] * a) >> 8);
    }
  });
}

bool IsWaterMarkVisible(const TWmRec& item, std::int64_t seconds) {
  return item.StartTime <= seconds && seconds <= item.EndTime;
}

}  // namespace reelsmith::edit
