/*
 * Copies the rectangle that the source margins leave inside the frame, then runs
 * ApplyPictureValues in place over the copy's own pixels, so the frame passed in stays as it was.
 */
#include "edit/windows/OutputPicture.h"

#include "edit/FileEditsHook.h"

namespace reelsmith::edit::windows {

QImage OutputPicture(const QImage& frame, const TMargins& source, const TPictureValues& values) {
  const int width = frame.width() - source.Left - source.Right;
  const int height = frame.height() - source.Up - source.Down;
  if (width <= 0 || height <= 0 || source.Left < 0 || source.Up < 0) return {};
  QImage picture = frame.copy(source.Left, source.Up, width, height);
  const TPictureView view{picture.bits(), picture.bytesPerLine(), picture.width(), picture.height()};
  ApplyPictureValues(view, values.Brightness, values.Contrast, values.Saturation, values.Exposure);
  return picture;
}

}  // namespace reelsmith::edit::windows
