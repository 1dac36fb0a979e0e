#include "support/MediaMaker.h"

#include "support/DirectOwners.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <system_error>

namespace reelsmith::test {
namespace {

constexpr uint8_t kBlack = 16;
constexpr uint8_t kWhite = 235;
constexpr uint8_t kNeutralChroma = 128;
constexpr double kToneHz = 440.0;
constexpr double kToneLevel = 0.25;
// Samples per frame for encoders that take any frame size (PCM).
constexpr int kVariableFrameSamples = 1024;

std::string Failed(const std::string& step, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return step + ": " + text;
}

// One encoder feeding one stream of the output.
struct Track {
  const char* kind = "";  // "video" or "audio", for messages
  CodecPtr codec;
  AVStream* stream = nullptr;  // owned by the output context
  FramePtr frame;              // in the encoder's format; refilled for every send
  int64_t next = 0;            // index of the next frame (audio: of its first sample)
  int64_t end = 0;             // first index past the clip: frame count or sample count
  int64_t nextPts = 0;         // pts of the next frame, in the encoder's time base
  std::map<int64_t, int> durations;  // pts -> duration of the pictures of a variable rate
};

struct VideoTrack : Track {
  std::vector<int> ticks;  // picture durations of a variable rate, cycled; empty: one tick each
  // Set only when the encoder does not take YUV 4:2:0: the picture is drawn
  // into `source` and converted into `frame`.
  FramePtr source;
  ScalerPtr scaler;
};

struct AudioTrack : Track {
  int frameSamples = 0;
  bool padLastFrame = false;  // the encoder takes only whole frames
  std::vector<float> tone;    // one frame of the tone; every channel reads it
  ResamplerPtr converter;     // planar float -> the encoder's sample format
};

// The scaler warns about the full-range "J" formats; it gets the plain
// format with the range set apart instead, which converts the same.
AVPixelFormat WithoutFullRange(AVPixelFormat format, bool& fullRange) {
  fullRange = true;
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: fullRange = false; return format;
  }
}

std::string CheckCodecFits(const AVFormatContext* output, const AVCodec* codec, const char* kind) {
  // 0 is a definite no; a negative answer means the muxer does not say, and
  // the header step will tell.
  if (avformat_query_codec(output->oformat, codec->id, FF_COMPLIANCE_NORMAL) == 0)
    return std::string("container '") + output->oformat->name + "' cannot hold " + kind + " codec '" +
           codec->name + "'";
  return {};
}

std::string AddStream(AVFormatContext* output, Track& track, const std::string& language) {
  track.stream = avformat_new_stream(output, nullptr);
  if (!track.stream) return std::string("cannot add the ") + track.kind + " stream";
  const int error = avcodec_parameters_from_context(track.stream->codecpar, track.codec.get());
  if (error < 0) return Failed(std::string("cannot describe the ") + track.kind + " stream", error);
  // A hint only: the muxer picks the final time base in avformat_write_header.
  track.stream->time_base = track.codec->time_base;
  if (!language.empty() && av_dict_set(&track.stream->metadata, "language", language.c_str(), 0) < 0)
    return std::string("cannot tag the ") + track.kind + " stream language";
  return {};
}

std::string OpenVideo(AVFormatContext* output, const ClipShape& shape, VideoTrack& video, bool cover = false) {
  video.kind = cover ? "cover" : "video";
  const AVCodec* codec = avcodec_find_encoder_by_name(shape.videoCodec.c_str());
  if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) return "no video encoder named '" + shape.videoCodec + "'";
  // Muxers that take only attached pictures as video (MP3) say no to the codec itself.
  if (!cover)
    if (auto error = CheckCodecFits(output, codec, "video"); !error.empty()) return error;

  video.codec.reset(avcodec_alloc_context3(codec));
  if (!video.codec) return "cannot allocate the video encoder";
  AVCodecContext* context = video.codec.get();
  AVRational rate{};
  av_reduce(&rate.num, &rate.den, shape.frameRateNum, shape.frameRateDen, INT32_MAX);
  context->width = shape.width;
  context->height = shape.height;
  context->framerate = rate;
  context->time_base = shape.frameTicks.empty() ? av_inv_q(rate) : AVRational{1, 1000};
  context->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  if (shape.sampleAspectNum > 0) context->sample_aspect_ratio = AVRational{shape.sampleAspectNum, shape.sampleAspectDen};
  if (shape.videoBitRate > 0) context->bit_rate = shape.videoBitRate;
  if (output->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (!sws_isSupportedOutput(context->pix_fmt))
    return "cannot make pictures in pixel format '" + std::string(av_get_pix_fmt_name(context->pix_fmt)) +
           "' for video encoder '" + shape.videoCodec + "'";
  int error = avcodec_open2(context, codec, nullptr);
  if (error < 0) return Failed("cannot open video encoder '" + shape.videoCodec + "'", error);

  if (auto failure = AddStream(output, video, shape.videoLanguage); !failure.empty()) return failure;
  if (cover) video.stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
  video.stream->avg_frame_rate = rate;
  video.stream->sample_aspect_ratio = context->sample_aspect_ratio;

  const auto allocatePicture = [&](FramePtr& picture, AVPixelFormat format) {
    picture.reset(av_frame_alloc());
    if (!picture) return AVERROR(ENOMEM);
    picture->format = format;
    picture->width = shape.width;
    picture->height = shape.height;
    return av_frame_get_buffer(picture.get(), 0);
  };
  if ((error = allocatePicture(video.frame, context->pix_fmt)) < 0)
    return Failed("cannot allocate a video frame", error);
  if (context->pix_fmt != AV_PIX_FMT_YUV420P) {
    if ((error = allocatePicture(video.source, AV_PIX_FMT_YUV420P)) < 0)
      return Failed("cannot allocate a video frame", error);
    const std::string cannotConvert =
        "cannot convert pictures to pixel format '" + std::string(av_get_pix_fmt_name(context->pix_fmt)) + "'";
    bool fullRange = false;
    const AVPixelFormat target = WithoutFullRange(context->pix_fmt, fullRange);
    // Same size on both sides, so the cheapest filter loses nothing.
    video.scaler.reset(sws_getContext(shape.width, shape.height, AV_PIX_FMT_YUV420P, shape.width, shape.height, target,
                                      SWS_POINT, nullptr, nullptr, nullptr));
    if (!video.scaler) return cannotConvert;
    if (fullRange) {
      const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
      if (sws_setColorspaceDetails(video.scaler.get(), coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16) < 0)
        return cannotConvert;
    }
  }
  video.ticks = shape.frameTicks;
  if (video.ticks.empty()) {
    video.end = std::max<int64_t>(1, std::llround(shape.seconds * rate.num / rate.den));
  } else {
    const int64_t clipTicks = std::llround(shape.seconds * 1000);
    for (int64_t start = 0; start < clipTicks || video.end == 0; ++video.end)
      start += video.ticks[video.end % video.ticks.size()];
  }
  return {};
}

std::string OpenAudio(AVFormatContext* output, const ClipShape& shape, AudioTrack& audio) {
  audio.kind = "audio";
  const AVCodec* codec = avcodec_find_encoder_by_name(shape.audioCodec.c_str());
  if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) return "no audio encoder named '" + shape.audioCodec + "'";
  if (auto error = CheckCodecFits(output, codec, "audio"); !error.empty()) return error;

  if (const int* rates = codec->supported_samplerates) {
    while (*rates && *rates != shape.sampleRate) ++rates;
    if (!*rates)
      return "audio encoder '" + shape.audioCodec + "' cannot take " + std::to_string(shape.sampleRate) + " Hz";
  }
  audio.codec.reset(avcodec_alloc_context3(codec));
  if (!audio.codec) return "cannot allocate the audio encoder";
  AVCodecContext* context = audio.codec.get();
  // A default layout is in native order and owns no memory; the context's
  // release call uninitializes it all the same.
  av_channel_layout_default(&context->ch_layout, shape.channels);
  if (const AVChannelLayout* layouts = codec->ch_layouts) {
    while (layouts->nb_channels && av_channel_layout_compare(layouts, &context->ch_layout) != 0) ++layouts;
    if (!layouts->nb_channels)
      return "audio encoder '" + shape.audioCodec + "' cannot take " + std::to_string(shape.channels) + " channels";
  }
  context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  context->sample_rate = shape.sampleRate;
  context->time_base = AVRational{1, shape.sampleRate};
  if (shape.audioBitRate > 0) context->bit_rate = shape.audioBitRate;
  if (output->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int error = avcodec_open2(context, codec, nullptr);
  if (error < 0) return Failed("cannot open audio encoder '" + shape.audioCodec + "'", error);

  if (auto failure = AddStream(output, audio, shape.audioLanguage); !failure.empty()) return failure;

  const bool anySize = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || context->frame_size <= 0;
  audio.frameSamples = anySize ? kVariableFrameSamples : context->frame_size;
  audio.padLastFrame = !anySize && !(codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
  audio.tone.resize(audio.frameSamples);

  audio.frame.reset(av_frame_alloc());
  if (!audio.frame) return "cannot allocate an audio frame";
  audio.frame->format = context->sample_fmt;
  audio.frame->sample_rate = context->sample_rate;
  audio.frame->nb_samples = audio.frameSamples;
  if ((error = av_channel_layout_copy(&audio.frame->ch_layout, &context->ch_layout)) < 0 ||
      (error = av_frame_get_buffer(audio.frame.get(), 0)) < 0)
    return Failed("cannot allocate an audio frame", error);

  SwrContext* converter = nullptr;
  error = swr_alloc_set_opts2(&converter, &context->ch_layout, context->sample_fmt, context->sample_rate,
                              &context->ch_layout, AV_SAMPLE_FMT_FLTP, context->sample_rate, 0, nullptr);
  audio.converter.reset(converter);
  if (error >= 0) error = swr_init(converter);
  if (error < 0)
    return Failed("cannot convert samples to format '" +
                      std::string(av_get_sample_fmt_name(context->sample_fmt)) + "'",
                  error);
  audio.end = std::max<int64_t>(1, std::llround(shape.seconds * shape.sampleRate));
  return {};
}

// Sends `frame` to the track's encoder (nullptr drains it) and writes every
// packet the encoder has ready.
std::string Encode(AVFormatContext* output, Track& track, const AVFrame* frame, AVPacket* packet) {
  AVCodecContext* context = track.codec.get();
  int error = avcodec_send_frame(context, frame);
  if (error < 0) return Failed(std::string("cannot encode ") + track.kind, error);
  for (;;) {
    error = avcodec_receive_packet(context, packet);
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return {};
    if (error < 0) return Failed(std::string("cannot encode ") + track.kind, error);
    // Containers that store durations need one on every picture, the last included.
    if (context->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0) {
      const auto known = track.durations.find(packet->pts);
      packet->duration = known != track.durations.end() ? known->second : 1;
    }
    av_packet_rescale_ts(packet, context->time_base, track.stream->time_base);
    packet->stream_index = track.stream->index;
    // Takes over the packet's reference, success or not. The muxer may
    // write other streams' queued packets here, so the error names no stream.
    error = av_interleaved_write_frame(output, packet);
    if (error < 0) return Failed("cannot write packets to the container", error);
  }
}

// Draws frame `index` into a YUV 4:2:0 picture; MediaMaker.h describes the
// parts that readers rely on.
void DrawPicture(AVFrame* picture, int64_t index) {
  const int width = picture->width;
  const int height = picture->height;
  const int strip = std::max(1, height / 8);
  const int square = std::max(2, std::min(width, height) / 8);
  const int squareX = static_cast<int>(index * 4 % std::max(1, width - square));
  const int squareY = strip + (height - strip - square) / 2;
  const int shift = static_cast<int>(index % 256);

  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
    if (y < strip) {
      for (int x = 0; x < width; ++x) {
        const int bit = x * kFrameMarkerBits / width;
        row[x] = (index >> bit) & 1 ? kWhite : kBlack;
      }
      continue;
    }
    const bool squareRow = y >= squareY && y < squareY + square;
    for (int x = 0; x < width; ++x) {
      // A triangle wave rather than a sawtooth: no hard edges to inflate the bit rate.
      const int phase = (x + 2 * y + 3 * shift) & 255;
      row[x] = static_cast<uint8_t>(48 + (phase < 128 ? phase : 255 - phase));
      if (squareRow && x >= squareX && x < squareX + square) row[x] = kWhite;
    }
  }
  const int chromaWidth = (width + 1) / 2;
  const int chromaHeight = (height + 1) / 2;
  for (int y = 0; y < chromaHeight; ++y) {
    uint8_t* u = picture->data[1] + static_cast<ptrdiff_t>(y) * picture->linesize[1];
    uint8_t* v = picture->data[2] + static_cast<ptrdiff_t>(y) * picture->linesize[2];
    const bool inStrip = 2 * y < strip;
    for (int x = 0; x < chromaWidth; ++x) {
      u[x] = inStrip ? kNeutralChroma : static_cast<uint8_t>(96 + ((x + shift) & 63));
      v[x] = inStrip ? kNeutralChroma : static_cast<uint8_t>(96 + ((y + 2 * shift) & 63));
    }
  }
}

std::string SendPicture(AVFormatContext* output, VideoTrack& video, AVPacket* packet) {
  AVFrame* frame = video.frame.get();
  // The encoder may still hold the previous picture as a reference.
  int error = av_frame_make_writable(frame);
  if (error < 0) return Failed("cannot allocate a video frame", error);
  if (video.scaler) {
    AVFrame* source = video.source.get();
    DrawPicture(source, video.next);
    error = sws_scale(video.scaler.get(), source->data, source->linesize, 0, source->height, frame->data,
                      frame->linesize);
    if (error < 0) return Failed("cannot convert a picture", error);
  } else {
    DrawPicture(frame, video.next);
  }
  frame->pts = video.nextPts;
  const int duration = video.ticks.empty() ? 1 : video.ticks[video.next % video.ticks.size()];
  if (!video.ticks.empty()) video.durations[frame->pts] = duration;
  video.nextPts += duration;
  ++video.next;
  return Encode(output, video, frame, packet);
}

std::string SendSamples(AVFormatContext* output, AudioTrack& audio, AVPacket* packet) {
  AVFrame* frame = audio.frame.get();
  int error = av_frame_make_writable(frame);
  if (error < 0) return Failed("cannot allocate an audio frame", error);
  const int64_t left = audio.end - audio.next;
  const int count = static_cast<int>(std::min<int64_t>(audio.frameSamples, left));
  const int sent = audio.padLastFrame ? audio.frameSamples : count;
  const double step = 2 * std::numbers::pi * kToneHz / audio.codec->sample_rate;
  for (int i = 0; i < sent; ++i)
    audio.tone[i] = i < count ? static_cast<float>(kToneLevel * std::sin(step * (audio.next + i))) : 0.0f;
  std::vector<const uint8_t*> planes(audio.codec->ch_layout.nb_channels,
                                     reinterpret_cast<const uint8_t*>(audio.tone.data()));
  // Same rate on both sides: the converter keeps no samples back.
  error = swr_convert(audio.converter.get(), frame->extended_data, sent, planes.data(), sent);
  if (error < 0) return Failed("cannot convert samples", error);
  if (error != sent) return "cannot convert samples: the converter held some back";
  frame->nb_samples = sent;
  frame->pts = audio.next;
  audio.next += count;
  audio.nextPts = audio.next;
  return Encode(output, audio, frame, packet);
}

std::string CheckShape(const ClipShape& shape) {
  if (shape.videoCodec.empty() && shape.audioCodec.empty()) return "a clip needs a video or an audio codec";
  if (!std::isfinite(shape.seconds) || shape.seconds <= 0) return "clip length must be a positive number of seconds";
  if ((!shape.videoCodec.empty() || !shape.coverCodec.empty()) && (shape.width <= 0 || shape.height <= 0))
    return "picture size must be positive";
  if (!shape.videoCodec.empty()) {
    if (shape.frameRateNum <= 0 || shape.frameRateDen <= 0) return "frame rate must be positive";
    for (const int ticks : shape.frameTicks)
      if (ticks <= 0) return "picture durations must be positive";
    if (!std::isfinite(shape.secondVideoRate) || shape.secondVideoRate < 0)
      return "the second video's rate must not be negative";
    if (shape.sampleAspectNum < 0 || (shape.sampleAspectNum > 0 && shape.sampleAspectDen <= 0))
      return "sample aspect ratio must be positive";
  }
  if (!shape.audioCodec.empty()) {
    if (shape.sampleRate <= 0) return "sample rate must be positive";
    if (shape.channels <= 0 || shape.channels > 64) return "channel count must be between 1 and 64";
  }
  return {};
}

// Writes the clip. `touched` becomes true once `path` may hold something of
// ours, so that the caller removes it on failure after every library object
// here is released (the file is closed).
std::string WriteClip(const std::string& path, const ClipShape& shape, bool& touched) {
  if (auto error = CheckShape(shape); !error.empty()) return error;

  AVFormatContext* created = nullptr;
  int error = avformat_alloc_output_context2(&created, nullptr,
                                             shape.container.empty() ? nullptr : shape.container.c_str(), path.c_str());
  OutputPtr output(created);
  if (error < 0 || !output)
    return shape.container.empty() ? Failed("cannot tell the container from the file name '" + path + "'", error)
                                   : Failed("no container named '" + shape.container + "'", error);

  VideoTrack video;
  VideoTrack stills;
  VideoTrack cover;
  AudioTrack audio;
  if (!shape.videoCodec.empty())
    if (auto failure = OpenVideo(output.get(), shape, video); !failure.empty()) return failure;
  if (!shape.videoCodec.empty() && shape.secondVideoRate > 0) {
    ClipShape second = shape;
    second.width = std::max(2, shape.width / 4 * 2);
    second.height = std::max(2, shape.height / 4 * 2);
    const AVRational rate = av_d2q(shape.secondVideoRate, 1000);
    second.frameRateNum = rate.num;
    second.frameRateDen = rate.den;
    second.frameTicks.clear();
    if (auto failure = OpenVideo(output.get(), second, stills); !failure.empty()) return failure;
  }
  if (!shape.audioCodec.empty())
    if (auto failure = OpenAudio(output.get(), shape, audio); !failure.empty()) return failure;
  if (!shape.coverCodec.empty()) {
    ClipShape still = shape;
    still.videoCodec = shape.coverCodec;
    still.frameRateNum = 1;
    still.frameRateDen = 1;
    still.frameTicks.clear();
    still.videoLanguage.clear();
    if (auto failure = OpenVideo(output.get(), still, cover, true); !failure.empty()) return failure;
  }
  for (const auto& [key, value] : shape.fileMetadata)
    if (av_dict_set(&output->metadata, key.c_str(), value.c_str(), 0) < 0) return "cannot set the tag '" + key + "'";

  if (output->oformat->flags & AVFMT_NOFILE) {
    touched = true;  // the muxer creates its file itself
  } else {
    error = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (error < 0) return Failed("cannot create '" + path + "'", error);
    touched = true;
  }
  error = avformat_write_header(output.get(), nullptr);
  if (error < 0) return Failed("cannot write the container header", error);

  PacketPtr packet(av_packet_alloc());
  if (!packet) return "cannot allocate a packet";
  // The MP3 muxer holds the sound back until every picture has come.
  if (cover.codec) {
    if (auto failure = SendPicture(output.get(), cover, packet.get()); !failure.empty()) return failure;
    if (auto failure = Encode(output.get(), cover, nullptr, packet.get()); !failure.empty()) return failure;
  }
  const std::array<Track*, 3> tracks{&video, &stills, &audio};
  for (;;) {
    // The track whose next frame starts first; video before audio on a tie.
    Track* due = nullptr;
    for (Track* track : tracks) {
      if (!track->codec || track->next >= track->end) continue;
      if (!due || av_compare_ts(track->nextPts, track->codec->time_base, due->nextPts, due->codec->time_base) < 0)
        due = track;
    }
    if (!due) break;
    auto failure = due == &audio ? SendSamples(output.get(), audio, packet.get())
                                 : SendPicture(output.get(), static_cast<VideoTrack&>(*due), packet.get());
    if (!failure.empty()) return failure;
  }
  for (Track* track : tracks)
    if (track->codec)
      if (auto failure = Encode(output.get(), *track, nullptr, packet.get()); !failure.empty()) return failure;

  error = av_write_trailer(output.get());
  if (error < 0) return Failed("cannot write the container trailer", error);
  if (!(output->oformat->flags & AVFMT_NOFILE)) {
    error = avio_closep(&output->pb);
    if (error < 0) return Failed("cannot finish writing '" + path + "'", error);
  }
  return {};
}

}  // namespace

std::string MakeClip(const std::string& path, const ClipShape& shape) {
  bool touched = false;
  std::string error = WriteClip(path, shape, touched);
  if (!error.empty() && touched) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return error;
}

int ReadFrameIndex(const std::uint8_t* luma, int linesize, int width, int height) {
  if (!luma || width < kFrameMarkerBits || height <= 0) return -1;
  const int strip = std::max(1, height / 8);
  // The middle half of each cell, clear of edges blurred by compression or scaling.
  const int top = strip / 4;
  const int bottom = std::max(top + 1, strip - strip / 4);
  int index = 0;
  for (int bit = 0; bit < kFrameMarkerBits; ++bit) {
    const int left = bit * width / kFrameMarkerBits;
    const int right = (bit + 1) * width / kFrameMarkerBits;
    const int margin = (right - left) / 4;
    int64_t sum = 0;
    int64_t count = 0;
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* row = luma + static_cast<ptrdiff_t>(y) * linesize;
      for (int x = left + margin; x < right - margin; ++x) sum += row[x];
      count += right - 2 * margin - left;
    }
    if (count <= 0) return -1;
    const int64_t mean = sum / count;
    // Limited-range white and black are 235 and 16, full-range 255 and 0;
    // anything in between is not a marker cell.
    if (mean >= 160)
      index |= 1 << bit;
    else if (mean > 96)
      return -1;
  }
  return index;
}

}  // namespace reelsmith::test
