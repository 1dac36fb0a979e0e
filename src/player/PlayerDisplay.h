// What the player needs of the panel that shows it. The player decides
// everything about the picture (size of the shown area, aspect ratio,
// centring, subtitles, the waveform of files without video); the panel only
// puts the finished picture on the screen. The desktop application
// implements this with a Qt panel; tests with a recording fake.
#pragma once

#include <cstdint>
#include <vector>

namespace reelsmith::player {

// A planar YUV 4:2:0 picture (limited range, BT.601), even width and
// height, each plane packed without padding: Y is width x height bytes, U
// and V are (width / 2) x (height / 2) bytes each.
class TYuvPicture {
 public:
  // Makes the picture width x height (both rounded down to even); keeps
  // the memory when it is large enough.
  void SetSize(int width, int height) {
    m_width = width & ~1;
    m_height = height & ~1;
    const std::size_t luma = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    m_pixels.resize(luma + luma / 2);
  }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_width == 0 || m_height == 0; }

  std::uint8_t* Plane(int index) { return m_pixels.data() + PlaneOffset(index); }
  const std::uint8_t* Plane(int index) const { return m_pixels.data() + PlaneOffset(index); }
  int Linesize(int index) const { return index == 0 ? m_width : m_width / 2; }

 private:
  std::size_t PlaneOffset(int index) const {
    const std::size_t luma = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    return index == 0 ? 0 : index == 1 ? luma : luma + luma / 4;
  }

  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint8_t> m_pixels;
};

// Where a picture goes inside the panel's client area, in pixels.
struct TDisplayRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TDisplayRect&) const = default;
};

class TPlayerDisplay {
 public:
  virtual ~TPlayerDisplay() = default;

  // The size of the client area. Called in the thread that opens a file.
  virtual void ClientSize(int& width, int& height) = 0;

  // A finished picture to show inside `rect`; the area around it is black.
  // The picture is valid during the call only. Called in the player's play
  // thread.
  virtual void ShowPicture(const TYuvPicture& picture, const TDisplayRect& rect) = 0;

  // The shown area was set up anew (opened, resized, aspect changed): clear
  // it until the next picture arrives. Called in the play thread.
  virtual void Redraw() = 0;
};

}  // namespace reelsmith::player
