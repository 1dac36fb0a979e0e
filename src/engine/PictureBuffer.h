// Pictures the video path owns and reuses from frame to frame.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

namespace reelsmith::engine {

// Makes `frame` a picture of that size and format whose pixels nobody else
// references, so that it may be written. Its buffers are kept when they
// already qualify; otherwise new ones are allocated and the pixels are
// undefined. False when the memory could not be allocated.
bool EnsureWritablePicture(AVFrame& frame, int width, int height, int format);

}  // namespace reelsmith::engine
