#include "PictureEffects.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace reelsmith::edit {
namespace {

// The tables are built in extended precision; halves round to the even
// neighbour (the default rounding mode), as the stored values were tuned with.
using TExtended = long double;

std::int64_t RoundHalfEven(TExtended value) { return static_cast<std::int64_t>(std::nearbyintl(value)); }

// Far beyond any lift that still changes a byte after the shift by 8.
constexpr TExtended kLiftLimit = TExtended(1) * (1LL << 40);

std::uint8_t ClampByte(std::int64_t value) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255)); }

// The contrast curve pivots on 170, not the middle grey: the users' saved
// values look as they did when they chose them.
constexpr TExtended kContrastPivot = 170;
// π/200 for raising contrast; the lowering branch has always used the
// rounded constant.
constexpr TExtended kRaiseStep = 0.015707963267948967L;
constexpr TExtended kLowerStep = 0.015708L;

template <typename PixelOp>
void ForEachPixel(const TPictureView& picture, PixelOp op) {
  std::uint8_t* row = picture.row0;
  for (int y = 0; y < picture.height; ++y, row += picture.rowDistance) {
    std::uint8_t* pixel = row;
    for (int x = 0; x < picture.width; ++x, pixel += 3) op(pixel);
  }
}

}  // namespace

void ApplyPictureAdjust(const TPictureView& picture, std::int32_t brightness, std::int32_t contrast,
                        std::int32_t saturation) {
  // At 100 the cosine would reach zero.
  if (contrast == 100) contrast = 99;
  const TExtended factor = contrast > 0 ? 1 / std::cos(static_cast<TExtended>(contrast) * kRaiseStep)
                                        : std::cos(static_cast<TExtended>(contrast) * kLowerStep) * 1.0L;

  std::array<std::uint8_t, 256> contrastTable;
  for (int i = 0; i < 256; ++i)
    contrastTable[i] = ClampByte(RoundHalfEven((i - kContrastPivot) * factor + kContrastPivot));

  // Brightness scales by b/256 before contrast applies.
  std::array<std::uint8_t, 256> levelTable;
  for (int j = 0; j < 256; ++j) {
    const std::int64_t scaled = (256 - std::int64_t{brightness} + std::int64_t{brightness} * j) / 256;
    levelTable[j] = contrastTable[ClampByte(scaled)];
  }

  std::array<std::uint16_t, 256> saturationScale;
  for (std::uint32_t v = 0; v < 256; ++v)
    saturationScale[v] = static_cast<std::uint16_t>((static_cast<std::uint32_t>(saturation) * (v + 1)) >> 8);

  // For a channel sum σ: the mean minus its scaled value, so that adding a
  // channel's scaled value blends it toward the mean.
  std::array<std::int32_t, 768> greyOffset;
  for (int sum = 0; sum < 768; sum += 3) {
    const std::int32_t offset = sum / 3 - saturationScale[sum / 3];
    greyOffset[sum] = greyOffset[sum + 1] = greyOffset[sum + 2] = offset;
  }

  ForEachPixel(picture, [&](std::uint8_t* pixel) {
    const std::int32_t offset = greyOffset[pixel[0] + pixel[1] + pixel[2]];
    for (int channel = 0; channel < 3; ++channel)
      pixel[channel] = levelTable[ClampByte(offset + saturationScale[pixel[channel]])];
  });
}

void ApplyExposure(const TPictureView& picture, float exposure) {
  std::array<std::uint8_t, 256> table;
  const TExtended x = exposure;
  for (int i = 0; i < 256; ++i) {
    // Bounded so that an exposure far outside its range still gives a
    // saturated table rather than an overflow.
    const TExtended curve = std::clamp<TExtended>(256 * (1 - std::exp((i / TExtended(-128)) * (x / 128))), -kLiftLimit, 256);
    const std::int64_t lift = RoundHalfEven(curve);
    // The lift has the sign of the exposure, so the shifted products are
    // never negative.
    const std::int64_t value = x >= 0 ? i + static_cast<std::int64_t>(static_cast<std::uint64_t>(lift * (255 - i)) >> 8)
                                      : i - static_cast<std::int64_t>(static_cast<std::uint64_t>(-lift * (255 - i)) >> 8);
    table[i] = ClampByte(value);
  }
  ForEachPixel(picture, [&](std::uint8_t* pixel) {
    pixel[0] = table[pixel[0]];
    pixel[1] = table[pixel[1]];
    pixel[2] = table[pixel[2]];
  });
}

}  // namespace reelsmith::edit
