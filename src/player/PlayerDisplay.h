// What the player needs of the panel that shows it. The player decides
// everything about the picture (size of the shown area, aspect ratio,
// centring, subtitles, the waveform of files without video); the panel only
// puts the finished picture on the screen. The desktop application
// implements this with a Qt panel; tests with a recording fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFrame;

namespace reelsmith::player {

// A planar YUV 4:2:0 picture (limited range, BT.601) of even width and
// height. Its pixels are either its own, each plane packed without padding
// (Y is width x height bytes, U and V (width / 2) x (height / 2) each), or
// shared with a decoded frame of the media libraries (rows then padded:
// read them through Linesize). Copies share the pixels too; the frame's
// buffers are reference-counted, so the decoder never writes into pixels
// a picture holds. Drawing on a picture needs pixels of its own:
// MakeWritable first (the writable Plane() does it too, but call it before
// reading Linesize, which it changes).
class TYuvPicture {
 public:
  TYuvPicture() = default;
  ~TYuvPicture();
  TYuvPicture(const TYuvPicture& other);
  TYuvPicture& operator=(const TYuvPicture& other);
  TYuvPicture(TYuvPicture&& other) noexcept;
  TYuvPicture& operator=(TYuvPicture&& other) noexcept;

  // Makes the picture width x height (both rounded down to even) with
  // pixels of its own; keeps its memory when that is large enough.
  void SetSize(int width, int height);
  // Shares the pixels of a decoded YUV 4:2:0 frame (AV_PIX_FMT_YUV420P)
  // instead of copying them; the size is the frame's, rounded down to even.
  // False (the picture unchanged) when the frame could not be referenced.
  bool Share(const AVFrame& frame);
  // Copies shared pixels into pixels of its own.
  void MakeWritable();

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_width == 0 || m_height == 0; }

  std::uint8_t* Plane(int index);
  const std::uint8_t* Plane(int index) const;
  int Linesize(int index) const;

 private:
  std::size_t PlaneOffset(int index) const;
  void Release();  // drops shared pixels
  void MakeOwn();

  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint8_t> m_pixels;  // its own pixels, when m_frame is null
  AVFrame* m_frame = nullptr;          // a reference to the shared pixels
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
