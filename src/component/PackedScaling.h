// Scaling into pictures of one packed plane (24-bit BGR bitmaps, 32-bit
// images) whose rows are padded to 4 bytes only. The scaler's fast path for
// a conversion that keeps the size writes whole groups of 16 pixels: past
// the end of a row whose width is not a multiple of 16 it writes up to 32
// bytes more, beyond the last row into memory that is not the picture's,
// and where the rows lack even 8 pixels of room it leaves the last pixels
// unconverted. Such a conversion into rows without room for whole groups
// goes through rows of its own first; a conversion that changes the size
// writes exactly the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "component/FFmpegFunctions.h"

namespace reelsmith::component {

// Pixels the scaler's fast paths write at a time.
inline constexpr int kScalerPixelGroup = 16;

// The bytes a row needs for the scaler to write it directly.
inline int RoomyRowBytes(int width, int bytesPerPixel) {
  return (width + kScalerPixelGroup - 1) / kScalerPixelGroup * kScalerPixelGroup * bytesPerPixel;
}

struct TPackedRows {
  std::uint8_t* row0 = nullptr;
  int stride = 0;  // bytes from one row to the next
  int width = 0, height = 0;
  int bytesPerPixel = 3;
};

// Scales the whole source (sourceWidth x sourceHeight) into `target`;
// `scratch` holds the rows of the detour between calls. False when the
// library fails.
bool ScaleIntoPackedRows(SwsContext& scaler, const std::uint8_t* const source[4], const int sourceLines[4],
                         int sourceWidth, int sourceHeight, const TPackedRows& target,
                         std::vector<std::uint8_t>& scratch);

// A picture of packed rows with an odd side, as the scaler's source for a
// format whose colour is sampled from pixel pairs and row pairs (4:2:0):
// the last pair reaches one pixel and one row past the picture, which the
// scaler would read from memory that is not the picture's. This gives a
// copy in `scratch` with that pixel and row repeating the edge (and zeros
// beyond); a picture with even sides is given back as it is.
TPackedRows EdgeExtended(const TPackedRows& source, std::vector<std::uint8_t>& scratch);

}  // namespace reelsmith::component
