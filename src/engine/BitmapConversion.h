// Conversion between pictures and the 24-bit bitmap that the custom hook
// paints on and the preview shows. The scalers are kept from frame to frame
// and write straight into (and read straight from) the bitmap's memory; a
// picture that already has the bitmap's layout is copied instead.
//
// Given a band pool, a conversion runs in bands of rows at once. Each band
// converts its rows with a margin of neighbouring rows on both sides and
// keeps only its own rows, so every row is computed from the same input rows
// as in one piece: the result is the one-piece result, bit for bit. Pictures
// whose layout was not shown to keep that (odd sizes, formats other than
// the common 8-bit ones) are converted in one piece. A band goes through a
// picture of the scaler's own layout, and a whole picture into the bitmap
// through rows with room (component/PackedScaling.h): the bitmap's rows
// lack the room the scaler writes into.
//
// One conversion per use (hook, preview); used by the task's worker only,
// with the pool's threads inside a conversion.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "engine/Bitmap.h"
#include "engine/EngineOwners.h"
#include "platform/BandPool.h"

namespace reelsmith::engine {

class TBitmapConversion {
 public:
  // Makes the bitmap the picture's size and fills it with the picture.
  // False when no scaler to the bitmap's format could be made.
  bool ToBitmap(const AVFrame& picture, platform::TBandPool* bands = nullptr);
  // Writes the bitmap into `picture`, a writable picture of the size and
  // format last given to ToBitmap. False when no scaler back could be made
  // or the bitmap no longer has that size; `picture` is then unchanged.
  bool FromBitmap(AVFrame& picture, platform::TBandPool* bands = nullptr);
  TBitmap& Bitmap() { return m_bitmap; }
  // Frees the bitmap's memory and the scalers.
  void Reset();

 // A picture's planes: where row 0 of each is and how far apart rows are.
  // The source's planes are only read.
  struct TPlanes {
    std::uint8_t* data[4] = {};
    int linesize[4] = {};
    int width = 0, height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
  };

 private:
  // One direction's scalers: the whole picture's, and per band (by its
  // first row) a scaler for the band with its margins and the picture that
  // receives it.
  struct TBandState {
    ScalerContextPtr scaler;
    component::FramePtr converted;
  };
  struct TDirection {
    ScalerContextPtr whole;
    std::vector<std::uint8_t> detour;  // the whole picture's rows on their way into the bitmap
    int width = 0, height = 0;
    AVPixelFormat from = AV_PIX_FMT_NONE, to = AV_PIX_FMT_NONE;
    std::mutex bandsLock;
    std::map<int, TBandState> bands;  // guarded by bandsLock; a band's state is used by the thread running it

    // Forgets the scalers when the layout changed.
    void Follow(int width, int height, AVPixelFormat from, AVPixelFormat to);
  };

  static bool Convert(TDirection& direction, const TPlanes& source, const TPlanes& target, platform::TBandPool* bands);
  static bool ConvertBand(TDirection& direction, const TPlanes& source, const TPlanes& target, int first, int end);
  TPlanes BitmapPlanes();
  static TPlanes FramePlanes(const AVFrame& frame);

  TBitmap m_bitmap;
  bool m_sameLayout = false;  // the last picture was copied, not converted
  TDirection m_toBitmap;
  TDirection m_fromBitmap;
  std::vector<std::uint8_t> m_edgeExtended;  // an odd-sided bitmap's copy on its way back
};

}  // namespace reelsmith::engine
