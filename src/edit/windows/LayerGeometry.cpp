/*
 * Pure arithmetic for the image-layer view's selection frame, holding no state, in integer bitmap
 * pixels except HandleAt, which works in view coordinates. HandleAt turns a pointer position into
 * a handle; ResizeBox applies a drag delta through SidesOf and ResizeAxis, one axis at a time with
 * exclusive far edges; SnapPosition places one axis of a dragged box.
 */
#include "edit/windows/LayerGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace reelsmith::edit::windows {
namespace {

struct TSides {
  bool left = false, top = false, right = false, bottom = false;
};

// Move and None grab no side, so both ResizeAxis calls return at once and the box stays as it is.
TSides SidesOf(TBoxHandle handle) {
  switch (handle) {
    case TBoxHandle::TopLeft: return {true, true, false, false};
    case TBoxHandle::Top: return {false, true, false, false};
    case TBoxHandle::TopRight: return {false, true, true, false};
    case TBoxHandle::Right: return {false, false, true, false};
    case TBoxHandle::BottomRight: return {false, false, true, true};
    case TBoxHandle::Bottom: return {false, false, false, true};
    case TBoxHandle::BottomLeft: return {true, false, false, true};
    case TBoxHandle::Left: return {true, false, false, false};
    default: return {};
  }
}

// One axis: the near and far edge (far exclusive) after moving the grabbed
// ones by `delta`.
void ResizeAxis(int& nearEdge, int& farEdge, bool nearGrabbed, bool farGrabbed, int delta, bool keepCentre) {
  if (!nearGrabbed && !farGrabbed) return;
  // Twice the centre, kept in integers so that the half-pixel centre of an odd-sized box is not
  // lost.
  const int centreTwice = nearEdge + farEdge;
  // Example: edges 10 and 30, far edge dragged by 5, give size 30, nearTwice 10, edges 5 and 35,
  // centre still 20; dragging the near edge by 5 instead gives size 10 and edges 15 and 25.
  if (keepCentre) {
    // Both sides move, each by the delta, away from or towards the centre.
    int size = (farEdge - nearEdge) + 2 * (farGrabbed ? delta : -delta);
    if (size < kSmallestBoxSide) size = kSmallestBoxSide;
    const int nearTwice = centreTwice - size;
    // Integer division truncates towards zero, so negatives take the other form: nearTwice -3
    // gives -2, the floor of -1.5.
    nearEdge = nearTwice >= 0 ? nearTwice / 2 : -((1 - nearTwice) / 2);  // rounded down
    farEdge = nearEdge + size;
    return;
  }
  // Each side stops kSmallestBoxSide short of the other: with edges 10 and 30, a near edge dragged
  // by 25 stops at 26.
  if (nearGrabbed) nearEdge = std::min(nearEdge + delta, farEdge - kSmallestBoxSide);
  if (farGrabbed) farEdge = std::max(farEdge + delta, nearEdge + kSmallestBoxSide);
}

}  // namespace

QRect ResizeBox(const QRect& start, TBoxHandle handle, QPoint delta, bool keepCentre) {
  if (handle == TBoxHandle::Move) return start.translated(delta);
  const TSides sides = SidesOf(handle);
  int left = start.left(), right = start.left() + start.width();
  int top = start.top(), bottom = start.top() + start.height();
  ResizeAxis(left, right, sides.left, sides.right, delta.x(), keepCentre);
  ResizeAxis(top, bottom, sides.top, sides.bottom, delta.y(), keepCentre);
  return QRect(left, top, right - left, bottom - top);
}

int SnapPosition(int position, int length, int extent, double tolerance) {
  // Places where an edge or the centre of the box meets a line of the picture.
  const std::array<int, 3> places{0, (extent - length) / 2, extent - length};
  const std::array<int, 3> ownPoints{position, position + length / 2, position + length};
  const std::array<int, 3> lines{0, extent / 2, extent};
  int best = position;
  double bestDistance = tolerance;
  bool found = false;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const double distance = std::abs(ownPoints[i] - lines[i]);
    // Ties keep the earlier pair. Example: extent 100, length 20, position 42, tolerance 6 give
    // distances 42, 2 and 38, so the centred place 40.
    if (distance <= bestDistance && (!found || distance < bestDistance)) {
      best = places[i];
      bestDistance = distance;
      found = true;
    }
  }
  return best;
}

TBoxHandle HandleAt(const QRectF& frame, QPointF point, double handleSize, bool resizable) {
  if (resizable) {
    const double half = handleSize / 2;
    const double xs[3] = {frame.left(), frame.center().x(), frame.right()};
    const double ys[3] = {frame.top(), frame.center().y(), frame.bottom()};
    static constexpr TBoxHandle kGrid[3][3] = {
        {TBoxHandle::TopLeft, TBoxHandle::Top, TBoxHandle::TopRight},
        {TBoxHandle::Left, TBoxHandle::None, TBoxHandle::Right},
        {TBoxHandle::BottomLeft, TBoxHandle::Bottom, TBoxHandle::BottomRight},
    };
    // Where the handles of a small frame overlap, the first one found row by row, left to right,
    // wins.
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column) {
        if (kGrid[row][column] == TBoxHandle::None) continue;
        if (std::abs(point.x() - xs[column]) <= half && std::abs(point.y() - ys[row]) <= half)
          return kGrid[row][column];
      }
  }
  return frame.contains(point) ? TBoxHandle::Move : TBoxHandle::None;
}

}  // namespace reelsmith::edit::windows
