// Owners of the library objects of the reference program, which calls the
// libraries directly: each deleter is the library's own release call.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace reelsmith::bench {

template <typename T, void (*Release)(T**)>
struct ReleaseByAddress {
  void operator()(T* object) const { Release(&object); }
};
template <typename T, void (*Release)(T*)>
struct ReleaseByValue {
  void operator()(T* object) const { Release(object); }
};

// An output context with its file: the file is closed before the context goes.
inline void CloseOutput(AVFormatContext* output) {
  if (!(output->oformat->flags & AVFMT_NOFILE)) avio_closep(&output->pb);
  avformat_free_context(output);
}

using InputPtr = std::unique_ptr<AVFormatContext, ReleaseByAddress<AVFormatContext, avformat_close_input>>;
using OutputPtr = std::unique_ptr<AVFormatContext, ReleaseByValue<AVFormatContext, CloseOutput>>;
using CodecPtr = std::unique_ptr<AVCodecContext, ReleaseByAddress<AVCodecContext, avcodec_free_context>>;
using FramePtr = std::unique_ptr<AVFrame, ReleaseByAddress<AVFrame, av_frame_free>>;
using PacketPtr = std::unique_ptr<AVPacket, ReleaseByAddress<AVPacket, av_packet_free>>;
using ScalerPtr = std::unique_ptr<SwsContext, ReleaseByValue<SwsContext, sws_freeContext>>;
using ResamplerPtr = std::unique_ptr<SwrContext, ReleaseByAddress<SwrContext, swr_free>>;
using FifoPtr = std::unique_ptr<AVAudioFifo, ReleaseByValue<AVAudioFifo, av_audio_fifo_free>>;
using GraphPtr = std::unique_ptr<AVFilterGraph, ReleaseByAddress<AVFilterGraph, avfilter_graph_free>>;

}  // namespace reelsmith::bench
