#include "engine/BitmapConversion.h"

#include <cstring>

namespace reelsmith::engine {

namespace {

constexpr AVPixelFormat kBitmapFormat = AV_PIX_FMT_BGR24;
constexpr int kScalerFlags = SWS_BICUBIC;

}  // namespace

bool TBitmapConversion::ToBitmap(const AVFrame& picture) {
  const int width = picture.width;
  const int height = picture.height;
  m_bitmap.SetSize(width, height);
  // The scaler's handling of odd sizes is what the application has always
  // seen, so only even-sized pictures take the copy.
  m_sameLayout = picture.format == kBitmapFormat && picture.linesize[0] == m_bitmap.Stride() && width % 2 == 0 &&
                 height % 2 == 0;
  if (m_sameLayout) {
    std::memcpy(m_bitmap.Bits(), picture.data[0], static_cast<std::size_t>(m_bitmap.Stride()) * height);
    return true;
  }
  m_toBitmap.reset(ff::swscale.sws_getCachedContext(m_toBitmap.release(), width, height,
                                                     static_cast<AVPixelFormat>(picture.format), width, height,
                                                     kBitmapFormat, kScalerFlags, nullptr, nullptr, nullptr));
  if (!m_toBitmap) return false;
  std::uint8_t* const planes[4] = {m_bitmap.Bits(), nullptr, nullptr, nullptr};
  const int strides[4] = {m_bitmap.Stride(), 0, 0, 0};
  return ff::swscale.sws_scale(m_toBitmap.get(), picture.data, picture.linesize, 0, height, planes, strides) > 0;
}

bool TBitmapConversion::FromBitmap(AVFrame& picture) {
  const int width = picture.width;
  const int height = picture.height;
  // The application may have resized the bitmap; its pixels no longer fit.
  if (m_bitmap.Width() != width || m_bitmap.Height() != height) return false;
  if (m_sameLayout) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = 0; row < height; ++row)
      std::memcpy(picture.data[0] + static_cast<std::ptrdiff_t>(row) * picture.linesize[0], m_bitmap.ScanLine(row),
                  rowBytes);
    return true;
  }
  m_fromBitmap.reset(ff::swscale.sws_getCachedContext(m_fromBitmap.release(), width, height, kBitmapFormat, width,
                                                       height, static_cast<AVPixelFormat>(picture.format),
                                                       kScalerFlags, nullptr, nullptr, nullptr));
  if (!m_fromBitmap) return false;
  const std::uint8_t* const planes[4] = {m_bitmap.Bits(), nullptr, nullptr, nullptr};
  const int strides[4] = {m_bitmap.Stride(), 0, 0, 0};
  return ff::swscale.sws_scale(m_fromBitmap.get(), planes, strides, 0, height, picture.data, picture.linesize) > 0;
}

void TBitmapConversion::Reset() {
  m_bitmap = TBitmap{};
  m_sameLayout = false;
  m_toBitmap.reset();
  m_fromBitmap.reset();
}

}  // namespace reelsmith::engine
