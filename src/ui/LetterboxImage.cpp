/*
 * Computes where a frame goes when letterboxed into an area and keeps a widget-sized picture
 * holding the current frame on the fill colour. Redraw rebuilds that picture after every
 * ShowFrame, Clear and resize, and paintEvent only copies it to the screen.
 */
#include "ui/LetterboxImage.h"

#include <QPainter>

#include <cmath>

namespace reelsmith::ui {
namespace {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfToEven(double value) {
  // Exact halves only: 2.5 halves to 1.25, rounds to 1, doubles to 2; 3.5 gives 1.75, then 2, then
  // 4.
  if (std::abs(value - std::trunc(value)) == 0.5) return static_cast<int>(2.0 * std::round(value / 2.0));
  return static_cast<int>(std::round(value));
}

// The preview's size before the layout gives it more: 4:3 at 100 %.
constexpr QSize kPreferredSize(320, 240);

}  // namespace

QRect LetterboxRect(QSize frame, QSize area) {
  if (frame.isEmpty() || area.isEmpty()) return {};
  const double a = static_cast<double>(frame.width()) / area.width();
  const double b = static_cast<double>(frame.height()) / area.height();
  // A 640x360 frame in 320x240: a = 2, b = 1.5, height 360 / 2 = 180, margin (240 - 180) / 2 = 30,
  // giving (0, 30, 320, 180).
  if (a >= b) {
    const int margin = RoundHalfToEven((area.height() - frame.height() / a) / 2.0);
    return QRect(0, margin, area.width(), area.height() - 2 * margin);
  }
  const int margin = RoundHalfToEven((area.width() - frame.width() / b) / 2.0);
  // A 360x640 frame in 320x240: b = 640 / 240, width 135, margin 92.5 rounds to even 92, giving
  // (92, 0, 136, 240).
  return QRect(margin, 0, area.width() - 2 * margin, area.height());
}

TLetterboxImage::TLetterboxImage(const QColor& fill, QWidget* parent) : QWidget(parent), m_fill(fill) {
  // Redraw fills every pixel of the picture, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(kPreferredSize / 2);
}

QSize TLetterboxImage::sizeHint() const { return kPreferredSize; }

void TLetterboxImage::ShowFrame(const QImage& frame) {
  m_frame = frame;
  Redraw();
}

void TLetterboxImage::Clear() {
  m_frame = QImage();
  Redraw();
}

void TLetterboxImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Redraw();
}

void TLetterboxImage::Redraw() {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
  if (m_picture.size() != pixels) m_picture = QImage(pixels, QImage::Format_RGB32);
  // Ratio 1 while drawing, so the painter works in the same device pixels LetterboxRect was given;
  // the real ratio is set back before paintEvent draws it at logical size.
  m_picture.setDevicePixelRatio(1.0);
  m_picture.fill(m_fill);
  if (!m_frame.isNull() && !pixels.isEmpty()) {
    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(LetterboxRect(m_frame.size(), pixels), m_frame);
  }
  m_picture.setDevicePixelRatio(ratio);
  update();
}

void TLetterboxImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), m_picture);
}

}  // namespace reelsmith::ui
