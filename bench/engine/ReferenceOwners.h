// Owners of the library objects of the reference program, which calls the
// libraries directly: the clip maker's, and the two kinds only the
// reference program uses.
#pragma once

#include <memory>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/audio_fifo.h>
}

#include "support/DirectOwners.h"

namespace reelsmith::bench {

using test::CodecPtr;
using test::FramePtr;
using test::InputPtr;
using test::OutputPtr;
using test::PacketPtr;
using test::ReleaseByAddress;
using test::ReleaseByValue;
using test::ResamplerPtr;
using test::ScalerPtr;
using FifoPtr = std::unique_ptr<AVAudioFifo, ReleaseByValue<AVAudioFifo, av_audio_fifo_free>>;
using GraphPtr = std::unique_ptr<AVFilterGraph, ReleaseByAddress<AVFilterGraph, avfilter_graph_free>>;

}  // namespace reelsmith::bench
