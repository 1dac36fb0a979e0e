// What a result of av_read_frame means to the packet loop.
#pragma once

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace reelsmith::engine {

enum class TReadResult {
  Packet,      // a packet was read
  TryAgain,    // nothing now (a non-blocking input); the input is read again later
  EndOfInput,  // the input has no more packets
  Damaged,     // the demuxer met a damaged packet and skipped it; reading goes on
  Stopped,     // the read was interrupted because the task was asked to stop
  Failed,      // any other error: the task fails with its text
};

// Only the end of the file ends an input; an interruption is a stop only
// when a stop was asked for.
inline TReadResult ClassifyRead(int result, bool stopRequested) {
  if (result >= 0) return TReadResult::Packet;
  if (result == AVERROR(EAGAIN)) return TReadResult::TryAgain;
  if (result == AVERROR_EOF) return TReadResult::EndOfInput;
  if (result == AVERROR_INVALIDDATA) return TReadResult::Damaged;
  if (result == AVERROR_EXIT && stopRequested) return TReadResult::Stopped;
  return TReadResult::Failed;
}

}  // namespace reelsmith::engine
