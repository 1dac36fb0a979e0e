// The picture the engine hands to the application's frame hook and preview:
// 24 bits per pixel in blue, green, red byte order, rows padded to a
// multiple of 4 bytes, row 0 at the top. A QImage of format RGB888 with
// swapped channels, or BGR888, can wrap Bits() without copying.
//
// Owned by the engine; the receiver of a notification may read and change
// the pixels during the call only.
#pragma once

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace reelsmith::engine {

class TBitmap {
 public:
  // Makes the picture width x height; keeps the memory when it is large
  // enough. Throws std::invalid_argument for a negative size and
  // std::length_error for a row too long for an int stride; the picture is
  // then left as it was.
  void SetSize(int width, int height) {
    if (width < 0 || height < 0)
      throw std::invalid_argument("Bitmap size " + std::to_string(width) + "x" + std::to_string(height) +
                                  " is negative");
    const std::int64_t stride = (std::int64_t{width} * 3 + 3) / 4 * 4;
    if (stride > INT_MAX) throw std::length_error("Bitmap width " + std::to_string(width) + " is too large");
    m_pixels.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    m_width = width;
    m_height = height;
    m_stride = static_cast<int>(stride);
  }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Stride() const { return m_stride; }  // bytes from one row to the next
  std::uint8_t* Bits() { return m_pixels.data(); }
  const std::uint8_t* Bits() const { return m_pixels.data(); }
  std::uint8_t* ScanLine(int row) { return m_pixels.data() + static_cast<std::size_t>(row) * m_stride; }
  const std::uint8_t* ScanLine(int row) const { return m_pixels.data() + static_cast<std::size_t>(row) * m_stride; }

 private:
  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;
  std::vector<std::uint8_t> m_pixels;
};

}  // namespace reelsmith::engine
