// The crop dialog's output view: the last frame with the picture values
// applied as the conversion applies them, cut by the even source margins.
#pragma once

#include <QImage>

#include <cstdint>

#include "edit/windows/CropGeometry.h"
#include "engine/Bitmap.h"

namespace reelsmith::edit::windows {

struct TPictureValues {
  std::int32_t Brightness = 0;
  std::int32_t Contrast = 0;
  std::int32_t Saturation = 0;
  std::int32_t Exposure = 0;

  bool operator==(const TPictureValues&) const = default;
};

// A 24-bit picture (blue, green, red bytes) of the frame's copy, adjusted
// and then cut to (width - left - right) x (height - up - down) from
// (left, up). Null when the margins leave nothing.
QImage OutputPicture(const engine::TBitmap& frame, const TMargins& source, const TPictureValues& values);

// The frame as an image of its own (a copy).
QImage ImageOfFrame(const engine::TBitmap& frame);

}  // namespace reelsmith::edit::windows
