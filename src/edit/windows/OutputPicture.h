// The crop dialog's output view: the last frame with the picture values
// applied as the conversion applies them, cut by the even source margins.
#pragma once

#include <QImage>

#include <cstdint>

#include "edit/windows/CropGeometry.h"

namespace reelsmith::edit::windows {

struct TPictureValues {
  std::int32_t Brightness = 0;
  std::int32_t Contrast = 0;
  std::int32_t Saturation = 0;
  std::int32_t Exposure = 0;

  bool operator==(const TPictureValues&) const = default;
};

// The frame (a 24-bit blue-green-red image) cut to (width - left - right)
// x (height - up - down) from (left, up), then adjusted: every routine of
// the picture values works on each pixel alone, so this is the conversion's
// adjusted frame, cut. Null when the margins leave nothing.
QImage OutputPicture(const QImage& frame, const TMargins& source, const TPictureValues& values);

}  // namespace reelsmith::edit::windows
