/*
 * A QSlider that jumps to the cursor instead of paging. A left press marks the slider down and
 * sets the value under the mouse, moves with the left button held keep setting it, and the release
 * ends it. Other buttons go to QSlider's own handling.
 */
#include "ui/TrackBar.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace reelsmith::ui {

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

int TTrackBar::PositionAt(int x) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const int thumb = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
  const int span = width() - static_cast<int>(std::lround(thumb / 2.0));
  // A bar no wider than half a thumb gives the minimum and avoids dividing by zero.
  if (span <= 0) return minimum();
  // 64-bit so maximum * x cannot overflow. Example: maximum 128, width 96, thumb 12 gives span 90,
  // and x = 45 gives 128 * 45 / 90 = 64.
  const std::int64_t position = static_cast<std::int64_t>(maximum()) * x / span;
  return static_cast<int>(std::clamp<std::int64_t>(position, minimum(), maximum()));
}

void TTrackBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QSlider::mousePressEvent(event);
    return;
  }
  setSliderDown(true);  // sliderPressed
  setValue(PositionAt(qRound(event->position().x())));
  event->accept();
}

void TTrackBar::mouseMoveEvent(QMouseEvent* event) {
  // Moves without the left button are dropped and not passed to QSlider.
  if (!(event->buttons() & Qt::LeftButton)) return;
  setValue(PositionAt(qRound(event->position().x())));
  event->accept();
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event) {
  // Only a release that ends a press taken here is handled; others go to QSlider.
  if (event->button() != Qt::LeftButton || !isSliderDown()) {
    QSlider::mouseReleaseEvent(event);
    return;
  }
  setSliderDown(false);  // sliderReleased
  event->accept();
}

}  // namespace reelsmith::ui
