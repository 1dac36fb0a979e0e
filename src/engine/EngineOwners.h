// Owners for the library objects the engine creates beyond the media
// bridge's common ones. Each releases its object through the loader's
// tables, exactly once.
#pragma once

#include <cstdio>
#include <memory>

#include "component/FFmpegPtr.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

namespace reelsmith::engine {

struct FormatContextFreer {
  void operator()(AVFormatContext* context) const { ff::avformat.avformat_free_context(context); }
};
// A muxer context owns the byte stream it opened: the stream is closed
// (when the format writes a file and the stream is open), then the context
// is freed.
struct OutputFormatCloser {
  void operator()(AVFormatContext* context) const {
    if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE) && context->pb)
      ff::avformat.avio_closep(&context->pb);
    ff::avformat.avformat_free_context(context);
  }
};
struct AudioFifoFreer {
  void operator()(AVAudioFifo* fifo) const { ff::avutil.av_audio_fifo_free(fifo); }
};
struct FilterGraphFreer {
  void operator()(AVFilterGraph* graph) const { ff::avfilter.avfilter_graph_free(&graph); }
};
struct BitstreamFilterFreer {
  void operator()(AVBSFContext* context) const { ff::avcodec.av_bsf_free(&context); }
};
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct LibraryBufferFreer {  // memory from av_malloc
  void operator()(void* memory) const { ff::avutil.av_free(memory); }
};

// An option context that is a format context allocated without a format.
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextFreer>;
// A muxer context from avformat_alloc_output_context2, with its byte stream.
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatCloser>;
using component::ResamplerPtr;
using component::ScalerContextPtr;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoFreer>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFreer>;
using BitstreamFilterPtr = std::unique_ptr<AVBSFContext, BitstreamFilterFreer>;
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
using LibraryBufferPtr = std::unique_ptr<void, LibraryBufferFreer>;

}  // namespace reelsmith::engine
