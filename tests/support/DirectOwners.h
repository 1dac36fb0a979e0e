// Owners of media-library objects for the code that calls the libraries
// directly rather than through the loader's tables: the clip maker, and the
// benchmarks' reference programs. Each deleter is the library's own
// release call.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace reelsmith::test {

template <typename T, void (*Release)(T**)>
struct ReleaseByAddress {
  void operator()(T* object) const { Release(&object); }
};
template <typename T, void (*Release)(T*)>
struct ReleaseByValue {
  void operator()(T* object) const { Release(object); }
};

// An output context with its file: the file, if still open, is closed
// before the context goes (a writer that wants to see the closing's errors
// closes it earlier itself).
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

}  // namespace reelsmith::test
