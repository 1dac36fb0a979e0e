// The scalers between a decoded picture and its encoder's size and format.
// A scaler may cut a picture into slices that threads of its own convert
// at once. From YUV sources every output row then comes from the same input
// rows as in one piece, and the picture is the same, bit for bit, for every
// thread count; from RGB sources the slices' edges differ slightly, so those
// keep one thread.
#pragma once

#include "engine/EngineOwners.h"

namespace reelsmith::engine {

struct TScalerShape {
  int sourceWidth = 0, sourceHeight = 0;
  AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;
  int width = 0, height = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  int flags = 0;    // SWS_ flags
  int threads = 1;  // the most threads the scaler may use
};

// A scaler of that shape; null when the library cannot make one.
ScalerContextPtr MakeScaler(const TScalerShape& shape);

// Converts the whole of `source` into `target`, a picture with buffers of
// its own of the scaler's output size and format (both pictures must be
// reference-counted). False when the library reports a failure.
bool ScalePicture(SwsContext& scaler, AVFrame& target, const AVFrame& source);

}  // namespace reelsmith::engine
