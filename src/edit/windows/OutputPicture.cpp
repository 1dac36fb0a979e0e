#include "edit/windows/OutputPicture.h"

#include <cstring>

#include "edit/FileEditsHook.h"

namespace reelsmith::edit::windows {

QImage ImageOfFrame(const engine::TBitmap& frame) {
  if (frame.Width() <= 0 || frame.Height() <= 0) return {};
  QImage image(frame.Width(), frame.Height(), QImage::Format_BGR888);
  const std::size_t rowBytes = static_cast<std::size_t>(frame.Width()) * 3;
  for (int row = 0; row < frame.Height(); ++row) std::memcpy(image.scanLine(row), frame.ScanLine(row), rowBytes);
  return image;
}

QImage OutputPicture(const engine::TBitmap& frame, const TMargins& source, const TPictureValues& values) {
  const int width = frame.Width() - source.Left - source.Right;
  const int height = frame.Height() - source.Up - source.Down;
  if (width <= 0 || height <= 0 || source.Left < 0 || source.Up < 0) return {};
  QImage picture = ImageOfFrame(frame);
  const TPictureView view{picture.bits(), picture.bytesPerLine(), picture.width(), picture.height()};
  ApplyPictureValues(view, values.Brightness, values.Contrast, values.Saturation, values.Exposure);
  return picture.copy(source.Left, source.Up, width, height);
}

}  // namespace reelsmith::edit::windows
