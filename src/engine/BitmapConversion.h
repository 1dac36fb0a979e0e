// Conversion between pictures and the 24-bit bitmap that the custom hook
// paints on and the preview shows. The scalers are cached from frame to
// frame and write straight into (and read straight from) the bitmap's
// memory; a picture that already has the bitmap's layout is copied instead.
//
// One conversion per use (hook, preview); used by the task's worker only.
#pragma once

#include "engine/Bitmap.h"
#include "engine/EngineOwners.h"

namespace reelsmith::engine {

class TBitmapConversion {
 public:
  // Makes the bitmap the picture's size and fills it with the picture.
  // False when no scaler to the bitmap's format could be made.
  bool ToBitmap(const AVFrame& picture);
  // Writes the bitmap into `picture`, a writable picture of the size and
  // format last given to ToBitmap. False when no scaler back could be made
  // or the bitmap no longer has that size; `picture` is then unchanged.
  bool FromBitmap(AVFrame& picture);
  TBitmap& Bitmap() { return m_bitmap; }
  // Frees the bitmap's memory and the scalers.
  void Reset();

 private:
  TBitmap m_bitmap;
  bool m_sameLayout = false;  // the last picture was copied, not converted
  ScalerContextPtr m_toBitmap;
  ScalerContextPtr m_fromBitmap;
};

}  // namespace reelsmith::engine
