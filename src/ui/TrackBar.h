// The skinned set's track bar: the preview's position and volume bars.
// Main thread only.
#pragma once

#include <QSlider>

namespace reelsmith::ui {

// A horizontal bar whose position follows the mouse while the left button
// is held: maximum * x / (width - half the thumb's length, rounded),
// truncated and kept within the range. Press and release are reported as
// sliderPressed and sliderReleased.
class TTrackBar : public QSlider {
 public:
  explicit TTrackBar(QWidget* parent);

  // The position for a mouse at x on the bar.
  int PositionAt(int x) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace reelsmith::ui
