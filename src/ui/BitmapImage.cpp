/*
 * Wraps the bitmap's rows in a QImage without copying, then copies them, so the result owns its
 * pixels.
 */
#include "ui/BitmapImage.h"

namespace reelsmith::ui {

QImage ImageFromBitmap(const engine::TBitmap& bitmap) {
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return {};
  const QImage view(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888);
  return view.copy();
}

}  // namespace reelsmith::ui
