// The reference's video output: decoded picture -> (hook round trip) ->
// one bicubic scaler pass or the filter graph -> encoder -> muxer.
#include <cstdio>

#include "bench/engine/ReferenceParts.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace reelsmith::bench {
namespace {

// Bicubic is used for the one scaler pass when there is no filter graph and for both bitmap
// scalers of the hook round trip. OpenFilter sets the graph's own scalers to bicubic, so every
// resampling of a picture uses the same interpolation.
constexpr int kScalerFlags = SWS_BICUBIC;
// The 24-bit packed layout the hook round trip converts each picture into and back from.
constexpr AVPixelFormat kBitmapFormat = AV_PIX_FMT_BGR24;

// Keeps the picture's buffers when nobody else holds them.
bool MakeWritablePicture(AVFrame& frame, int width, int height, int format) {
  // The frame is kept only when it already has buffers of the wanted size and format and
  // av_frame_is_writable says no other reference shares them. The encoder or the graph may still
  // hold the previous picture, and writing into it would change a frame they have not finished
  // with. av_frame_unref resets width, height and format, so those must be set after it. Returns
  // false only when new buffers cannot be allocated.
  if (frame.buf[0] && frame.width == width && frame.height == height && frame.format == format &&
      av_frame_is_writable(&frame))
    return true;
  av_frame_unref(&frame);
  frame.width = width;
  frame.height = height;
  frame.format = format;
  return av_frame_get_buffer(&frame, 0) >= 0;
}

}  // namespace

// The order matters: encoder fields and options are set before the filter graph or scaler is
// built, so those read the final size and pixel format. The encoder is opened before its stream is
// described, so avcodec_parameters_from_context copies what opening produced, such as the
// extradata of a global header.
std::string TReferenceVideo::Open(const TVideoSettings& settings, bool hook, int threads, const AVStream& input,
                                  const AVCodecContext& decoder, AVFormatContext* output, AVPacket* packet) {
  m_output = output;
  m_packet = packet;
  m_hook = hook;
  const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
  if (!codec) return "no video encoder '" + settings.encoder + "'";
  m_encoder.reset(avcodec_alloc_context3(codec));
  AVCodecContext* encoder = m_encoder.get();
  if (!encoder) return "cannot allocate the video encoder";
  encoder->thread_count = threads;
  encoder->width = settings.width;
  encoder->height = settings.height;
  encoder->framerate = AVRational{settings.frameRate, 1};
  // A time base of 1/frameRate lets Encode count pts by one per picture: at 25 frames a second,
  // pts 50 is 2 s.
  encoder->time_base = AVRational{1, settings.frameRate};
  // The encoder's first listed pixel format, or YUV420P when the codec lists none.
  encoder->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  encoder->sample_aspect_ratio = AVRational{settings.sampleAspectNum, settings.sampleAspectDen};
  encoder->chroma_sample_location = input.codecpar->chroma_location;
  if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Applied after the fields above, so an option in the job's list that names one of them wins.
  if (auto failure = ApplyOptions(encoder, settings.options, "video encoder"); !failure.empty()) return failure;

  if (m_hook) {
    m_hookFrame.reset(av_frame_alloc());
    if (!m_hookFrame) return "cannot allocate the hook picture";
  }
  if (!settings.filter.empty()) {
    if (auto failure = OpenFilter(settings.filter, input, decoder); !failure.empty()) return failure;
  } else {
    // The hook round trip keeps the picture's size and format, so this single scaler, built from
    // the decoder's figures, serves pictures whether or not they went through the hook.
    m_scaler.reset(sws_getContext(decoder.width, decoder.height, decoder.pix_fmt, encoder->width, encoder->height,
                                  encoder->pix_fmt, kScalerFlags, nullptr, nullptr, nullptr));
    m_scaled.reset(av_frame_alloc());
    if (!m_scaler || !m_scaled) return "cannot make the scaler";
  }

  int result = avcodec_open2(encoder, codec, nullptr);
  if (result < 0) return Failed("cannot open video encoder '" + settings.encoder + "'", result);
  m_stream = avformat_new_stream(output, nullptr);
  if (!m_stream) return "cannot add the video stream";
  result = avcodec_parameters_from_context(m_stream->codecpar, encoder);
  if (result < 0) return Failed("cannot describe the video stream", result);
  m_stream->time_base = encoder->time_base;
  m_stream->avg_frame_rate = encoder->framerate;
  m_stream->sample_aspect_ratio = encoder->sample_aspect_ratio;
  return {};
}

std::string TReferenceVideo::OpenFilter(const std::string& text, const AVStream& input, const AVCodecContext& decoder) {
  m_graph.reset(avfilter_graph_alloc());
  m_filtered.reset(av_frame_alloc());
  if (!m_graph || !m_filtered) return "cannot allocate the filter graph";
  AVFilterGraph* graph = m_graph.get();
  // A zero numerator means the decoder knows no aspect; the buffer source is then given 0/1.
  const AVRational aspect = decoder.sample_aspect_ratio.num ? decoder.sample_aspect_ratio : AVRational{0, 1};
  char arguments[256];
  std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                decoder.width, decoder.height, decoder.pix_fmt, input.time_base.num, input.time_base.den, aspect.num,
                aspect.den);
  int result = avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", arguments, nullptr, graph);
  if (result < 0) return Failed("cannot make the filter source", result);
  result = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph);
  if (result < 0) return Failed("cannot make the filter sink", result);
  const int format = m_encoder->pix_fmt;
  // A one-entry list: graph configuration must end in the encoder's pixel format, inserting a
  // conversion when the filter text's last output differs.
  result = av_opt_set_bin(m_sink, "pix_fmts", reinterpret_cast<const std::uint8_t*>(&format), sizeof format,
                          AV_OPT_SEARCH_CHILDREN);
  if (result < 0) return Failed("cannot restrict the filter sink", result);
  // Scalers that the graph adds for format changes are bicubic too.
  graph->scale_sws_opts = av_strdup("flags=bicubic");

  // outputs describes the source's pad named "in", which the filter text's open input connects to;
  // inputs describes the sink's pad "out". Both lists are freed on every path, including the
  // allocation failure.
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  if (outputs && inputs) {
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_sink;
    result = avfilter_graph_parse_ptr(graph, text.c_str(), &inputs, &outputs, nullptr);
  } else {
    result = AVERROR(ENOMEM);
  }
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  if (result < 0) return Failed("cannot parse the filter text '" + text + "'", result);
  result = avfilter_graph_config(graph, nullptr);
  if (result < 0) return Failed("cannot configure the filter graph", result);
  return {};
}

std::string TReferenceVideo::RoundTrip(const AVFrame& decoded) {
  const int width = decoded.width;
  const int height = decoded.height;
  const auto format = static_cast<AVPixelFormat>(decoded.format);
  // Rows padded to 4 bytes, as in the engine's bitmap; kept from picture to picture.
  m_bgrStride = (width * 3 + 3) / 4 * 4;
  m_bgr.resize(static_cast<std::size_t>(m_bgrStride) * height);
  // Each context is released into sws_getCachedContext, which may reuse it when the parameters are
  // unchanged, and the owner takes back whatever it returns.
  m_toBgr.reset(sws_getCachedContext(m_toBgr.release(), width, height, format, width, height, kBitmapFormat,
                                     kScalerFlags, nullptr, nullptr, nullptr));
  m_fromBgr.reset(sws_getCachedContext(m_fromBgr.release(), width, height, kBitmapFormat, width, height, format,
                                       kScalerFlags, nullptr, nullptr, nullptr));
  if (!m_toBgr || !m_fromBgr) return "cannot make the bitmap scalers";
  std::uint8_t* const bitmap[4] = {m_bgr.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {m_bgrStride, 0, 0, 0};
  sws_scale(m_toBgr.get(), decoded.data, decoded.linesize, 0, height, bitmap, strides);

  AVFrame& back = *m_hookFrame;
  if (!MakeWritablePicture(back, width, height, format)) return "cannot allocate the hook picture";
  sws_scale(m_fromBgr.get(), bitmap, strides, 0, height, back.data, back.linesize);
  // Copies timestamps and the other properties, which the filter graph reads, from the decoded
  // picture.
  const int result = av_frame_copy_props(&back, &decoded);
  return result < 0 ? Failed("cannot copy the picture's properties", result) : std::string();
}

std::string TReferenceVideo::Picture(AVFrame& decoded) {
  AVFrame* picture = &decoded;
  if (m_hook) {
    if (auto failure = RoundTrip(decoded); !failure.empty()) return failure;
    picture = m_hookFrame.get();
  }
  if (m_graph) {
    // KEEP_REF makes the graph take its own reference, so the caller's frame or the hook frame
    // stays valid for reuse.
    int result = av_buffersrc_add_frame_flags(m_source, picture, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (result < 0) return Failed("cannot feed the filter graph", result);
    // Takes every picture the graph has ready; the loop ends when the sink wants more input. Each
    // picture is unreferenced so that m_filtered can be refilled.
    while (av_buffersink_get_frame(m_sink, m_filtered.get()) >= 0) {
      std::string failure = Encode(*m_filtered);
      av_frame_unref(m_filtered.get());
      if (!failure.empty()) return failure;
    }
    return {};
  }
  AVFrame& scaled = *m_scaled;
  const AVCodecContext& encoder = *m_encoder;
  if (!MakeWritablePicture(scaled, encoder.width, encoder.height, encoder.pix_fmt))
    return "cannot allocate the scaled picture";
  sws_scale(m_scaler.get(), picture->data, picture->linesize, 0, picture->height, scaled.data, scaled.linesize);
  return Encode(scaled);
}

std::string TReferenceVideo::Encode(AVFrame& picture) {
  // Pictures are numbered from 0 in the encoder's time base, whatever the input timestamps were. A
  // graph that drops or adds pictures therefore still yields consecutive pts.
  picture.pts = m_nextPts++;
  // The decoder's picture type would force the encoder's choice.
  picture.pict_type = AV_PICTURE_TYPE_NONE;
  // Every picture carries the encoder's global_quality as its own quality.
  picture.quality = m_encoder->global_quality;
  return EncodeAndWrite(m_encoder.get(), m_stream, m_output, &picture, m_packet);
}

std::string TReferenceVideo::Finish() {
  if (m_graph) {
    // A null frame ends the graph's input, so filters holding pictures hand them out. They are
    // encoded before the encoder itself is drained with a null frame.
    int result = av_buffersrc_add_frame_flags(m_source, nullptr, 0);
    if (result < 0) return Failed("cannot end the filter graph", result);
    while (av_buffersink_get_frame(m_sink, m_filtered.get()) >= 0) {
      std::string failure = Encode(*m_filtered);
      av_frame_unref(m_filtered.get());
      if (!failure.empty()) return failure;
    }
  }
  return EncodeAndWrite(m_encoder.get(), m_stream, m_output, nullptr, m_packet);
}

}  // namespace reelsmith::bench
