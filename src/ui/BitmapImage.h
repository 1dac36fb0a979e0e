// The engine's 24-bit picture as a Qt image.
#pragma once

#include <QImage>

#include "engine/Bitmap.h"

namespace reelsmith::ui {

// The bitmap as an image of its own (24-bit, blue-green-red); null for an
// empty bitmap.
QImage ImageFromBitmap(const engine::TBitmap& bitmap);

}  // namespace reelsmith::ui
