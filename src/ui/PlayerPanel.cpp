/*
 * Implements the player's display on a widget. The play thread scales each YUV picture into a
 * fresh image with swscale, stores it and its rectangle under m_slotLock and queues at most one
 * repaint; paintEvent copies the slot under the same lock and draws it on black. Resizes store the
 * device size in atomics for ClientSize and pass it to the resize handler. Clear and Redraw both
 * empty the slot, leaving black until the next picture.
 */
#include "ui/PlayerPanel.h"

#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

extern "C" {
#include <libswscale/swscale.h>
}

#include "component/FFmpegFunctions.h"
#include "component/PackedScaling.h"

namespace reelsmith::ui {

TPlayerPanel::TPlayerPanel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

QSize TPlayerPanel::DeviceSize() const {
  const qreal ratio = devicePixelRatioF();
  // Rounded to whole pixels: width 401 at ratio 1.5 is 601.5, which lround makes 602.
  return QSize(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
}

QImage TPlayerPanel::ShownPicture() const {
  std::lock_guard<std::mutex> hold(m_slotLock);
  return m_latest;
}

void TPlayerPanel::Clear() {
  {
    std::lock_guard<std::mutex> hold(m_slotLock);
    m_latest = QImage();
  }
  update();
}

// 0 by 0 until the first resize.
void TPlayerPanel::ClientSize(int& width, int& height) {
  width = m_deviceWidth;
  height = m_deviceHeight;
}

void TPlayerPanel::ShowPicture(const player::TYuvPicture& picture, const player::TDisplayRect& rect) {
  if (picture.Empty() || rect.Width <= 0 || rect.Height <= 0) return;
  // release hands the old context to sws_getCachedContext, which reuses it when sizes and formats
  // match or frees it and builds a new one; reset takes back the result.
  m_scaler.reset(ff::swscale.sws_getCachedContext(m_scaler.release(), picture.Width(), picture.Height(),
                                                  AV_PIX_FMT_YUV420P, rect.Width, rect.Height, AV_PIX_FMT_BGRA,
                                                  SWS_BILINEAR, nullptr, nullptr, nullptr));
  // On failure the picture is dropped and the slot keeps its previous image.
  if (!m_scaler) return;
  // A new image each time: the one in the slot may still be painted.
  QImage image(rect.Width, rect.Height, QImage::Format_RGB32);
  // Three planes of YUV 4:2:0; swscale takes four entries, so the last is empty.
  const std::uint8_t* const source[4] = {picture.Plane(0), picture.Plane(1), picture.Plane(2), nullptr};
  const int sourceLines[4] = {picture.Linesize(0), picture.Linesize(1), picture.Linesize(2), 0};
  component::ScaleIntoPackedRows(*m_scaler, source, sourceLines, picture.Width(), picture.Height(),
                                 {image.bits(), static_cast<int>(image.bytesPerLine()), rect.Width, rect.Height, 4},
                                 m_detourRows);
  {
    std::lock_guard<std::mutex> hold(m_slotLock);
    m_latest = std::move(image);
    m_latestRect = rect;
  }
  PostRepaint();
}

void TPlayerPanel::Redraw() {
  {
    std::lock_guard<std::mutex> hold(m_slotLock);
    m_latest = QImage();
  }
  PostRepaint();
}

// Queued to the panel's thread; dropped by Qt when the panel is gone first.
void TPlayerPanel::PostRepaint() {
  // exchange returns the previous flag: with a repaint already queued, this picture just waits in
  // the slot for it.
  if (m_repaintPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before update, so a picture arriving from now on queues another repaint.
        m_repaintPosted = false;
        update();
      },
      Qt::QueuedConnection);
}

void TPlayerPanel::paintEvent(QPaintEvent*) {
  QImage picture;
  player::TDisplayRect rect;
  {
    std::lock_guard<std::mutex> hold(m_slotLock);
    picture = m_latest;
    rect = m_latestRect;
  }
  QPainter painter(this);
  painter.fillRect(this->rect(), Qt::black);
  if (picture.isNull()) return;
  // The rectangle is in device pixels; the painter works in logical ones.
  const qreal ratio = devicePixelRatioF();
  // A rectangle of (200, 100, 800, 450) at ratio 2 is drawn in (100, 50, 400, 225).
  painter.drawImage(QRectF(rect.X / ratio, rect.Y / ratio, rect.Width / ratio, rect.Height / ratio), picture);
}

void TPlayerPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize device = DeviceSize();
  m_deviceWidth = device.width();
  m_deviceHeight = device.height();
  // The atomics are stored first, so a handler calling ClientSize already gets the new size.
  if (m_onResized) m_onResized(device.width(), device.height());
}

}  // namespace reelsmith::ui
