#include "edit/PictureEffects.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace reelsmith::edit {
namespace {

// The tables are built in extended precision; halves round to the even
// neighbour (the default rounding mode), as the stored values were tuned with.
using TExtended = long double;

std::int64_t RoundHalfEven(TExtended value) { return static_cast<std::int64_t>(std::nearbyintl(value)); }

std::uint8_t ClampByte(std::int64_t value) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255)); }

// The contrast curve pivots on 170, not the middle grey: the users' saved
// values look as they did when they chose them.
constexpr TExtended kContrastPivot = 170;
// π/200 for raising contrast; the lowering branch has always used the
// rounded constant.
constexpr TExtended kRaiseStep = 0.015707963267948967L;
constexpr TExtended kLowerStep = 0.015708L;

// Far beyond any exposure lift that still changes a byte after the shift by 8.
constexpr TExtended kLiftLimit = TExtended(1) * (1LL << 40);

using TByteTable = std::array<std::uint8_t, 256>;

// The byte each byte becomes under an exposure.
TByteTable ExposureTable(float exposure) {
  TByteTable table;
  const TExtended x = exposure;
  for (int i = 0; i < 256; ++i) {
    // Bounded so that an exposure far outside its range still gives a
    // saturated table rather than an overflow.
    const TExtended curve =
        std::clamp<TExtended>(256 * (1 - std::exp((i / TExtended(-128)) * (x / 128))), -kLiftLimit, 256);
    const std::int64_t lift = RoundHalfEven(curve);
    // The lift has the sign of the exposure, so the shifted products are
    // never negative.
    const std::int64_t value =
        x >= 0 ? i + static_cast<std::int64_t>(static_cast<std::uint64_t>(lift * (255 - i)) >> 8)
               : i - static_cast<std::int64_t>(static_cast<std::uint64_t>(-lift * (255 - i)) >> 8);
    table[i] = ClampByte(value);
  }
  return table;
}

// Brightness and contrast: the byte a saturated channel value becomes.
TByteTable LevelTable(std::int32_t brightness, std::int32_t contrast) {
  // At 100 the cosine would reach zero.
  if (contrast == 100) contrast = 99;
  const TExtended factor = contrast > 0 ? 1 / std::cos(static_cast<TExtended>(contrast) * kRaiseStep)
                                        : std::cos(static_cast<TExtended>(contrast) * kLowerStep) * 1.0L;
  TByteTable contrastTable;
  for (int i = 0; i < 256; ++i)
    contrastTable[i] = ClampByte(RoundHalfEven((i - kContrastPivot) * factor + kContrastPivot));
  // Brightness scales by b/256 before contrast applies.
  TByteTable levelTable;
  for (int j = 0; j < 256; ++j) {
    const std::int64_t scaled = (256 - std::int64_t{brightness} + std::int64_t{brightness} * j) / 256;
    levelTable[j] = contrastTable[ClampByte(scaled)];
  }
  return levelTable;
}

// The whole adjustment of one channel x of a pixel whose channel mean is m,
// as a table indexed [m][x]: saturation blends x toward m (x′ = m − S(m) +
// S(x), S the saturation scale, clamped), then `level` maps x′. Per pixel
// that leaves one lookup per channel. 64 KiB, built per call.
struct TAdjustTable {
  std::array<std::uint8_t, 256 * 256> byMeanAndValue;
};

void BuildAdjustTable(std::int32_t saturation, const TByteTable& level, TAdjustTable& table) {
  std::array<std::uint16_t, 256> scale;
  for (std::uint32_t v = 0; v < 256; ++v)
    scale[v] = static_cast<std::uint16_t>((static_cast<std::uint32_t>(saturation) * (v + 1)) >> 8);
  for (int mean = 0; mean < 256; ++mean) {
    const std::int32_t offset = mean - scale[mean];
    std::uint8_t* row = table.byMeanAndValue.data() + mean * 256;
    for (int x = 0; x < 256; ++x) row[x] = level[ClampByte(offset + scale[x])];
  }
}

// σ div 3 for channel sums up to 765, by multiplication.
constexpr std::uint32_t ThirdOf(std::uint32_t sum) { return (sum * 683) >> 11; }

// Both passes change each pixel from its own bytes alone, so bands of rows
// may run at once and give the pixels one band would.
void AdjustPass(const TPictureView& picture, const TAdjustTable& table, platform::TBandPool* bands) {
  const std::uint8_t* adjusted = table.byMeanAndValue.data();
  // The lambda copies what the loop reads (see BlendPicture).
  platform::RunInBands(bands, picture.height, [picture, adjusted](int first, int end) {
    for (int y = first; y < end; ++y) {
      std::uint8_t* pixel = picture.Row(y);
      for (int x = 0; x < picture.width; ++x, pixel += 3) {
        const std::uint32_t b = pixel[0], g = pixel[1], r = pixel[2];
        const std::uint8_t* forMean = adjusted + ThirdOf(b + g + r) * 256;
        pixel[0] = forMean[b];
        pixel[1] = forMean[g];
        pixel[2] = forMean[r];
      }
    }
  });
}

void BytePass(const TPictureView& picture, const TByteTable& table, platform::TBandPool* bands) {
  const std::uint8_t* map = table.data();
  platform::RunInBands(bands, picture.height, [picture, map](int first, int end) {
    for (int y = first; y < end; ++y) {
      std::uint8_t* pixel = picture.Row(y);
      for (int x = 0; x < picture.width; ++x, pixel += 3) {
        const std::uint8_t b = map[pixel[0]], g = map[pixel[1]], r = map[pixel[2]];
        pixel[0] = b;
        pixel[1] = g;
        pixel[2] = r;
      }
    }
  });
}

}  // namespace

void ApplyPictureAdjust(const TPictureView& picture, std::int32_t brightness, std::int32_t contrast,
                        std::int32_t saturation, platform::TBandPool* bands) {
  TAdjustTable table;
  BuildAdjustTable(saturation, LevelTable(brightness, contrast), table);
  AdjustPass(picture, table, bands);
}

void ApplyExposure(const TPictureView& picture, float exposure, platform::TBandPool* bands) {
  BytePass(picture, ExposureTable(exposure), bands);
}

void ApplyPictureAdjustAndExposure(const TPictureView& picture, std::int32_t brightness, std::int32_t contrast,
                                   std::int32_t saturation, float exposure, platform::TBandPool* bands) {
  // The exposure maps each byte the adjustment stores: folded into the
  // level table, both take one pass.
  const TByteTable level = LevelTable(brightness, contrast);
  const TByteTable exposed = ExposureTable(exposure);
  TByteTable combined;
  for (int i = 0; i < 256; ++i) combined[i] = exposed[level[i]];
  TAdjustTable table;
  BuildAdjustTable(saturation, combined, table);
  AdjustPass(picture, table, bands);
}

}  // namespace reelsmith::edit
