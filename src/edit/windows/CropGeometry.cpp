/*
 * Pure geometry for cropping. FitRect letterboxes a picture in an area, and DisplayedPicture
 * insets that rectangle. MarginsOf measures a tracker rectangle against the displayed picture, and
 * SourceMargins scales those margins by source size over displayed size.
 */
#include "edit/windows/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace reelsmith::edit::windows {
namespace {

// Nearest integer, halves to the even neighbour.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Scales one margin and makes it even. For example, shown 7, source 1920, displayed 640 gives 21,
// then 20. With no displayed size the margin is 0.
std::int32_t EvenSourcePixels(std::int32_t shown, int source, int displayed) {
  if (displayed <= 0) return 0;
  const int pixels = RoundEven(static_cast<double>(shown) * source / displayed);
  return pixels / 2 * 2;
}

}  // namespace

QRect FitRect(const QSize& picture, const QRect& area) {
  if (picture.width() <= 0 || picture.height() <= 0 || area.width() <= 0 || area.height() <= 0) return {};
  const double a = static_cast<double>(picture.width()) / area.width();
  const double b = static_cast<double>(picture.height()) / area.height();
  // When a >= b the width limits the picture. For example, 1920x1080 in 640x480 gives a = 3 and b
  // = 2.25, so the drawn height is 360 and c = (480 − 360) / 2 = 60.
  if (a >= b) {
    const int c = RoundEven((area.height() - picture.height() / a) / 2);
    return QRect(area.x(), area.y() + c, area.width(), area.height() - 2 * c);
  }
  const int c = RoundEven((area.width() - picture.width() / b) / 2);
  return QRect(area.x() + c, area.y(), area.width() - 2 * c, area.height());
}

QRect DisplayedPicture(const QSize& picture, const QRect& area) {
  const QRect fitted = FitRect(picture, area);
  if (fitted.isEmpty()) return {};
  return fitted.adjusted(1, 1, -1, -1);
}

TMargins MarginsOf(const QRect& inner, const QRect& picture) {
  TMargins margins;
  margins.Up = std::max(inner.y() - picture.y(), 0);
  // This is the space between the inner rectangle's bottom edge and the picture's bottom edge,
  // with y + height used as each bottom.
  margins.Down = std::max(picture.height() + picture.y() - inner.height() - inner.y(), 0);
  margins.Left = std::max(inner.x() - picture.x(), 0);
  margins.Right = std::max(picture.width() + picture.x() - inner.width() - inner.x(), 0);
  return margins;
}

TMargins SourceMargins(const TMargins& shown, const QSize& source, const QSize& displayed) {
  TMargins margins;
  margins.Up = EvenSourcePixels(shown.Up, source.height(), displayed.height());
  margins.Down = EvenSourcePixels(shown.Down, source.height(), displayed.height());
  margins.Left = EvenSourcePixels(shown.Left, source.width(), displayed.width());
  margins.Right = EvenSourcePixels(shown.Right, source.width(), displayed.width());
  return margins;
}

}  // namespace reelsmith::edit::windows
