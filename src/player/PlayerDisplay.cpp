/*
 * Implements the picture's two kinds of storage: a reference to a decoded frame, taken by Share,
 * or packed planes of its own, sized by SetSize. Copying a shared picture takes a new reference
 * and falls back to copying the rows when that fails, while moving hands over the reference and
 * the buffer. The writable Plane first turns shared pixels into its own through MakeOwn, so the
 * frame's buffers are never written. The const Plane and Linesize read whichever storage is
 * current.
 */
#include "player/PlayerDisplay.h"

#include <cstring>
#include <utility>

#include "component/FFmpegFunctions.h"

namespace reelsmith::player {

TYuvPicture::~TYuvPicture() { Release(); }

TYuvPicture::TYuvPicture(const TYuvPicture& other) { *this = other; }

// Sharing a frame only takes a reference. When that fails, the pixels are copied row by row,
// Linesize(plane) bytes at a time: the destination's packed width, read out of the source's padded
// rows.
TYuvPicture& TYuvPicture::operator=(const TYuvPicture& other) {
  if (this == &other) return *this;
  if (other.m_frame) {
    if (!Share(*other.m_frame)) {
      // Out of memory for a reference: a copy of the pixels instead.
      SetSize(other.m_width, other.m_height);
      for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? m_height : m_height / 2;
        const std::size_t bytes = static_cast<std::size_t>(Linesize(plane));
        for (int row = 0; row < rows; ++row)
          std::memcpy(Plane(plane) + row * bytes, other.Plane(plane) + row * other.Linesize(plane), bytes);
      }
    }
  } else {
    // An owned source has no frame to reference, so any reference held here is dropped and the
    // packed vector is copied.
    Release();
    m_width = other.m_width;
    m_height = other.m_height;
    m_pixels = other.m_pixels;
  }
  return *this;
}

TYuvPicture::TYuvPicture(TYuvPicture&& other) noexcept { *this = std::move(other); }

TYuvPicture& TYuvPicture::operator=(TYuvPicture&& other) noexcept {
  if (this == &other) return *this;
  Release();
  m_width = std::exchange(other.m_width, 0);
  m_height = std::exchange(other.m_height, 0);
  m_pixels = std::move(other.m_pixels);
  other.m_pixels.clear();
  m_frame = std::exchange(other.m_frame, nullptr);
  return *this;
}

void TYuvPicture::SetSize(int width, int height) {
  Release();
  // Clearing the low bit rounds down to even: 641 x 361 becomes 640 x 360, so the chroma planes
  // are exactly 320 x 180.
  m_width = width & ~1;
  m_height = height & ~1;
  const std::size_t luma = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  // resize keeps the capacity, so shrinking or regrowing within earlier sizes doesn't reallocate.
  m_pixels.resize(luma + luma / 2);
}

bool TYuvPicture::Share(const AVFrame& frame) {
  AVFrame* reference = ff::avutil.av_frame_alloc();
  if (!reference) return false;
  // The old state is released only after the new reference succeeds, so a failure leaves the
  // picture as it was.
  if (ff::avutil.av_frame_ref(reference, &frame) < 0) {
    ff::avutil.av_frame_free(&reference);
    return false;
  }
  Release();
  m_frame = reference;
  m_width = frame.width & ~1;
  m_height = frame.height & ~1;
  // Its own memory stays for the next SetSize, so that a picture that is
  // drawn on (a hook, subtitles) does not allocate each time.
  return true;
}

void TYuvPicture::MakeWritable() {
  if (m_frame) MakeOwn();
}

std::uint8_t* TYuvPicture::Plane(int index) {
  MakeWritable();
  return m_pixels.data() + PlaneOffset(index);
}

const std::uint8_t* TYuvPicture::Plane(int index) const {
  if (m_frame) return m_frame->data[index];
  return m_pixels.data() + PlaneOffset(index);
}

int TYuvPicture::Linesize(int index) const {
  if (m_frame) return m_frame->linesize[index];
  // Own planes have no padding: Y rows are width bytes, U and V rows width / 2.
  return index == 0 ? m_width : m_width / 2;
}

std::size_t TYuvPicture::PlaneOffset(int index) const {
  const std::size_t luma = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  // For 6 x 4, Y takes 24 bytes at offset 0, U 6 at 24 and V 6 at 30, filling the 36-byte buffer.
  return index == 0 ? 0 : index == 1 ? luma : luma + luma / 4;
}

void TYuvPicture::Release() {
  if (m_frame) ff::avutil.av_frame_free(&m_frame);
}

void TYuvPicture::MakeOwn() {
  // The frame is detached first, so Linesize now gives the packed row length to copy, while the
  // source rows are still stepped by the frame's own linesize.
  AVFrame* shared = std::exchange(m_frame, nullptr);
  const std::size_t luma = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  m_pixels.resize(luma + luma / 2);
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? m_height : m_height / 2;
    const std::size_t bytes = static_cast<std::size_t>(Linesize(plane));
    std::uint8_t* target = m_pixels.data() + PlaneOffset(plane);
    for (int row = 0; row < rows; ++row)
      std::memcpy(target + row * bytes, shared->data[plane] + row * shared->linesize[plane], bytes);
  }
  // The reference is freed only after all three planes have been copied out of it.
  ff::avutil.av_frame_free(&shared);
}

}  // namespace reelsmith::player
