// The arithmetic of the image-layer view's selection frame, apart from any
// drawing: which handle a point grabs, how a drag resizes a box, and how a
// dragged box snaps to the picture's edges and centre lines. All in bitmap
// pixels unless a name says otherwise.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>

namespace reelsmith::edit::windows {

// The eight handles of the selection frame, and the inside (a move).
enum class TBoxHandle { None, Move, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

// A resized box never gets narrower or lower than this (half-sizes of 2).
inline constexpr int kSmallestBoxSide = 4;

// `start` with the grabbed handle moved by `delta`. With keepCentre the
// opposite side moves the other way, so that the centre stays. A side that
// would pass the smallest size stops there (the opposite side stays put).
QRect ResizeBox(const QRect& start, TBoxHandle handle, QPoint delta, bool keepCentre);

// The left (or top) of a box of `length` dragged to `position` within a
// picture `extent` wide (or high): moved to where its near edge, centre or
// far edge meets the picture's near edge, centre line or far edge, the
// nearest such place within `tolerance`; else `position` unchanged.
int SnapPosition(int position, int length, int extent, double tolerance);

// The handle under `point` for a frame drawn around `frame` (view
// coordinates) with square handles of `handleSize`; Move inside the frame,
// None outside. Without handles (`resizable` false) only Move or None.
TBoxHandle HandleAt(const QRectF& frame, QPointF point, double handleSize, bool resizable);

}  // namespace reelsmith::edit::windows
