/*
 * A parentless splash window with no frame that stays on top. Its picture is loaded from the skin.
 * Each show sizes it to the picture, centres it and starts the timer, and every 2-second tick
 * closes it once the main window is visible.
 */
#include "ui/WinCover.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "ui/Skin.h"

namespace reelsmith::ui {

TfrmCover::TfrmCover(QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_mainWindow(mainWindow) {
  setAccessibleName("Reelsmith");
  // Closing only hides the window; the object stays.
  setAttribute(Qt::WA_DeleteOnClose, false);
  const QString path = SkinFilePath(kCoverPicture);
  if (!path.isEmpty()) m_picture.load(path);
  m_timer.setInterval(2000);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    // m_mainWindow becomes null if the main window is deleted, so the check is then false.
    if (m_mainWindow && m_mainWindow->isVisible()) {
      m_timer.stop();
      close();
    }
  });
}

void TfrmCover::showEvent(QShowEvent* event) {
  // Uses the logical size, so a high-DPI picture is not shown enlarged; with no picture the window
  // is zero-sized.
  setFixedSize(m_picture.size().isEmpty() ? QSize(0, 0) : m_picture.deviceIndependentSize().toSize());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  m_timer.start();
  QWidget::showEvent(event);
}

void TfrmCover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The picture is scaled to the window's rectangle.
  painter.drawPixmap(rect(), m_picture);
}

}  // namespace reelsmith::ui
