// Small 24-bit pictures for the effect and watermark tests.
#pragma once

#include <cstdint>
#include <vector>

#include "edit/PictureView.h"

namespace reelsmith::test {

// A picture with its own pixels, stored top-down or bottom-up.
class OwnedPicture {
 public:
  OwnedPicture(int width, int height, bool bottomUp = false)
      : m_width(width), m_height(height), m_stride((width * 3 + 3) / 4 * 4), m_bottomUp(bottomUp),
        m_pixels(static_cast<std::size_t>(m_stride) * height) {}

  edit::TPictureView View() {
    if (!m_bottomUp) return {m_pixels.data(), m_stride, m_width, m_height};
    return {m_pixels.data() + static_cast<std::ptrdiff_t>(m_stride) * (m_height - 1), -m_stride, m_width, m_height};
  }
  std::uint8_t* Pixel(int x, int y) { return View().Row(y) + x * 3; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

  // Pixel bytes in row order from the top, padding left out.
  std::vector<std::uint8_t> Bytes() {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < m_height; ++y) bytes.insert(bytes.end(), Pixel(0, y), Pixel(0, y) + m_width * 3);
    return bytes;
  }

  // Every byte from a function of (x, y, channel).
  template <typename Fill>
  void FillWith(Fill fill) {
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x)
        for (int c = 0; c < 3; ++c) Pixel(x, y)[c] = static_cast<std::uint8_t>(fill(x, y, c));
  }

 private:
  int m_width, m_height, m_stride;
  bool m_bottomUp;
  std::vector<std::uint8_t> m_pixels;
};

}  // namespace reelsmith::test
