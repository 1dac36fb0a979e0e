// The crop dialog's arithmetic, apart from its widgets: where a picture is
// drawn in an area, and how margins on the drawn picture become margins
// of the source picture.
#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>

namespace reelsmith::edit::windows {

// Margins of a picture: rows off the top and bottom, columns off the left
// and right.
struct TMargins {
  std::int32_t Up = 0;
  std::int32_t Left = 0;
  std::int32_t Down = 0;
  std::int32_t Right = 0;

  bool operator==(const TMargins&) const = default;
};

// The rectangle in which `picture` is drawn in `area`: as large as the area
// allows with its aspect kept, centred across the other direction (the
// space on each side rounded half to even). Empty for a picture of no width
// or height.
QRect FitRect(const QSize& picture, const QRect& area);

// The displayed picture within which the margins are measured: the fitted
// rectangle inset by one pixel on every side.
QRect DisplayedPicture(const QSize& picture, const QRect& area);

// Margins of a rectangle (the tracker) inside `picture`; a rectangle beyond
// the picture gives no negative margin.
TMargins MarginsOf(const QRect& inner, const QRect& picture);

// Margins on the displayed picture scaled to the source's pixels, each
// rounded half to even and then made even by dropping its last bit (19 ->
// 18). The conversion crops by these.
TMargins SourceMargins(const TMargins& shown, const QSize& source, const QSize& displayed);

}  // namespace reelsmith::edit::windows
