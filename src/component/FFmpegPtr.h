// Owners for the media libraries' objects. Each wrapper releases its object
// through the loader's table with the library's own release call, so no
// library object outlives its owner and none is released twice.
#pragma once

#include <memory>

#include "component/FFmpegFunctions.h"

namespace reelsmith::component {

struct InputFormatCloser {
  void operator()(AVFormatContext* context) const { ff::avformat.avformat_close_input(&context); }
};
struct CodecContextFreer {
  void operator()(AVCodecContext* context) const { ff::avcodec.avcodec_free_context(&context); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { ff::avutil.av_frame_free(&frame); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { ff::avcodec.av_packet_free(&packet); }
};
struct ScalerContextFreer {
  void operator()(SwsContext* context) const { ff::swscale.sws_freeContext(context); }
};
struct ResamplerFreer {
  void operator()(SwrContext* context) const { ff::swresample.swr_free(&context); }
};

// A demuxer context opened with avformat_open_input.
using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerContextPtr = std::unique_ptr<SwsContext, ScalerContextFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;  // also converts sample formats

}  // namespace reelsmith::component
