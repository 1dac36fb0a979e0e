// The per-stream state of one transcoding run, built by the set-up from the
// opened inputs and outputs and released at the end of the run. Owned by
// the task; touched only by the thread that runs it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "component/FFmpegPtr.h"
#include "engine/EngineOwners.h"

namespace reelsmith::engine {

class TOutputFile;
struct TOutputStreamSetup;

struct TInputFileState {
  bool eof = false;
  bool noPacket = false;  // the last read said "try again"
  bool damaged = false;   // the last read met a damaged packet
  std::int64_t damagedAt = -1;  // byte position after it (-1: unknown)
  int firstStream = 0;    // index of its first TInputStream
  int streamCount = 0;    // streams at set-up; later streams' packets are dropped
};

struct TInputStream {
  int fileIndex = 0;
  int streamIndex = 0;
  AVStream* stream = nullptr;               // owned by the input's format context
  component::CodecContextPtr decoder;       // created at set-up when decoding is needed
  bool decoderOpen = false;                 // on the open-decoder list
  bool discard = true;                      // no output stream takes it
  bool decodingNeeded = false;
  std::int64_t pts = 0;                     // microseconds
  std::int64_t nextPts = AV_NOPTS_VALUE;    // microseconds
  std::int64_t start = 0;                   // wall clock at set-up (rate emulation)
  bool isStart = true;                      // the audio clock has not been adjusted yet
  bool pastRecordingTime = false;
  bool showedMultiPacketWarning = false;
  bool flushed = false;                     // drained at the end of its input (join mode)
  int quality = 0;                          // quality of the last decoded picture (lambda units)
};

// Samples in one format and layout, kept from call to call: the memory
// grows to the largest count asked for and is reused while nobody else
// holds a reference to it.
struct TSampleBuffer {
  component::FramePtr frame;
  int capacity = 0;  // samples the buffer holds room for
};

struct TOutputStream {
  int fileIndex = 0;
  int index = 0;                            // stream number in its output
  AVStream* stream = nullptr;               // owned by the output's format context
  TOutputStreamSetup* setup = nullptr;      // encoder context, encoder, copy flag, filter chain
  AVCodecContext* codec = nullptr;          // setup->codec, for short
  int sourceIndex = 0;                      // the TInputStream it takes frames from
  int syncIndex = 0;                        // the TInputStream whose clock paces it
  bool encodingNeeded = false;
  bool encoderOpen = false;                 // on the open-encoder list
  int frameNumber = 0;                      // frames (or copied packets) written
  std::int64_t syncOpts = 0;                // output time in encoder time-base units
  bool active = true;                       // progress looks only at active streams
  std::int64_t lastMuxedPts = 0;            // stream time base: the output time of the stream
  int savedCodecId = 0;                     // join mode: restored when the encoder is reopened

  // Bitstream filters of the chain, created at set-up, and beside each the
  // packet that takes what it gives.
  std::vector<BitstreamFilterPtr> bitstreamFilters;
  std::vector<component::PacketPtr> filteredPackets;

  // Video.
  bool videoCrop = false;
  bool videoResample = false;
  component::FramePtr resampleFrame;        // the scaled picture handed to the encoder
  ScalerContextPtr scaler;
  int topBand = 0, bottomBand = 0, leftBand = 0, rightBand = 0;
  int originalTopBand = 0, originalBottomBand = 0, originalLeftBand = 0, originalRightBand = 0;
  int resampleWidth = 0, resampleHeight = 0, resamplePixelFormat = -1;
  int originalWidth = 0, originalHeight = 0;  // input size the scaler was set up for
  // The ends of this stream's own video filter graph ("vf"): the decoded
  // pictures of its source go in, the pictures it encodes come out. Owned
  // by the graph, which the task keeps; null without a graph.
  AVFilterContext* filterSource = nullptr;
  AVFilterContext* filterSink = nullptr;

  // Audio.
  bool audioResample = false;
  ResamplerPtr resampler;                   // also converts the sample format
  int reformatPair = -6;                    // output format + AV_SAMPLE_FMT_NB * input format of the converter; -6 = none
  AudioFifoPtr fifo;                        // samples in the encoder's format, waiting for a full frame
  TSampleBuffer converted;                  // the converter's output of one input frame
  TSampleBuffer encoderFrame;               // the frame handed to the encoder
  bool audioEncoded = false;                // a frame went to the encoder; syncOpts is where the next starts

  // Encoder results of the last packet (quality side data) and their sums.
  int lastQuality = -1;                     // lambda units; -1 = none yet
  int lastPictureType = 0;
  std::array<std::int64_t, 4> lastError{};
  std::array<std::int64_t, 4> errorSum{};

  // Two-pass.
  FilePtr passLogFile;                      // pass 1: written with the encoder's statistics
  LibraryBufferPtr passStatistics;          // pass 2: the encoder's statistics input (av_malloc'ed)
};

}  // namespace reelsmith::engine
