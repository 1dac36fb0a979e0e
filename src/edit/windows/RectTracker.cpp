/*
 * Turns presses and drags on the tracker widget into new geometry for it. A press records the
 * zone, the starting geometry and the press point in the parent's coordinates; each move hands the
 * whole delta since the press to Tracked, which moves the start rectangle with Shift or clamps the
 * dragged edges, and sets the result. Handles serves both hit testing and drawing, so the two
 * agree.
 */
#include "edit/windows/RectTracker.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>

namespace reelsmith::edit::windows {
namespace {

using TZone = TRectTracker::TZone;

// A press this close to a handle still takes it.
constexpr int kHandleSlack = 1;

// The handles' top-left corners in a tracker of the given size, corners
// first, so that a corner wins where handles of a tiny rectangle overlap.
std::array<std::pair<TZone, QPoint>, 8> Handles(int width, int height) {
  // For a 40 x 30 tracker the right handles start at 35, the bottom ones at 25, the midpoints at
  // 17 and 12.
  const int right = width - TRectTracker::kHandleSize;
  const int bottom = height - TRectTracker::kHandleSize;
  return {{{TZone::TopLeft, {0, 0}},
           {TZone::TopRight, {right, 0}},
           {TZone::BottomLeft, {0, bottom}},
           {TZone::BottomRight, {right, bottom}},
           {TZone::Top, {right / 2, 0}},
           {TZone::Bottom, {right / 2, bottom}},
           {TZone::Left, {0, bottom / 2}},
           {TZone::Right, {right, bottom / 2}}}};
}

bool MovesLeft(TZone zone) { return zone == TZone::Left || zone == TZone::TopLeft || zone == TZone::BottomLeft; }
bool MovesRight(TZone zone) { return zone == TZone::Right || zone == TZone::TopRight || zone == TZone::BottomRight; }
bool MovesTop(TZone zone) { return zone == TZone::Top || zone == TZone::TopLeft || zone == TZone::TopRight; }
bool MovesBottom(TZone zone) {
  return zone == TZone::Bottom || zone == TZone::BottomLeft || zone == TZone::BottomRight;
}

// One direction of a move: [low, high) shifted by delta, then back inside
// [lowest, highest) with its length kept.
void Shift(int& low, int& high, int delta, int lowest, int highest) {
  // Example in [0, 100): 5 to 25 shifted by -10 becomes -5 to 15, then 0 to 20. A span longer than
  // the range ends as the whole range.
  low += delta;
  high += delta;
  if (low < lowest) {
    high += lowest - low;
    low = lowest;
  }
  if (high > highest) {
    low -= high - highest;
    high = highest;
  }
  low = std::max(low, lowest);
}

}  // namespace

TRectTracker::TRectTracker(QWidget* parent) : QWidget(parent) {
  // Moves with no button down then reach mouseMoveEvent, which sets the cursor for the zone under
  // the pointer.
  setMouseTracking(true);
  setAttribute(Qt::WA_NoSystemBackground);
}

TZone TRectTracker::ZoneAt(const QPoint& point) const {
  if (!rect().contains(point)) return TZone::None;
  for (const auto& [zone, corner] : Handles(width(), height())) {
    const QRect handle(corner, QSize(kHandleSize, kHandleSize));
    // A handle takes a press kHandleSlack pixels beyond its square.
    if (handle.adjusted(-kHandleSlack, -kHandleSlack, kHandleSlack, kHandleSlack).contains(point)) return zone;
  }
  return TZone::Move;
}

Qt::CursorShape TRectTracker::CursorOf(TZone zone) {
  switch (zone) {
    case TZone::Left:
    case TZone::Right: return Qt::SizeHorCursor;
    case TZone::Top:
    case TZone::Bottom: return Qt::SizeVerCursor;
    case TZone::TopLeft:
    case TZone::BottomRight: return Qt::SizeFDiagCursor;
    case TZone::TopRight:
    case TZone::BottomLeft: return Qt::SizeBDiagCursor;
    case TZone::Move: return Qt::SizeAllCursor;
    case TZone::None: break;
  }
  return Qt::ArrowCursor;
}

QRect TRectTracker::Tracked(TZone zone, const QRect& start, const QPoint& delta, const QRect& bounds) {
  // Edges as [left, right) and [top, bottom).
  int left = start.x();
  int right = start.x() + start.width();
  int top = start.y();
  int bottom = start.y() + start.height();
  const int boundsRight = bounds.x() + bounds.width();
  const int boundsBottom = bounds.y() + bounds.height();
  if (zone == TZone::Move) {
    Shift(left, right, delta.x(), bounds.x(), boundsRight);
    Shift(top, bottom, delta.y(), bounds.y(), boundsBottom);
    return QRect(left, top, right - left, bottom - top);
  }
  // An edge goes inward only while the rectangle stays over the minimum.
  if (MovesLeft(zone)) {
    // Example: x 20, width 40, dragged 35 right: left stops at max(50, 20) = 50, width 10. A start
    // only 6 wide gives start.x(), so the edge goes no further in, though still out.
    left = std::min(left + delta.x(), std::max(right - kMinimumSize, start.x()));
    left = std::max(left, bounds.x());
  }
  if (MovesRight(zone)) {
    right = std::max(right + delta.x(), std::min(left + kMinimumSize, start.x() + start.width()));
    right = std::min(right, boundsRight);
  }
  if (MovesTop(zone)) {
    top = std::min(top + delta.y(), std::max(bottom - kMinimumSize, start.y()));
    top = std::max(top, bounds.y());
  }
  if (MovesBottom(zone)) {
    bottom = std::max(bottom + delta.y(), std::min(top + kMinimumSize, start.y() + start.height()));
    bottom = std::min(bottom, boundsBottom);
  }
  return QRect(left, top, right - left, bottom - top);
}

void TRectTracker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The frame in black dots over white, so that it shows on any picture.
  const QRect frame(kFrameInset, kFrameInset, width() - 2 * kFrameInset - 1, height() - 2 * kFrameInset - 1);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawRect(frame);
  // Dots over the solid white line alternate black and white.
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.drawRect(frame);
  for (const auto& handle : Handles(width(), height()))
    painter.fillRect(QRect(handle.second, QSize(kHandleSize, kHandleSize)), Qt::black);
}

void TRectTracker::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_dragZone = ZoneAt(event->position().toPoint());
  m_dragStart = geometry();
  // The tracker itself moves during the drag, so a point in its own coordinates would shift; the
  // parent's coordinates stay fixed.
  m_pressAt = mapToParent(event->position().toPoint());
  emit MouseDown();
}

void TRectTracker::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (m_dragZone == TZone::None || !(event->buttons() & Qt::LeftButton)) {
    setCursor(CursorOf(ZoneAt(at)));
    return;
  }
  // Applying the total delta to the start geometry, not step by step, keeps clamping at the bounds
  // from building up.
  const QRect tracked = Tracked(m_dragZone, m_dragStart, mapToParent(at) - m_pressAt, m_bounds);
  if (tracked != geometry()) setGeometry(tracked);
  emit MouseMoved();
}

void TRectTracker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_dragZone == TZone::None) return;
  m_dragZone = TZone::None;
  setCursor(CursorOf(ZoneAt(event->position().toPoint())));
  emit MouseUp();
}

}  // namespace reelsmith::edit::windows
