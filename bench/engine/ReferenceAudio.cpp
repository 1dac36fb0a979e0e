// The reference's audio output: decoded samples -> (converter) -> FIFO in
// the encoder's format -> one encoder frame at a time -> muxer.
#include "bench/engine/ReferenceParts.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace reelsmith::bench {
namespace {

// Starting capacity of the FIFO, which grows on write, and the frame length used for encoders that
// report no fixed frame size.
constexpr int kFifoInitialSamples = 1024;

// A frame with room for `count` samples.
FramePtr SamplesFrame(const AVCodecContext& encoder, int count) {
  // On any allocation failure the returned frame is null, and each caller checks for that.
  FramePtr frame(av_frame_alloc());
  if (!frame) return frame;
  frame->format = encoder.sample_fmt;
  frame->sample_rate = encoder.sample_rate;
  frame->nb_samples = count;
  if (av_channel_layout_copy(&frame->ch_layout, &encoder.ch_layout) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
    frame.reset();
  return frame;
}

}  // namespace

// Builds the encoder from the settings, adds its stream to the output and prepares the FIFO and,
// when formats differ, a converter; the stream's parameters come from the opened encoder, so this
// must run before the header is written.
std::string TReferenceAudio::Open(const TAudioSettings& settings, int threads, const AVStream& input,
                                  const AVCodecContext& decoder, AVFormatContext* output, AVPacket* packet) {
  m_output = output;
  m_packet = packet;
  const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
  if (!codec) return "no audio encoder '" + settings.encoder + "'";
  m_encoder.reset(avcodec_alloc_context3(codec));
  AVCodecContext* encoder = m_encoder.get();
  if (!encoder) return "cannot allocate the audio encoder";
  encoder->thread_count = threads;
  av_channel_layout_default(&encoder->ch_layout, settings.channels);
  encoder->sample_rate = settings.sampleRate;
  // The decoder's format when the encoder takes it, so that nothing is converted.
  encoder->sample_fmt = decoder.sample_fmt;
  // A codec listing no formats keeps the decoder's; otherwise the list is scanned and, when the
  // decoder's format is absent, the first listed format is used, which then needs a converter.
  if (codec->sample_fmts) {
    const AVSampleFormat* format = codec->sample_fmts;
    while (*format != AV_SAMPLE_FMT_NONE && *format != decoder.sample_fmt) ++format;
    if (*format == AV_SAMPLE_FMT_NONE) encoder->sample_fmt = codec->sample_fmts[0];
  }
  // One tick per sample, so m_nextPts in EncodeQueued is a plain sample count.
  encoder->time_base = AVRational{1, settings.sampleRate};
  encoder->bits_per_raw_sample = input.codecpar->bits_per_raw_sample;
  // Set before avcodec_open2 so the encoder puts its configuration in extradata for muxers that
  // want it in the header.
  if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Applied after the fields above, so a pair in the job can override them, and before the encoder
  // is opened.
  if (auto failure = ApplyOptions(encoder, settings.options, "audio encoder"); !failure.empty()) return failure;
  int result = avcodec_open2(encoder, codec, nullptr);
  if (result < 0) return Failed("cannot open audio encoder '" + settings.encoder + "'", result);
  m_stream = avformat_new_stream(output, nullptr);
  if (!m_stream) return "cannot add the audio stream";
  result = avcodec_parameters_from_context(m_stream->codecpar, encoder);
  if (result < 0) return Failed("cannot describe the audio stream", result);
  m_stream->time_base = encoder->time_base;

  m_fifo.reset(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, kFifoInitialSamples));
  // An encoder with frame_size 0 or 1 accepts any length; EncodeQueued remakes the frame whenever
  // the needed length differs.
  m_frame = SamplesFrame(*encoder, encoder->frame_size > 1 ? encoder->frame_size : kFifoInitialSamples);
  if (!m_fifo || !m_frame) return "cannot allocate the audio queue";

  const bool resample = decoder.sample_rate != encoder->sample_rate ||
                        decoder.ch_layout.nb_channels != encoder->ch_layout.nb_channels;
  // With equal rate, channel count and format no converter is made, and Samples copies decoded
  // planes straight into the FIFO.
  if (!resample && decoder.sample_fmt == encoder->sample_fmt) return {};
  SwrContext* converter = nullptr;
  result = swr_alloc_set_opts2(&converter, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                               const_cast<AVChannelLayout*>(&decoder.ch_layout), decoder.sample_fmt, decoder.sample_rate, 0, nullptr);
  m_converter.reset(converter);
  if (result < 0) return Failed("cannot make the sample converter", result);
  // The resampling filter: 16 taps, 2^10 phases, no linear interpolation,
  // cutoff at 0.8 of the lower Nyquist frequency.
  av_opt_set_int(converter, "filter_size", 16, 0);
  av_opt_set_int(converter, "phase_shift", 10, 0);
  av_opt_set_int(converter, "linear_interp", 0, 0);
  av_opt_set(converter, "cutoff", "0.8", 0);
  // The filter options take effect only here, so they must be set before this call.
  result = swr_init(converter);
  return result < 0 ? Failed("cannot make the sample converter", result) : std::string();
}

std::string TReferenceAudio::Samples(const AVFrame& decoded) {
  if (!m_converter) {
    if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(decoded.extended_data), decoded.nb_samples) <
        decoded.nb_samples)
      return "cannot queue samples";
    return EncodeQueued(false);
  }
  // An upper bound that includes samples the converter holds back from earlier calls.
  const int capacity = swr_get_out_samples(m_converter.get(), decoded.nb_samples);
  if (capacity < 0) return Failed("cannot convert samples", capacity);
  if (!m_converted || m_converted->nb_samples < capacity) {
    m_converted = SamplesFrame(*m_encoder, capacity);
    if (!m_converted) return "cannot allocate converted samples";
  }
  // May yield fewer samples than capacity, or none, while the resampler fills its delay.
  const int produced = swr_convert(m_converter.get(), m_converted->extended_data, capacity,
                                   const_cast<const std::uint8_t**>(decoded.extended_data), decoded.nb_samples);
  if (produced < 0) return Failed("cannot convert samples", produced);
  if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(m_converted->extended_data), produced) < produced)
    return "cannot queue samples";
  return EncodeQueued(false);
}

// Drains the FIFO in encoder-sized frames; before the end a remainder under one frame stays
// queued. With frame size 1024, 2500 queued gives two full frames and leaves 452; with last set,
// those 452 go out alone if the encoder takes a short final frame, else padded with 572 samples of
// silence.
std::string TReferenceAudio::EncodeQueued(bool last) {
  const AVCodecContext& encoder = *m_encoder;
  const int frameSize = encoder.frame_size;
  const bool shortLastFrame = encoder.codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
  for (;;) {
    const int held = av_audio_fifo_size(m_fifo.get());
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
    // Nothing queued, or only a partial frame before the end, ends the loop.
    if (take == 0) return {};

    if (m_frame->nb_samples != length) m_frame = SamplesFrame(encoder, length);
    // The encoder may still reference the previous frame's buffer, so it is made writable before
    // being overwritten.
    if (!m_frame || av_frame_make_writable(m_frame.get()) < 0) return "cannot allocate an audio frame";
    AVFrame& frame = *m_frame;
    if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame.extended_data), take) < take)
      return "cannot read queued samples";
    if (length > take)
      av_samples_set_silence(frame.extended_data, take, length - take, encoder.ch_layout.nb_channels,
                             encoder.sample_fmt);
    frame.pts = m_nextPts;
    m_nextPts += length;
    if (auto failure = EncodeAndWrite(m_encoder.get(), m_stream, m_output, &frame, m_packet); !failure.empty())
      return failure;
  }
}

// Order matters: the converter's buffered samples go into the FIFO, the FIFO is emptied with
// padding, and only then is the encoder flushed with a null frame.
std::string TReferenceAudio::Finish() {
  if (m_converter) {
    const int capacity = swr_get_out_samples(m_converter.get(), 0);
    if (capacity > 0) {
      if (!m_converted || m_converted->nb_samples < capacity) m_converted = SamplesFrame(*m_encoder, capacity);
      if (!m_converted) return "cannot allocate converted samples";
      const int produced = swr_convert(m_converter.get(), m_converted->extended_data, capacity, nullptr, 0);
      if (produced < 0) return Failed("cannot convert samples", produced);
      if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(m_converted->extended_data), produced) < produced)
        return "cannot queue samples";
    }
  }
  if (auto failure = EncodeQueued(true); !failure.empty()) return failure;
  return EncodeAndWrite(m_encoder.get(), m_stream, m_output, nullptr, m_packet);
}

}  // namespace reelsmith::bench
