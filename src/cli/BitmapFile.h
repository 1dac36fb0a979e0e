#pragma once

#include <string>

#include "engine/Bitmap.h"

namespace reelsmith::cli {

// Writes the picture as an uncompressed 24-bit Windows bitmap file. False
// when the picture is empty or the file cannot be written.
bool SaveBitmapFile(const engine::TBitmap& bitmap, const std::string& path);

}  // namespace reelsmith::cli
