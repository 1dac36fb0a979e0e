// The crop dialog's rectangle tracker: a rectangle over the source picture
// that the mouse moves (inside it) or resizes (on one of its eight
// handles), kept within bounds the owner sets and never pulled smaller
// than kMinimumSize in either direction. Main thread only.
//
// The tracker is a child of the widget that shows the picture; its
// geometry is the rectangle, in the parent's coordinates. It draws a dotted
// frame 2 pixels inside its edges and eight solid 5 x 5 handles at the
// corners and the midpoints of the edges, and shows the cursor of the zone
// under the mouse.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace reelsmith::edit::windows {

class TRectTracker : public QWidget {
  Q_OBJECT

 public:
  // Where a press takes the rectangle: one of the handles, or inside.
  enum class TZone { None, Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
  Q_ENUM(TZone)

  static constexpr int kMinimumSize = 10;
  static constexpr int kHandleSize = 5;
  // The dotted frame's distance from the edges.
  static constexpr int kFrameInset = 2;

  explicit TRectTracker(QWidget* parent);

  // The rectangle the tracker stays within, in the parent's coordinates.
  QRect Bounds() const { return m_bounds; }
  void SetBounds(const QRect& bounds) { m_bounds = bounds; }

  // The zone at a point of the tracker (its own coordinates).
  TZone ZoneAt(const QPoint& point) const;
  static Qt::CursorShape CursorOf(TZone zone);

  // Where dragging `zone` of the rectangle `start` by `delta` takes it. A
  // moved rectangle keeps its size and is shifted back inside `bounds`; a
  // resized one has its dragged edges stopped at `bounds` (the others stay)
  // and an edge is not pulled further inward once the rectangle is
  // kMinimumSize or less in that direction.
  static QRect Tracked(TZone zone, const QRect& start, const QPoint& delta, const QRect& bounds);

 signals:
  void MouseDown();
  // The rectangle was moved or resized by the mouse; the geometry is new.
  void MouseMoved();
  void MouseUp();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect m_bounds;
  TZone m_dragZone = TZone::None;  // while the left button is down
  QRect m_dragStart;               // geometry at the press
  QPoint m_pressAt;                // the press, in the parent's coordinates
};

}  // namespace reelsmith::edit::windows
