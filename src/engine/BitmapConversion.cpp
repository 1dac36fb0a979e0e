#include "engine/BitmapConversion.h"

#include "component/PackedScaling.h"
#include "engine/Scalers.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace reelsmith::engine {

namespace {

constexpr AVPixelFormat kBitmapFormat = AV_PIX_FMT_BGR24;
constexpr int kScalerFlags = SWS_BICUBIC;

// Bands start on multiples of this many rows, which keeps chroma rows and
// the scaler's row patterns in step with the whole picture.
constexpr int kBandAlignment = 16;
// Rows converted beyond each side of a band (within the picture): more than
// the scaler's filters reach, so the band's own rows come out as in one
// piece.
constexpr int kBandMargin = 8;

// The formats whose banded conversion to and from the bitmap was shown to
// give the one-piece bytes.
bool BandsKeepTheBytes(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_BGR24:
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_NV12:
      return true;
    default:
      return false;
  }
}

// The rows of `plane` that rows [0, rows) of the picture take.
int PlaneRows(AVPixelFormat format, int plane, int rows) {
  const AVPixFmtDescriptor* description = ff::avutil.av_pix_fmt_desc_get(format);
  const int shift = (plane == 1 || plane == 2) && description ? description->log2_chroma_h : 0;
  return -((-rows) >> shift);
}

// A scaler that keeps the size: one thread, the bands bring the others.
ScalerContextPtr SameSizeScaler(int width, int height, AVPixelFormat from, AVPixelFormat to) {
  return MakeScaler({width, height, from, width, height, to, kScalerFlags, 1});
}

}  // namespace

void TBitmapConversion::TDirection::Follow(int w, int h, AVPixelFormat source, AVPixelFormat target) {
  if (w == width && h == height && source == from && target == to) return;
  whole.reset();
  bands.clear();
  width = w;
  height = h;
  from = source;
  to = target;
}

// Rows [first, end) of `target` from rows [first - margin, end + margin) of
// `source`, through the band's own picture.
bool TBitmapConversion::ConvertBand(TDirection& direction, const TPlanes& source, const TPlanes& target, int first,
                                    int end) {
  const int inputFirst = std::max(first - kBandMargin, 0);
  const int inputEnd = std::min(end + kBandMargin, source.height);
  const int inputRows = inputEnd - inputFirst;
  TBandState* state = nullptr;
  {
    std::lock_guard<std::mutex> hold(direction.bandsLock);
    state = &direction.bands[first];
  }
  if (!state->scaler) {
    state->scaler = SameSizeScaler(source.width, inputRows, source.format, target.format);
    state->converted.reset(ff::avutil.av_frame_alloc());
    if (!state->scaler || !state->converted) return false;
    AVFrame& converted = *state->converted;
    converted.width = target.width;
    converted.height = inputRows;
    converted.format = target.format;
    if (ff::avutil.av_frame_get_buffer(&converted, 0) < 0) return false;
  }
  AVFrame& converted = *state->converted;

  const std::uint8_t* input[4] = {};
  for (int plane = 0; plane < 4 && source.data[plane]; ++plane)
    input[plane] = source.data[plane] + static_cast<std::ptrdiff_t>(PlaneRows(source.format, plane, inputFirst)) *
                                            source.linesize[plane];
  if (ff::swscale.sws_scale(state->scaler.get(), input, source.linesize, 0, inputRows, converted.data,
                            converted.linesize) <= 0)
    return false;

  // The band's own rows of each plane; the converted picture starts at the
  // margin's first row.
  for (int plane = 0; plane < 4 && target.data[plane]; ++plane) {
    const auto bytes = static_cast<std::size_t>(ff::avutil.av_image_get_linesize(target.format, target.width, plane));
    const int convertedFirst = PlaneRows(target.format, plane, inputFirst);
    for (int row = PlaneRows(target.format, plane, first); row < PlaneRows(target.format, plane, end); ++row)
      std::memcpy(target.data[plane] + static_cast<std::ptrdiff_t>(row) * target.linesize[plane],
                  converted.data[plane] + static_cast<std::ptrdiff_t>(row - convertedFirst) * converted.linesize[plane],
                  bytes);
  }
  return true;
}

bool TBitmapConversion::Convert(TDirection& direction, const TPlanes& source, const TPlanes& target,
                                platform::TBandPool* bands) {
  direction.Follow(source.width, source.height, source.format, target.format);
  const bool banded = bands && bands->Threads() > 1 && source.width % 2 == 0 && source.height % 2 == 0 &&
                      source.height >= 2 * kBandAlignment && BandsKeepTheBytes(source.format) &&
                      BandsKeepTheBytes(target.format);
  if (!banded) {
    if (!direction.whole) direction.whole = SameSizeScaler(source.width, source.height, source.format, target.format);
    if (!direction.whole) return false;
    // The bitmap's rows may lack the room the scaler writes into.
    if (target.format == kBitmapFormat)
      return component::ScaleIntoPackedRows(*direction.whole, source.data, source.linesize, source.width,
                                            source.height, {target.data[0], target.linesize[0], target.width,
                                                            target.height, 3},
                                            direction.detour);
    return ff::swscale.sws_scale(direction.whole.get(), source.data, source.linesize, 0, source.height, target.data,
                                 target.linesize) > 0;
  }
  std::atomic<bool> failed{false};
  bands->Run(
      source.height,
      [&](int first, int end) {
        if (!ConvertBand(direction, source, target, first, end)) failed = true;
      },
      kBandAlignment);
  return !failed;
}

TBitmapConversion::TPlanes TBitmapConversion::BitmapPlanes() {
  TPlanes planes;
  planes.data[0] = m_bitmap.Bits();
  planes.linesize[0] = m_bitmap.Stride();
  planes.width = m_bitmap.Width();
  planes.height = m_bitmap.Height();
  planes.format = kBitmapFormat;
  return planes;
}

TBitmapConversion::TPlanes TBitmapConversion::FramePlanes(const AVFrame& frame) {
  TPlanes planes;
  for (int plane = 0; plane < 4; ++plane) {
    planes.data[plane] = frame.data[plane];
    planes.linesize[plane] = frame.linesize[plane];
  }
  planes.width = frame.width;
  planes.height = frame.height;
  planes.format = static_cast<AVPixelFormat>(frame.format);
  return planes;
}

bool TBitmapConversion::ToBitmap(const AVFrame& picture, platform::TBandPool* bands) {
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
  return Convert(m_toBitmap, FramePlanes(picture), BitmapPlanes(), bands);
}

bool TBitmapConversion::FromBitmap(AVFrame& picture, platform::TBandPool* bands) {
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
  // An odd side would make the scaler read past the bitmap for the last
  // colour samples (component/PackedScaling.h).
  TPlanes source = BitmapPlanes();
  const component::TPackedRows rows = component::EdgeExtended(
      {source.data[0], source.linesize[0], source.width, source.height, 3}, m_edgeExtended);
  source.data[0] = rows.row0;
  source.linesize[0] = rows.stride;
  return Convert(m_fromBitmap, source, FramePlanes(picture), bands);
}

void TBitmapConversion::Reset() {
  m_bitmap = TBitmap{};
  m_sameLayout = false;
  m_toBitmap.Follow(0, 0, AV_PIX_FMT_NONE, AV_PIX_FMT_NONE);
  m_fromBitmap.Follow(0, 0, AV_PIX_FMT_NONE, AV_PIX_FMT_NONE);
}

}  // namespace reelsmith::engine
