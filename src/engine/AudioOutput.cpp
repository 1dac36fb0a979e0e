// The audio output path: the decoded samples of one input stream become the
// encoded packets of one output stream. One SwrContext per output stream
// converts rate, channels and sample format (or only the format); the
// output clock is kept in step with the input clock by dropping samples,
// inserting silence or stretching; converted samples wait in the stream's
// FIFO, in the encoder's own format, until a full encoder frame is there.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/FFmpeg.h"

namespace reelsmith::engine {
namespace {

using component::llError;
using component::llVerbose;

constexpr int kNoConversionPair = -6;       // no format converter made yet
constexpr int kFifoInitialSamples = 1024;   // the FIFO grows as needed
constexpr int kSilenceChunkSamples = 8192;  // inserted silence is converted in pieces of this size
constexpr double kSyncToleranceSamples = 50.0;
constexpr int kDelayUnits = 1000;  // the converter's delay is read in thousandths of an output sample

// Resampling filter: taps, log2 of the phase count, no linear
// interpolation, cutoff as a fraction of the lower Nyquist frequency.
constexpr int kFilterSize = 16;
constexpr int kPhaseShift = 10;
constexpr const char* kCutoff = "0.8";

// Identifies the formats a converter was made for; never equal to
// kNoConversionPair for real formats.
int ConversionPair(AVSampleFormat output, AVSampleFormat input) { return output + AV_SAMPLE_FMT_NB * input; }

const char* SampleFormatName(int format) {
  const char* name = ff::avutil.av_get_sample_fmt_name(static_cast<AVSampleFormat>(format));
  return name ? name : "none";
}

// A layout the converter accepts: a count without channel order becomes
// the default layout of that count.
class TConverterLayout {
 public:
  explicit TConverterLayout(const AVChannelLayout& layout) {
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || ff::avutil.av_channel_layout_copy(&m_layout, &layout) < 0)
      ff::avutil.av_channel_layout_default(&m_layout, layout.nb_channels);
  }
  ~TConverterLayout() { ff::avutil.av_channel_layout_uninit(&m_layout); }
  TConverterLayout(const TConverterLayout&) = delete;
  TConverterLayout& operator=(const TConverterLayout&) = delete;

  AVChannelLayout* get() { return &m_layout; }

 private:
  AVChannelLayout m_layout{};
};

// A converter from the samples' format, layout and rate to the given ones;
// null when the library refuses. `forceResampling` keeps the resampling
// filter in the path at equal rates, so that drift can be compensated.
ResamplerPtr MakeConverter(const AVChannelLayout& outLayout, AVSampleFormat outFormat, int outRate,
                           const AVFrame& samples, bool forceResampling) {
  TConverterLayout output(outLayout);
  TConverterLayout input(samples.ch_layout);
  SwrContext* context = nullptr;
  if (ff::swresample.swr_alloc_set_opts2(&context, output.get(), outFormat, outRate, input.get(),
                                         static_cast<AVSampleFormat>(samples.format), samples.sample_rate, 0,
                                         nullptr) < 0)
    return nullptr;
  ResamplerPtr converter(context);
  ff::avutil.av_opt_set_int(context, "filter_size", kFilterSize, 0);
  ff::avutil.av_opt_set_int(context, "phase_shift", kPhaseShift, 0);
  ff::avutil.av_opt_set_int(context, "linear_interp", 0, 0);
  ff::avutil.av_opt_set(context, "cutoff", kCutoff, 0);
  if (forceResampling) ff::avutil.av_opt_set_int(context, "flags", SWR_FLAG_RESAMPLE, 0);
  if (ff::swresample.swr_init(context) < 0) return nullptr;
  return converter;
}

// The FIFO calls take a non-const array of plane pointers, though they never change the array.
void** FifoPlanes(std::uint8_t* const* planes) { return reinterpret_cast<void**>(const_cast<std::uint8_t**>(planes)); }

// A frame with room for `count` samples.
component::FramePtr AllocateSamples(AVSampleFormat format, const AVChannelLayout& layout, int sampleRate, int count) {
  const std::int64_t bytes =
      static_cast<std::int64_t>(count) * layout.nb_channels * ff::avutil.av_get_bytes_per_sample(format);
  if (count < 0 || bytes > INT_MAX) throw FFmpegException("Buffer sizes too large in do_audio_out");
  component::FramePtr frame(ff::avutil.av_frame_alloc());
  if (!frame) throw FFmpegException("Out of memory in do_audio_out");
  frame->format = format;
  frame->nb_samples = count;
  frame->sample_rate = sampleRate;
  if (ff::avutil.av_channel_layout_copy(&frame->ch_layout, &layout) < 0 ||
      ff::avutil.av_frame_get_buffer(frame.get(), 0) < 0)
    throw FFmpegException("Out of memory in do_audio_out");
  return frame;
}

// The plane pointers of a frame, moved past its first `skip` samples.
std::vector<std::uint8_t*> PlanesFrom(const AVFrame& samples, int skip) {
  const auto format = static_cast<AVSampleFormat>(samples.format);
  const int channels = samples.ch_layout.nb_channels;
  const bool planar = ff::avutil.av_sample_fmt_is_planar(format) != 0;
  const int step = skip * ff::avutil.av_get_bytes_per_sample(format) * (planar ? 1 : channels);
  std::vector<std::uint8_t*> planes(planar ? channels : 1);
  for (std::size_t plane = 0; plane < planes.size(); ++plane) planes[plane] = samples.extended_data[plane] + step;
  return planes;
}

// `count` samples of the encoder's format in `buffer`, reusing its memory
// when it is large enough and no encoder still holds a reference to it.
AVFrame* SamplesIn(TSampleBuffer& buffer, const AVCodecContext& encoder, int count) {
  if (!buffer.frame || count > buffer.capacity || !ff::avutil.av_frame_is_writable(buffer.frame.get())) {
    buffer.capacity = std::max(count, buffer.capacity);
    buffer.frame = AllocateSamples(encoder.sample_fmt, encoder.ch_layout, encoder.sample_rate, buffer.capacity);
  }
  buffer.frame->nb_samples = count;
  return buffer.frame.get();
}

}  // namespace

void TCustomFFmpeg::setup_audio_output(TOutputStream& ost, TInputStream& ist) {
  AVCodecContext& encoder = *ost.codec;
  const AVCodecParameters& source = *ist.stream->codecpar;
  ost.fifo.reset(
      ff::avutil.av_audio_fifo_alloc(encoder.sample_fmt, encoder.ch_layout.nb_channels, kFifoInitialSamples));
  if (!ost.fifo) throw FFmpegException("av_fifo_alloc fail");
  ost.reformatPair = kNoConversionPair;
  // Drift compensation needs the resampling filter even at equal rates.
  // The decoder is not asked for the output's channel count: the
  // converter mixes any layout down or up itself.
  ost.audioResample = encoder.sample_rate != source.sample_rate || m_opt.audioSyncMethod > 1 ||
                      encoder.ch_layout.nb_channels != source.ch_layout.nb_channels;
}

void TCustomFFmpeg::do_audio_out(TOutputFile& file, TOutputStream& ost, TInputStream& ist, const AVFrame& samples) {
  if (samples.nb_samples <= 0) return;
  const AVCodecContext& encoder = *ost.codec;
  // The decoder may report other facts than the stream did at set-up.
  if (samples.ch_layout.nb_channels != encoder.ch_layout.nb_channels || samples.sample_rate != encoder.sample_rate)
    ost.audioResample = true;
  SwrContext* converter = AudioConverter(ost, samples);

  std::int64_t silence = 0;
  const int skip = AdjustAudioClock(ost, ist, samples, silence);
  if (skip >= samples.nb_samples) return;

  if (silence > 0) {
    const auto format = static_cast<AVSampleFormat>(samples.format);
    const int chunk = static_cast<int>(std::min<std::int64_t>(silence, kSilenceChunkSamples));
    component::FramePtr quiet = AllocateSamples(format, samples.ch_layout, samples.sample_rate, chunk);
    ff::avutil.av_samples_set_silence(quiet->extended_data, 0, chunk, samples.ch_layout.nb_channels, format);
    for (std::int64_t left = silence; left > 0; left -= chunk) {
      if (!ConvertIntoFifo(ost, converter, quiet->extended_data, static_cast<int>(std::min<std::int64_t>(left, chunk))))
        return;
      EncodeAudioFifo(file, ost, false);
    }
  }

  std::vector<std::uint8_t*> planes;
  std::uint8_t* const* data = samples.extended_data;
  if (skip > 0) {
    planes = PlanesFrom(samples, skip);
    data = planes.data();
  }
  if (!ConvertIntoFifo(ost, converter, data, samples.nb_samples - skip)) return;
  EncodeAudioFifo(file, ost, false);
}

void TCustomFFmpeg::flush_audio_encoder(TOutputFile& file, TOutputStream& ost) {
  // What the resampling filter still holds belongs to the end of the stream.
  if (ost.resampler) ConvertIntoFifo(ost, ost.resampler.get(), nullptr, 0);
  EncodeAudioFifo(file, ost, true);
  // Every encoder is drained, even one that takes any frame size: with
  // send/receive that is how its buffered packets come out, and one that
  // holds nothing simply ends.
  encode_and_write(file, ost, nullptr, "Audio encoding failed");
}

SwrContext* TCustomFFmpeg::AudioConverter(TOutputStream& ost, const AVFrame& samples) {
  const AVCodecContext& encoder = *ost.codec;
  const auto inFormat = static_cast<AVSampleFormat>(samples.format);
  // The stream's context is the resampler once the resample flag is set and
  // no conversion pair is stored; a format converter always stores its pair.
  if (ost.audioResample) {
    if (!ost.resampler || ost.reformatPair != kNoConversionPair) {
      ost.reformatPair = kNoConversionPair;
      ost.resampler =
          MakeConverter(encoder.ch_layout, encoder.sample_fmt, encoder.sample_rate, samples, m_opt.audioSyncMethod > 1);
      if (!ost.resampler) {
        char message[128];
        std::snprintf(message, sizeof message, "Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                      samples.ch_layout.nb_channels, samples.sample_rate, encoder.ch_layout.nb_channels,
                      encoder.sample_rate);
        throw FFmpegException(message);
      }
    }
    return ost.resampler.get();
  }

  if (inFormat == encoder.sample_fmt) return nullptr;
  const int pair = ConversionPair(encoder.sample_fmt, inFormat);
  if (pair != ost.reformatPair) {
    ost.resampler = MakeConverter(samples.ch_layout, encoder.sample_fmt, samples.sample_rate, samples, false);
    if (!ost.resampler) {
      char message[128];
      std::snprintf(message, sizeof message, "Cannot convert %s sample format to %s sample format",
                    SampleFormatName(inFormat), SampleFormatName(encoder.sample_fmt));
      throw FFmpegException(message);
    }
    ost.reformatPair = pair;
  }
  return ost.resampler.get();
}

int TCustomFFmpeg::AdjustAudioClock(TOutputStream& ost, TInputStream& ist, const AVFrame& samples,
                                    std::int64_t& silence) {
  silence = 0;
  const int outRate = ost.codec->sample_rate;
  const TInputStream& clock = m_inputStreams[ost.syncIndex];
  const double inputTime = static_cast<double>(clock.pts - m_opt.startTime) / AV_TIME_BASE;
  // Output samples of earlier input that the encoder has not had yet: the
  // FIFO's, and those the converter holds back, to a fraction of a sample
  // so that the clock does not jitter with the resampling phase.
  double held = ff::avutil.av_audio_fifo_size(ost.fifo.get());
  if (ost.resampler) {
    const std::int64_t delay = ff::swresample.swr_get_delay(ost.resampler.get(), std::int64_t{outRate} * kDelayUnits);
    held += static_cast<double>(delay) / kDelayUnits;
  }
  if (m_opt.audioSyncMethod == 0) {
    // The clock follows the input, but never back over samples the encoder
    // already has: source timestamps jitter by a few samples, and a frame
    // placed over its predecessor gives a repeated timestamp in muxers whose
    // audio time base is one frame (AVI, Ogg), which they refuse.
    const std::int64_t estimate = std::llrint(inputTime * outRate - held);
    ost.syncOpts = ost.audioEncoded ? std::max(estimate, ost.syncOpts) : estimate;
    return 0;
  }

  // Output samples by which the output lags behind the input (negative: ahead).
  const double delta = inputTime * outRate - static_cast<double>(ost.syncOpts) - held;
  if (std::fabs(delta) <= kSyncToleranceSamples) return 0;
  const auto inputDelta = static_cast<std::int64_t>(delta * samples.sample_rate / outRate);

  if (ist.isStart || std::fabs(delta) > m_opt.audioDriftThreshold * outRate) {
    if (inputDelta < 0) {
      const int skip = static_cast<int>(std::min<std::int64_t>(-inputDelta, samples.nb_samples));
      if (m_opt.verbose > 2) LogFmt(llVerbose, "discarding %d audio samples", static_cast<int>(-delta));
      // A call that loses everything leaves the start flag for the next one.
      if (skip < samples.nb_samples) ist.isStart = false;
      return skip;
    }
    if (inputDelta > 0) {
      ist.isStart = false;
      silence = inputDelta;
      if (m_opt.verbose > 2) LogFmt(llVerbose, "adding %d audio samples of silence", static_cast<int>(delta));
    }
    return 0;
  }

  if (m_opt.audioSyncMethod > 1) {
    // The resample flag, set at set-up for these sync methods, made the
    // stream's context a resampler.
    const int limit = m_opt.audioSyncMethod;
    const int compensation = std::clamp(static_cast<int>(delta), -limit, limit);
    if (m_opt.verbose > 2)
      LogFmt(llVerbose, "compensating audio timestamp drift:%f compensation:%d in:%d", delta, compensation, outRate);
    ff::swresample.swr_set_compensation(ost.resampler.get(), compensation, outRate);
  }
  return 0;
}

bool TCustomFFmpeg::ConvertIntoFifo(TOutputStream& ost, SwrContext* converter, std::uint8_t* const* data, int count) {
  AVAudioFifo* fifo = ost.fifo.get();
  if (!converter) {
    if (ff::avutil.av_audio_fifo_write(fifo, FifoPlanes(data), count) < count)
      throw FFmpegException("av_fifo_realloc2() failed");
    return true;
  }

  const AVCodecContext& encoder = *ost.codec;
  const int capacity = ff::swresample.swr_get_out_samples(converter, count);
  if (capacity < 0) throw FFmpegException("Buffer sizes too large in do_audio_out");
  if (capacity == 0) return true;
  AVFrame* converted = SamplesIn(ost.converted, encoder, capacity);
  const int produced = ff::swresample.swr_convert(converter, converted->extended_data, capacity,
                                                  const_cast<const std::uint8_t**>(data), count);
  if (produced < 0) {
    if (m_opt.exitOnError) throw FFmpegException("av_audio_convert() failed");
    Log(llError, "av_audio_convert() failed");
    return false;
  }
  if (ff::avutil.av_audio_fifo_write(fifo, FifoPlanes(converted->extended_data), produced) < produced)
    throw FFmpegException("av_fifo_realloc2() failed");
  return true;
}

void TCustomFFmpeg::EncodeAudioFifo(TOutputFile& file, TOutputStream& ost, bool last) {
  const AVCodecContext& encoder = *ost.codec;
  AVAudioFifo* fifo = ost.fifo.get();
  const int frameSize = encoder.frame_size;
  // An encoder whose frame size is 1 or less takes any number of samples at
  // any time; one with a variable frame size takes a short last frame.
  const bool shortLastFrame = encoder.codec && (encoder.codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  for (;;) {
    const int held = ff::avutil.av_audio_fifo_size(fifo);
    int take = 0;    // samples from the FIFO
    int length = 0;  // samples of the frame; the rest is silence
    if (frameSize <= 1) {
      take = length = held;
    } else if (held >= frameSize) {
      take = length = frameSize;
    } else if (last) {
      take = held;
      length = shortLastFrame ? held : frameSize;
    }
    if (take == 0) return;

    AVFrame* frame = SamplesIn(ost.encoderFrame, encoder, length);
    if (ff::avutil.av_audio_fifo_read(fifo, FifoPlanes(frame->extended_data), take) < take)
      throw FFmpegException("Audio encoding failed");
    if (length > take)
      ff::avutil.av_samples_set_silence(frame->extended_data, take, length - take, encoder.ch_layout.nb_channels,
                                        encoder.sample_fmt);
    frame->pts = ost.syncOpts;
    ost.syncOpts += length;
    ost.audioEncoded = true;
    encode_and_write(file, ost, frame, "Audio encoding failed");
  }
}

}  // namespace reelsmith::engine
