/*
 * A two-thumb range bar that paints itself. It holds a minimum, a maximum and a lower and upper
 * position, and the setters keep each position inside the range. Mouse, keyboard and focus
 * handlers choose the active thumb and move it through MoveActiveThumbTo, which stops it at the
 * other thumb. Each real position change emits Changed. ThumbX and PositionAt convert between
 * positions and pixels, and paintEvent hands drawing to the owner's drawers when they are set.
 */
#include "ui/TrackBar2.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace reelsmith::ui {
namespace {

const QColor kGroove(0x8c, 0x96, 0xa0);
const QColor kChosen(0x2f, 0x7f, 0xd0);
const QColor kThumbFill(0xf4, 0xf6, 0xf8);
const QColor kThumbInk(0x33, 0x4a, 0x63);
// Pale, so that the active thumb stands out on a coloured track too.
const QColor kThumbActive(0xff, 0xe8, 0xa0);

}  // namespace

TTrackBar2::TTrackBar2(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TTrackBar2::sizeHint() const { return QSize(160, kThumbHeight + 4); }

void TTrackBar2::SetRange(int minimum, int maximum) {
  m_minimum = minimum;
  // A maximum below the minimum collapses the range to a single value.
  m_maximum = std::max(minimum, maximum);
  const int lower = std::clamp(m_positionL, m_minimum, m_maximum);
  const int upper = std::clamp(m_positionU, m_minimum, m_maximum);
  // Changed fires once even when both positions move, and not at all when neither does.
  const bool changed = lower != m_positionL || upper != m_positionU;
  m_positionL = lower;
  m_positionU = upper;
  update();
  if (changed) emit Changed();
}

void TTrackBar2::SetPositionL(int position) { SetPosition(TThumb::Lower, position); }
void TTrackBar2::SetPositionU(int position) { SetPosition(TThumb::Upper, position); }

void TTrackBar2::SetPosition(TThumb thumb, int position) {
  position = std::clamp(position, m_minimum, m_maximum);
  int& current = PositionOf(thumb);
  // Setting the same value again neither repaints nor signals.
  if (current == position) return;
  current = position;
  update();
  emit Changed();
}

void TTrackBar2::MoveActiveThumbTo(int position) {
  // Example: lower 2, upper 5, lower thumb active; a move to 8 is cut to 5, so the thumbs meet but
  // never cross.
  if (m_active == TThumb::Lower)
    SetPositionL(std::min(position, m_positionU));
  else
    SetPositionU(std::max(position, m_positionL));
}

void TTrackBar2::SetActiveThumb(TThumb thumb) {
  // Choosing the thumb that is already active causes no repaint.
  if (m_active == thumb) return;
  m_active = thumb;
  update();
}

void TTrackBar2::SetOnDrawTrack(TTrackDrawer drawer) {
  m_drawTrack = std::move(drawer);
  update();
}

void TTrackBar2::SetOnDrawThumb(TThumbDrawer drawer) {
  m_drawThumb = std::move(drawer);
  update();
}

int TTrackBar2::ThumbX(int position) const {
  // Thumbs move over the width less one thumb, so the right one still fits at the maximum.
  const int span = std::max(width() - kThumbWidth, 0);
  // An empty range puts both thumbs at the left edge and avoids dividing by zero.
  if (m_maximum == m_minimum) return 0;
  const std::int64_t offset = std::int64_t{std::clamp(position, m_minimum, m_maximum) - m_minimum} * span;
  // Example: width 112, span 100, range 0..10, position 3 gives 3 * 100 / 10 = 30.
  return static_cast<int>(std::llround(static_cast<double>(offset) / (m_maximum - m_minimum)));
}

int TTrackBar2::ThumbY() const { return (height() - kThumbHeight) / 2; }

int TTrackBar2::PositionAt(int x) const {
  const int span = width() - kThumbWidth;
  if (span <= 0) return m_minimum;
  // Half a thumb is taken off x so that a click on a thumb's centre maps back to its position.
  // Example: width 112, x = 36 gives (36 - 6) / 100 = 0.3, which is 3 on 0..10.
  const double share = static_cast<double>(x - kThumbWidth / 2) / span;
  const auto position = m_minimum + std::llround(share * (m_maximum - m_minimum));
  return static_cast<int>(std::clamp<long long>(position, m_minimum, m_maximum));
}

// A flag on a stem: the lower thumb's flag points right, into the range,
// the upper one's left. Drawn as paths so that it stays sharp at any scale.
void TTrackBar2::DrawThumbPicture(QPainter& painter, TThumb thumb, int x, int y, bool active) {
  // Saving and restoring keeps the translation, pen and brush from leaking into the painter
  // paintEvent goes on using.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(x, y);
  const double w = kThumbWidth;
  const double h = kThumbHeight;
  QPainterPath flag;
  if (thumb == TThumb::Lower) {
    // Half-pixel offsets put the one-pixel outline on pixel centres, so the antialiased edges stay
    // sharp.
    flag.moveTo(0.5, 0.5);
    flag.lineTo(w - 0.5, 0.5);
    flag.lineTo(w - 0.5, h * 0.55);
    flag.lineTo(w * 0.5, h - 0.5);
    flag.lineTo(0.5, h - 0.5);
  } else {
    flag.moveTo(w - 0.5, 0.5);
    flag.lineTo(0.5, 0.5);
    flag.lineTo(0.5, h * 0.55);
    flag.lineTo(w * 0.5, h - 0.5);
    flag.lineTo(w - 0.5, h - 0.5);
  }
  flag.closeSubpath();
  painter.setPen(QPen(kThumbInk, active ? 1.6 : 1.0));
  painter.setBrush(active ? kThumbActive : kThumbFill);
  painter.drawPath(flag);
  // The stem marks the thumb's own edge: the range starts or ends there.
  const double stem = thumb == TThumb::Lower ? 2.5 : w - 2.5;
  painter.drawLine(QPointF(stem, 3.0), QPointF(stem, h - 3.0));
  painter.restore();
}

void TTrackBar2::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int y = ThumbY();
  const int lowerX = ThumbX(m_positionL);
  const int upperX = ThumbX(m_positionU);
  if (m_drawTrack) {
    m_drawTrack(painter, rect());
  } else {
    const int line = height() / 2;
    // The groove runs from the first thumb centre to the last one.
    painter.fillRect(QRect(kThumbWidth / 2, line - 1, width() - kThumbWidth, 3), kGroove);
    // The chosen part runs from the lower thumb's centre to the upper one's and is drawn only
    // while they are apart.
    if (upperX > lowerX) painter.fillRect(QRect(lowerX + kThumbWidth / 2, line - 2, upperX - lowerX, 5), kChosen);
  }
  const bool focused = hasFocus();
  for (const TThumb thumb : {TThumb::Lower, TThumb::Upper}) {
    const int x = thumb == TThumb::Lower ? lowerX : upperX;
    // With a track drawer but no thumb drawer, no thumbs are drawn: the owner draws the whole bar.
    // The active look shows only while the bar has focus.
    if (m_drawThumb)
      m_drawThumb(painter, thumb, x, y);
    else if (!m_drawTrack)
      DrawThumbPicture(painter, thumb, x, y, focused && thumb == m_active);
  }
}

void TTrackBar2::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // When the owner has taken the mouse, a press is still reported but no thumb is taken and no
  // drag starts.
  if (m_tracksMouse && event->button() == Qt::LeftButton) {
    const int centreL = ThumbX(m_positionL) + kThumbWidth / 2;
    const int centreU = ThumbX(m_positionU) + kThumbWidth / 2;
    // Between the two the nearer one; on a tie (thumbs together) the upper
    // one to the right of them and the lower one to the left.
    const bool upper = std::abs(at.x() - centreU) < std::abs(at.x() - centreL) ||
                       (std::abs(at.x() - centreU) == std::abs(at.x() - centreL) && at.x() >= centreU);
    SetActiveThumb(upper ? TThumb::Upper : TThumb::Lower);
    m_dragging = true;
    MoveActiveThumbTo(PositionAt(at.x()));
  }
  // Reported whether or not a thumb moved; accepting the event keeps it from reaching the parent.
  emit MousePressed(event->button(), event->modifiers(), at.x(), at.y());
  event->accept();
}

void TTrackBar2::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // A thumb follows only a drag that began here and only while the left button is still held.
  if (m_dragging && (event->buttons() & Qt::LeftButton)) MoveActiveThumbTo(PositionAt(at.x()));
  emit MouseMoved(event->buttons(), event->modifiers(), at.x(), at.y());
  event->accept();
}

void TTrackBar2::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Releasing other buttons leaves a left-button drag running.
  if (event->button() == Qt::LeftButton) m_dragging = false;
  emit MouseReleased(event->button(), event->modifiers(), at.x(), at.y());
  event->accept();
}

void TTrackBar2::keyPressEvent(QKeyEvent* event) {
  int direction = 0;
  if (event->key() == Qt::Key_Left) direction = -1;
  if (event->key() == Qt::Key_Right) direction = 1;
  if (direction == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  const int step = (event->modifiers() & Qt::ShiftModifier) ? m_pageStep : m_singleStep;
  const int before = PositionOf(m_active);
  MoveActiveThumbTo(before + direction * step);
  // Stepped fires only on a real move. Example: both thumbs at 5 with the lower one active, Right
  // is cut to 5, so nothing is emitted.
  if (PositionOf(m_active) != before) emit Stepped(m_active);
  event->accept();
}

void TTrackBar2::focusInEvent(QFocusEvent* event) {
  // Tab enters at the lower thumb and Backtab at the upper, matching the order focusNextPrevChild
  // walks. Other reasons keep the current thumb.
  if (event->reason() == Qt::TabFocusReason) SetActiveThumb(TThumb::Lower);
  if (event->reason() == Qt::BacktabFocusReason) SetActiveThumb(TThumb::Upper);
  QWidget::focusInEvent(event);
  update();
}

void TTrackBar2::focusOutEvent(QFocusEvent* event) {
  // The repaint drops the active thumb's highlight.
  QWidget::focusOutEvent(event);
  update();
}

// Tab visits the lower thumb, then the upper one, then leaves the bar.
bool TTrackBar2::focusNextPrevChild(bool next) {
  if (next && m_active == TThumb::Lower) {
    SetActiveThumb(TThumb::Upper);
    // Returning true keeps focus on the bar while it moves to the other thumb.
    return true;
  }
  if (!next && m_active == TThumb::Upper) {
    SetActiveThumb(TThumb::Lower);
    return true;
  }
  return QWidget::focusNextPrevChild(next);
}

}  // namespace reelsmith::ui
