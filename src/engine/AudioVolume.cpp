/*
 * Scales decoded audio in place by volume/256. ScaleVolume picks a per-format scaler from
 * ScalerOf, makes a reference-counted frame writable, then runs the scaler over each plane: one
 * per channel when planar, one interleaved plane otherwise. Integer scalers round and clamp
 * through a 128-bit intermediate; floating-point ones only multiply.
 */
#include "engine/AudioVolume.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "component/FFmpegFunctions.h"
#include "engine/FFmpegException.h"

namespace reelsmith::engine {
namespace {

constexpr int kUnityVolume = 256;

// 128-bit intermediates so that 64-bit samples times any int volume cannot
// overflow before the limit is applied.
using Wide = __int128;

template <typename Sample>
Sample ScaledInteger(Wide sample, int volume) {
  // Adding 128 before the shift by 8 (a division by 256) rounds to the nearest value; e.g. sample
  // 1000 at volume 384 gives (384000 + 128) >> 8 = 1500.
  const Wide scaled = (sample * volume + 128) >> 8;
  if (scaled < std::numeric_limits<Sample>::min()) return std::numeric_limits<Sample>::min();
  if (scaled > std::numeric_limits<Sample>::max()) return std::numeric_limits<Sample>::max();
  return static_cast<Sample>(scaled);
}

template <typename Sample>
void ScaleSigned(std::uint8_t* data, std::size_t count, int volume) {
  auto* samples = reinterpret_cast<Sample*>(data);
  for (std::size_t i = 0; i < count; ++i) samples[i] = ScaledInteger<Sample>(samples[i], volume);
}

// Unsigned 8-bit samples are centred on 128.
void ScaleUnsigned8(std::uint8_t* data, std::size_t count, int volume) {
  for (std::size_t i = 0; i < count; ++i)
    data[i] = static_cast<std::uint8_t>(ScaledInteger<std::int8_t>(data[i] - 128, volume) + 128);
}

template <typename Sample>
void ScaleFloating(std::uint8_t* data, std::size_t count, int volume) {
  auto* samples = reinterpret_cast<Sample*>(data);
  const Sample factor = static_cast<Sample>(volume) / static_cast<Sample>(kUnityVolume);
  for (std::size_t i = 0; i < count; ++i) samples[i] *= factor;
}

using PlaneScaler = void (*)(std::uint8_t* data, std::size_t count, int volume);

// Null for formats with no scaler; ScaleVolume then leaves the frame unchanged.
PlaneScaler ScalerOf(AVSampleFormat format) {
  switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
      return ScaleUnsigned8;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
      return ScaleSigned<std::int16_t>;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
      return ScaleSigned<std::int32_t>;
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_S64P:
      return ScaleSigned<std::int64_t>;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
      return ScaleFloating<float>;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
      return ScaleFloating<double>;
    default:
      return nullptr;
  }
}

}  // namespace

void ScaleVolume(AVFrame& frame, int volume) {
  if (volume == kUnityVolume) return;
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const PlaneScaler scale = ScalerOf(format);
  if (!scale || frame.nb_samples <= 0) return;
  // A frame with no buffer reference in buf[0] is not made writable and is written directly.
  if (frame.buf[0] && ff::avutil.av_frame_make_writable(&frame) < 0)
    throw FFmpegException("Out of memory applying the volume");

  const int channels = frame.ch_layout.nb_channels;
  const bool planar = ff::avutil.av_sample_fmt_is_planar(format) != 0;
  const int planes = planar ? channels : 1;
  // A packed plane holds all channels interleaved, so 1024 stereo S16 samples give one plane of
  // 2048 values.
  const std::size_t perPlane = static_cast<std::size_t>(frame.nb_samples) * (planar ? 1 : channels);
  for (int plane = 0; plane < planes; ++plane) scale(frame.extended_data[plane], perPlane, volume);
}

}  // namespace reelsmith::engine
