// The pieces of the reference program: the output side of one video and one
// audio stream, written straight against the libraries with the settings of
// a job. ReferenceJob.cpp reads, decodes and feeds them.
#pragma once

#include <string>
#include <vector>

#include "bench/engine/Jobs.h"
#include "bench/engine/ReferenceOwners.h"

namespace reelsmith::bench {

// "step: library error text".
std::string Failed(const std::string& step, int code);
// Sets each option on the object or, first, on its children (an encoder's
// or muxer's private options). Returns "" or the option that failed.
std::string ApplyOptions(void* object, const TOptionList& options, const std::string& what);
// Sends a frame (null: the end) and writes every packet the encoder gives.
std::string EncodeAndWrite(AVCodecContext* encoder, AVStream* stream, AVFormatContext* output, const AVFrame* frame,
                           AVPacket* packet);

class TReferenceVideo {
 public:
  // Opens the encoder with `threads` codec threads and adds its stream to
  // `output`; `decoder` is open.
  std::string Open(const TVideoSettings& settings, bool hook, int threads, const AVStream& input,
                   const AVCodecContext& decoder, AVFormatContext* output, AVPacket* packet);
  // One decoded picture: the hook's round trip, scaling or the filter
  // graph, encoding and writing.
  std::string Picture(AVFrame& decoded);
  // What the filter graph and the encoder still hold.
  std::string Finish();

 private:
  std::string OpenFilter(const std::string& text, const AVStream& input, const AVCodecContext& decoder);
  // The picture turned into 24-bit BGR and back into the hook frame.
  std::string RoundTrip(const AVFrame& decoded);
  std::string Encode(AVFrame& picture);

  AVFormatContext* m_output = nullptr;
  AVPacket* m_packet = nullptr;
  CodecPtr m_encoder;
  AVStream* m_stream = nullptr;
  std::int64_t m_nextPts = 0;

  bool m_hook = false;
  std::vector<std::uint8_t> m_bgr;
  int m_bgrStride = 0;
  ScalerPtr m_toBgr, m_fromBgr;
  FramePtr m_hookFrame;

  ScalerPtr m_scaler;  // to the encoder's size and format, when there is no filter graph
  FramePtr m_scaled;

  GraphPtr m_graph;
  AVFilterContext* m_source = nullptr;
  AVFilterContext* m_sink = nullptr;
  FramePtr m_filtered;
};

class TReferenceAudio {
 public:
  std::string Open(const TAudioSettings& settings, int threads, const AVStream& input, const AVCodecContext& decoder,
                   AVFormatContext* output, AVPacket* packet);
  // One decoded frame: converted when the encoder wants other samples,
  // queued, and encoded a full encoder frame at a time.
  std::string Samples(const AVFrame& decoded);
  // The converter's last samples, a padded last frame, the encoder's drain.
  std::string Finish();

 private:
  std::string EncodeQueued(bool last);

  AVFormatContext* m_output = nullptr;
  AVPacket* m_packet = nullptr;
  CodecPtr m_encoder;
  AVStream* m_stream = nullptr;
  ResamplerPtr m_converter;  // null when the decoder's samples suit the encoder
  FramePtr m_converted;      // the converter's output, grown as needed
  FifoPtr m_fifo;
  FramePtr m_frame;          // one encoder frame, reused
  std::int64_t m_nextPts = 0;
};

}  // namespace reelsmith::bench
