/*
 * A widget that fills its whole rectangle with the fill colour, then draws the picture smoothly
 * scaled into FitRect of that rectangle. SetPicture schedules the repaint.
 */
#include "edit/windows/FittedPicture.h"

#include <QPainter>

#include "edit/windows/CropGeometry.h"

namespace reelsmith::edit::windows {

TFittedPicture::TFittedPicture(QWidget* parent, const QColor& fill) : QWidget(parent), m_fill(fill) {
  // paintEvent covers every pixel itself, so Qt need not erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFittedPicture::SetPicture(QImage picture) {
  m_picture = std::move(picture);
  update();
}

QRect TFittedPicture::PictureRect() const { return FitRect(m_picture.size(), rect()); }

void TFittedPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), m_fill);
  const QRect target = PictureRect();
  if (target.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, m_picture);
}

}  // namespace reelsmith::edit::windows
