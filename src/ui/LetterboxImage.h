// A picture area that shows a video frame scaled to fit, proportions kept,
// centred, on a fill colour: the progress window's conversion preview. The
// drawn picture is kept, so that it can be saved as it was shown. Main
// thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace reelsmith::ui {

// Where a frame of size `frame` goes in an area of size `area`: with
// a = frame width / area width and b = frame height / area height, a >= b
// spans the whole width with equal top and bottom margins of
// (area height - frame height / a) / 2, otherwise the whole height with
// equal left and right margins of (area width - frame width / b) / 2; each
// margin is rounded to the nearest whole pixel, halves to even. Empty for
// an empty frame or area.
QRect LetterboxRect(QSize frame, QSize area);

class TLetterboxImage : public QWidget {
  Q_OBJECT

 public:
  TLetterboxImage(const QColor& fill, QWidget* parent);

  // Fills the picture with the fill colour and draws `frame` into it; a
  // null frame leaves the fill alone.
  void ShowFrame(const QImage& frame);
  // The fill colour only; the frame is forgotten.
  void Clear();
  // The picture as shown, at the screen's pixels.
  const QImage& Picture() const { return m_picture; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Redraw();

  QColor m_fill;
  QImage m_frame;    // the frame last shown; null after Clear
  QImage m_picture;  // the widget's area at its device pixel ratio
};

}  // namespace reelsmith::ui
