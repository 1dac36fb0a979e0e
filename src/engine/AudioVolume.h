// The "vol" option applied to decoded audio.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

namespace reelsmith::engine {

// Scales every sample of a decoded audio frame, planar or packed, by
// volume / 256. Integer samples become ((s * volume + 128) >> 8) limited
// to their format's range (unsigned 8-bit samples around their midpoint
// 128); floating-point samples are multiplied by volume / 256 and not
// limited, since values beyond +-1.0 are valid headroom for a float
// encoder. A volume of 256 leaves the frame untouched. A reference-counted
// frame is first made writable; throws FFmpegException when that fails.
void ScaleVolume(AVFrame& frame, int volume);

}  // namespace reelsmith::engine
