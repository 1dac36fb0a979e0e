// Creating the streams of an output from the current output options: the
// encoder lookup, the stream's encoder context and the formats matched to
// what the encoder accepts. The encoder contexts are opened at set-up.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/FFmpeg.h"

namespace reelsmith::engine {
namespace {

using component::llWarning;

// av_d2q keeps both the numerator and the denominator of the returned fraction at or below this
// limit, so an inexact ratio comes back as the closest such fraction.
constexpr int kAspectTermLimit = 255;  // numerator and denominator of a sample aspect ratio

// The sample aspect ratio that gives the option state's frame aspect ratio
// on its frame size (a 4:3 frame when the size is unknown).
AVRational SampleAspect(const TOptionState& opt) {
  // The frame aspect is divided by the frame's own width/height shape. For example, 16/9 on
  // 720x576 gives 16/9*576/720 = 1.4222, which av_d2q turns into 64/45. With a zero width or
  // height, a 4/3 aspect gives 1, meaning square pixels.
  const double ratio = opt.frameWidth * opt.frameHeight != 0
                           ? static_cast<double>(opt.frameAspectRatio) * opt.frameHeight / opt.frameWidth
                           : static_cast<double>(opt.frameAspectRatio) * 3.0 / 4.0;
  return ff::avutil.av_d2q(ratio, kAspectTermLimit);
}

// The layout of a channel mask when it has that many channels, else the
// default layout of the count.
void SetChannelLayout(AVCodecContext* codec, std::uint64_t mask, int channels) {
  // The old layout is released first, because from_mask and default both write a fresh layout into
  // the field.
  ff::avutil.av_channel_layout_uninit(&codec->ch_layout);
  // A mask is kept only if it converts and names exactly the requested number of channels. For
  // example, mask 0x3 (two channels) with channels = 6 fails the count check and falls through to
  // the default six-channel layout.
  if (mask != 0 && ff::avutil.av_channel_layout_from_mask(&codec->ch_layout, mask) == 0 &&
      codec->ch_layout.nb_channels == channels)
    return;
  // No layout (or one of another count): the usual layout of that many
  // channels, as encoders chose one for an unset layout before.
  ff::avutil.av_channel_layout_uninit(&codec->ch_layout);
  ff::avutil.av_channel_layout_default(&codec->ch_layout, channels);
}

// "start,end,q/start,end,q/...": a positive q fixes the quantiser of those
// frames, zero or negative -q percent scales their quality.
std::vector<RcOverride> ParseRateControlOverride(const std::string& text) {
  // An empty string yields no entries and is not an error.
  std::vector<RcOverride> entries;
  if (text.empty()) return entries;
  for (const char* position = text.c_str(); position;) {
    int start = 0, end = 0, q = 0;
    // Every segment must start with three integers, or the whole option is rejected. A trailing
    // '/' leaves an empty segment, which sscanf cannot read, so it also throws.
    if (std::sscanf(position, "%d,%d,%d", &start, &end, &q) != 3) throw FFmpegException("error parsing rc_override");
    RcOverride entry{};
    entry.start_frame = start;
    entry.end_frame = end;
    // For example, "0,99,-50/100,199,4" gives frames 0-99 with qscale 0 and factor 0.5, then
    // frames 100-199 with qscale 4 and factor 1.0. A q of exactly 0 gives factor 0.
    if (q > 0) {
      entry.qscale = q;
      entry.quality_factor = 1.0f;
    } else {
      entry.qscale = 0;
      entry.quality_factor = static_cast<float>(-q) / 100.0f;
    }
    entries.push_back(entry);
    // The loop stops when no further '/' follows; otherwise parsing resumes just past the
    // separator.
    position = std::strchr(position, '/');
    if (position) ++position;
  }
  return entries;
}

// A copy the codec context owns: avcodec_free_context releases it with av_free.
template <typename T>
T* LibraryCopy(const T* data, std::size_t count) {
  // The memory comes from the library allocator rather than new, because the context frees it. The
  // copy is byte-wise, so T must be trivially copyable. An allocation failure throws.
  auto* copy = static_cast<T*>(ff::avutil.av_mallocz(sizeof(T) * count));
  if (!copy) throw FFmpegException("av_mallocz fail");
  std::memcpy(copy, data, sizeof(T) * count);
  return copy;
}

// Only a non-empty language is written. It is then cleared, so it applies to this one stream and
// the next stream of the type starts without a language.
void SetLanguage(AVStream* stream, std::string& language) {
  if (language.empty()) return;
  ff::avutil.av_dict_set(&stream->metadata, "language", language.c_str(), 0);
  language.clear();
}

}  // namespace

// An empty name succeeds with a null codec, leaving the choice to the caller. An unknown name, a
// codec of the wrong media type, or a refused experimental codec each set m_lastError and return
// false.
bool TCustomFFmpeg::find_codec(const std::string& name, AVMediaType type, bool encoder, int strict,
                               const AVCodec*& codec) {
  codec = nullptr;
  if (name.empty()) return true;
  const std::string kind = encoder ? "encoder" : "decoder";
  const AVCodec* found = encoder ? ff::avcodec.avcodec_find_encoder_by_name(name.c_str())
                                 : ff::avcodec.avcodec_find_decoder_by_name(name.c_str());
  if (!found) {
    m_lastError = "Unknown " + kind + " '" + name + "'";
    return false;
  }
  if (found->type != type) {
    m_lastError = "Invalid " + kind + " type '" + name + "'";
    return false;
  }
  // Experimental codecs are refused unless strictness is at or below FF_COMPLIANCE_EXPERIMENTAL;
  // for example, the default strictness 0 is above it.
  if ((found->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && strict > FF_COMPLIANCE_EXPERIMENTAL) {
    std::string text = kind + " '" + found->name +
                       "' is experimental and might produce bad results.\r\n"
                       "Add '-strict experimental' if you want to use it.";
    // The library's default codec for the same id is suggested in the message only when that codec
    // is not experimental itself.
    const AVCodec* usual =
        encoder ? ff::avcodec.avcodec_find_encoder(found->id) : ff::avcodec.avcodec_find_decoder(found->id);
    if (usual && !(usual->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
      text += "\r\nOr use the non experimental " + kind + " '" + usual->name + "'.";
    m_lastError = text;
    return false;
  }
  codec = found;
  return true;
}

// The requested format is kept when the encoder lists it; otherwise the first listed format is
// used. The DV case is tested before the list, because the encoder lists 4:2:0 and the loop would
// keep it.
void TCustomFFmpeg::choose_pixel_format(AVCodecContext* codec, const AVCodec* encoder) {
  if (!encoder || !encoder->pix_fmts) return;
  // 25 Mbit/s DV samples 525-line (NTSC) pictures 4:1:1; the encoder lists
  // 4:2:0 for the 625-line ones and refuses it at 480 lines.
  if (codec->codec_id == AV_CODEC_ID_DVVIDEO && codec->height == 480 && codec->pix_fmt == AV_PIX_FMT_YUV420P) {
    codec->pix_fmt = AV_PIX_FMT_YUV411P;
    return;
  }
  for (const AVPixelFormat* format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
    if (*format == codec->pix_fmt) return;
  // MJPEG takes planar 4:2:0 and 4:2:2 when non-standard output is allowed.
  if (codec->codec_id == AV_CODEC_ID_MJPEG && codec->strict_std_compliance < 0 &&
      (codec->pix_fmt == AV_PIX_FMT_YUV420P || codec->pix_fmt == AV_PIX_FMT_YUV422P))
    return;
  // This fallback also covers an unset request: framePixelFormat -1 is AV_PIX_FMT_NONE, which no
  // list contains.
  codec->pix_fmt = encoder->pix_fmts[0];
}

// This follows the same rule as pixel formats: keep the requested format if it is listed, else
// take the encoder's first format.
void TCustomFFmpeg::choose_sample_format(AVCodecContext* codec, const AVCodec* encoder) {
  if (!encoder || !encoder->sample_fmts) return;
  for (const AVSampleFormat* format = encoder->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
    if (*format == codec->sample_fmt) return;
  codec->sample_fmt = encoder->sample_fmts[0];
}

// The nearest rate by absolute difference is chosen, and on a tie the earlier entry wins. For
// example, 32000 requested from 8000, 22050, 44100 and 48000 gives differences 24000, 9950, 12100
// and 16000, so 22050 is chosen and a warning is logged. An absent or empty list leaves the rate
// untouched.
void TCustomFFmpeg::choose_sample_rate(AVCodecContext* codec, const AVCodec* encoder) {
  if (!encoder || !encoder->supported_samplerates || encoder->supported_samplerates[0] == 0) return;
  int best = encoder->supported_samplerates[0];
  for (const int* rate = encoder->supported_samplerates; *rate != 0; ++rate)
    if (std::abs(*rate - codec->sample_rate) < std::abs(best - codec->sample_rate)) best = *rate;
  if (best == codec->sample_rate) return;
  LogFmt(llWarning, "Requested sampling rate unsupported using closest supported (%d)", best);
  codec->sample_rate = best;
}

// codecId is set on both paths. Without a name, the codec is guessed from the output format and
// URL, and the returned encoder is null if the library has none for that id. With a name, a lookup
// failure becomes an exception carrying m_lastError.
const AVCodec* TCustomFFmpeg::ChooseEncoder(const TOutputFile& output, AVMediaType type, const std::string& name,
                                            AVCodecID& codecId) {
  const AVCodec* encoder = nullptr;
  if (name.empty()) {
    codecId = ff::avformat.av_guess_codec(output.context->oformat, nullptr, output.context->url, nullptr, type);
    return ff::avcodec.avcodec_find_encoder(codecId);
  }
  // The strictness lives in the type's option context, where "strict" is
  // set and from where it reaches the stream's encoder context.
  if (!find_codec(name, type, true, m_codecOptions[type]->strict_std_compliance, encoder))
    throw FFmpegException(m_lastError);
  codecId = encoder->id;
  return encoder;
}

void TCustomFFmpeg::ApplyEncoderOptions(AVCodecContext* codec, const AVCodec* encoder, TPrivateOptionKind kind,
                                        int mask) {
  // Only options whose flags match the mask are copied from the type's option context.
  apply_context_options(codec, m_codecOptions[codec->codec_type].get(), mask);
  // Only private data that starts with its class can take options by name.
  if (encoder && encoder->priv_class && codec->priv_data) apply_private_options(codec->priv_data, kind, mask);
}

TOutputStreamSetup& TCustomFFmpeg::AddOutputStream(TOutputFile& output, AVMediaType type, const AVCodec* encoder) {
  // The pending per-type options are chosen here: the codec name is cleared if allocation fails,
  // and the bitstream filters move into the new stream.
  std::string& codecName = type == AVMEDIA_TYPE_VIDEO   ? m_opt.videoCodecName
                           : type == AVMEDIA_TYPE_AUDIO ? m_opt.audioCodecName
                                                        : m_opt.subtitleCodecName;
  TBitstreamFilterChain& pendingFilters = type == AVMEDIA_TYPE_VIDEO   ? m_opt.videoBitstreamFilters
                                          : type == AVMEDIA_TYPE_AUDIO ? m_opt.audioBitstreamFilters
                                                                       : m_opt.subtitleBitstreamFilters;
  TOutputStreamSetup setup;
  setup.codec.reset(ff::avcodec.avcodec_alloc_context3(encoder));
  // The stream is created only after its encoder context exists, so a failure of either is
  // reported as one error.
  if (setup.codec) setup.stream = ff::avformat.avformat_new_stream(output.context.get(), nullptr);
  if (!setup.stream) {
    codecName.clear();
    throw FFmpegException("Could not alloc stream");
  }
  const int index = setup.stream->index;
  // Stream indices at or beyond kMaxStreams get id 0.
  setup.stream->id = index < kMaxStreams ? m_opt.streamIds[index] : 0;
  setup.codec->codec_type = type;
  setup.codec->thread_count = m_opt.threadCount;
  setup.encoder = encoder;
  setup.bitstreamFilters = std::move(pendingFilters);
  // The filters are cleared explicitly, so the next stream of this type starts with none.
  pendingFilters.clear();
  output.streams.push_back(std::move(setup));
  return output.streams.back();
}

void TCustomFFmpeg::SetupGlobalHeader(TOutputFile& output, AVCodecContext* codec, AVMediaType type) {
  // The option context gets the flags too, so that a "flags" value copied
  // from it later keeps them.
  AVCodecContext* options = m_codecOptions[type].get();
  const bool formatWantsGlobalHeader = output.context->oformat->flags & AVFMT_GLOBALHEADER;
  // Only video reads the mode, so audio always follows the format. Bit 1 forces global headers and
  // bit 2 forces local ones; 0 follows AVFMT_GLOBALHEADER. For example, mode 2 turns on local
  // headers and leaves global headers off even when the format wants them.
  const int mode = type == AVMEDIA_TYPE_VIDEO ? m_opt.videoGlobalHeader : 0;
  if ((mode & 1) || (mode == 0 && formatWantsGlobalHeader)) {
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    options->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (mode & 2) {
    codec->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
    options->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
  }
}

void TCustomFFmpeg::new_video_stream(TOutputFile& output) {
  const AVCodec* encoder = nullptr;
  AVCodecID codecId = AV_CODEC_ID_NONE;
  std::vector<RcOverride> rateControlOverride;
  // Everything that can fail is checked before the stream exists.
  if (!m_opt.videoStreamCopy) {
    encoder = ChooseEncoder(output, AVMEDIA_TYPE_VIDEO, m_opt.videoCodecName, codecId);
    rateControlOverride = ParseRateControlOverride(m_opt.rcOverride);
  }
  TOutputStreamSetup& setup = AddOutputStream(output, AVMEDIA_TYPE_VIDEO, encoder);
  AVCodecContext* codec = setup.codec.get();
  AVStream* stream = setup.stream;
  if (m_opt.videoCodecTag != 0) codec->codec_tag = m_opt.videoCodecTag;
  SetupGlobalHeader(output, codec, AVMEDIA_TYPE_VIDEO);

  if (m_opt.videoStreamCopy) {
    setup.streamCopy = true;
    codec->sample_aspect_ratio = stream->sample_aspect_ratio = SampleAspect(m_opt);
  } else {
    // Without a requested rate, 25 frames per second is assumed.
    AVRational rate = m_opt.frameRateNum != 0 ? AVRational{m_opt.frameRateNum, m_opt.frameRateDen} : AVRational{25, 1};
    codec->codec_id = codecId;
    ApplyEncoderOptions(codec, encoder, TPrivateOptionKind::Video,
                        AV_OPT_FLAG_ENCODING_PARAM | AV_OPT_FLAG_VIDEO_PARAM);
    // Unless forceFps is set, the rate snaps to the encoder's nearest listed rate. The time base
    // is its inverse, so 30000/1001 gives 1001/30000.
    if (encoder && encoder->supported_framerates && !m_opt.forceFps)
      rate = encoder->supported_framerates[ff::avutil.av_find_nearest_q_idx(rate, encoder->supported_framerates)];
    codec->time_base = AVRational{rate.den, rate.num};
    codec->framerate = rate;
    codec->width = m_opt.frameWidth;
    codec->height = m_opt.frameHeight;
    codec->sample_aspect_ratio = stream->sample_aspect_ratio = SampleAspect(m_opt);
    codec->pix_fmt = static_cast<AVPixelFormat>(m_opt.framePixelFormat);
    choose_pixel_format(codec, encoder);
    // A GOP size of 0 makes every frame an intra frame.
    if (m_opt.intraOnly) codec->gop_size = 0;
    // The stream's own quality field is gone; the global quality carries it.
    if (m_opt.videoQScale != 0.0f || m_opt.sameQuality) {
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      // The quality scale is converted into lambda units. With sameQuality and no scale, the flag
      // is set with global_quality 0.
      codec->global_quality = static_cast<int>(FF_QP2LAMBDA * m_opt.videoQScale);
    }
    if (m_opt.intraMatrix) codec->intra_matrix = LibraryCopy(m_opt.intraMatrix->data(), m_opt.intraMatrix->size());
    if (m_opt.interMatrix) codec->inter_matrix = LibraryCopy(m_opt.interMatrix->data(), m_opt.interMatrix->size());
    if (!rateControlOverride.empty()) {
      codec->rc_override = LibraryCopy(rateControlOverride.data(), rateControlOverride.size());
      codec->rc_override_count = static_cast<int>(rateControlOverride.size());
    }
    // This runs after the options are applied, so a preset's bufsize counts. For example, a buffer
    // of 4000000 starts at 3000000 occupancy.
    if (codec->rc_initial_buffer_occupancy == 0) codec->rc_initial_buffer_occupancy = codec->rc_buffer_size * 3 / 4;
    // The motion-estimation threshold has no successor in these libraries.
    codec->intra_dc_precision = m_opt.intraDcPrecision - 8;
    if (m_opt.doPsnr) codec->flags |= AV_CODEC_FLAG_PSNR;
    // Pass 1 writes rate statistics and pass 2 reads them back; any other value sets neither flag.
    if (m_opt.doPass == 1) codec->flags |= AV_CODEC_FLAG_PASS1;
    if (m_opt.doPass == 2) codec->flags |= AV_CODEC_FLAG_PASS2;
  }

  SetLanguage(stream, m_opt.videoLanguage);
  // The per-stream options are reset so the next video stream starts from defaults, not from this
  // stream's choices.
  m_opt.videoDisable = false;
  m_opt.videoCodecName.clear();
  m_opt.videoStreamCopy = false;
  m_opt.framePixelFormat = -1;
}

void TCustomFFmpeg::new_audio_stream(TOutputFile& output) {
  const AVCodec* encoder = nullptr;
  AVCodecID codecId = AV_CODEC_ID_NONE;
  if (!m_opt.audioStreamCopy) encoder = ChooseEncoder(output, AVMEDIA_TYPE_AUDIO, m_opt.audioCodecName, codecId);
  TOutputStreamSetup& setup = AddOutputStream(output, AVMEDIA_TYPE_AUDIO, encoder);
  AVCodecContext* codec = setup.codec.get();
  if (m_opt.audioCodecTag != 0) codec->codec_tag = m_opt.audioCodecTag;
  SetupGlobalHeader(output, codec, AVMEDIA_TYPE_AUDIO);

  if (m_opt.audioStreamCopy) {
    setup.streamCopy = true;
    // A copied stream still gets its layout and rate, so the muxer can describe it.
    SetChannelLayout(codec, m_opt.channelLayout, m_opt.audioChannels);
    codec->sample_rate = m_opt.audioSampleRate;
  } else {
    codec->codec_id = codecId;
    ApplyEncoderOptions(codec, encoder, TPrivateOptionKind::Audio,
                        AV_OPT_FLAG_ENCODING_PARAM | AV_OPT_FLAG_AUDIO_PARAM);
    // Any audio quality above -99999.0 counts as a request for fixed-quality encoding.
    if (m_opt.audioQScale > -99999.0f) {
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      codec->global_quality = static_cast<int>(FF_QP2LAMBDA * m_opt.audioQScale);
    }
    SetChannelLayout(codec, m_opt.channelLayout, m_opt.audioChannels);
    codec->sample_fmt = static_cast<AVSampleFormat>(m_opt.audioSampleFormat);
    codec->sample_rate = m_opt.audioSampleRate;
    // The requested format and rate are set first and then narrowed to what the encoder lists.
    choose_sample_format(codec, encoder);
    choose_sample_rate(codec, encoder);
  }
  // One tick per sample, so 48000 Hz gives a time base of 1/48000. This applies to both the copy
  // and encode paths.
  codec->time_base = AVRational{1, codec->sample_rate};

  SetLanguage(setup.stream, m_opt.audioLanguage);
  m_opt.audioDisable = false;
  m_opt.audioCodecName.clear();
  m_opt.audioStreamCopy = false;
}

void TCustomFFmpeg::new_subtitle_stream(TOutputFile& output) {
  const AVCodec* encoder = nullptr;
  AVCodecID codecId = AV_CODEC_ID_NONE;
  if (!m_opt.subtitleStreamCopy)
    encoder = ChooseEncoder(output, AVMEDIA_TYPE_SUBTITLE, m_opt.subtitleCodecName, codecId);
  TOutputStreamSetup& setup = AddOutputStream(output, AVMEDIA_TYPE_SUBTITLE, encoder);
  AVCodecContext* codec = setup.codec.get();
  // Unlike video and audio, subtitles get no global-header setup.
  if (m_opt.subtitleCodecTag != 0) codec->codec_tag = m_opt.subtitleCodecTag;

  if (m_opt.subtitleStreamCopy) {
    setup.streamCopy = true;
  } else {
    codec->codec_id = codecId;
    ApplyEncoderOptions(codec, encoder, TPrivateOptionKind::Subtitle,
                        AV_OPT_FLAG_ENCODING_PARAM | AV_OPT_FLAG_SUBTITLE_PARAM);
  }

  SetLanguage(setup.stream, m_opt.subtitleLanguage);
  m_opt.subtitleDisable = false;
  m_opt.subtitleCodecName.clear();
  m_opt.subtitleStreamCopy = false;
}

}  // namespace reelsmith::engine
