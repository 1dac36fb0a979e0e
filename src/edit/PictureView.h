// A 24-bit picture as the effect and watermark routines see it: pixels of
// three bytes in blue, green, red order, row 0 at `row0` and each next row
// `rowDistance` bytes further (negative for pictures stored bottom-up).
// The view does not own the pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Bitmap.h"

namespace reelsmith::edit {

struct TPictureView {
  std::uint8_t* row0 = nullptr;
  std::ptrdiff_t rowDistance = 0;
  int width = 0;
  int height = 0;

  std::uint8_t* Row(int row) const { return row0 + rowDistance * row; }
};

inline TPictureView ViewOf(engine::TBitmap& bitmap) {
  return {bitmap.Bits(), bitmap.Stride(), bitmap.Width(), bitmap.Height()};
}

}  // namespace reelsmith::edit
