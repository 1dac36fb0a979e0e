/*
 * Shows a conversion task's frames in a floating window. TPreviewer creates a TPreviewerWindow on
 * the first Show, then on every call gives it the picture and a caption with the time; it centres
 * and shows the window only the first time. The window sizes itself to the picture, paints it on
 * black and moves when dragged by a left press anywhere inside it. Closing the window sets a flag
 * that makes every later Show return false.
 */
#include "ui/Previewer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "component/MediaText.h"
#include "ui/BitmapImage.h"

namespace reelsmith::ui {

TPreviewerWindow::TPreviewerWindow()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmPreviewer");
  setAccessibleName("Conversion preview");
  // paintEvent covers the whole window, so Qt does not need to erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Closing only hides it; the previewer owns it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Closing this window does not end the application, even when it is the last one shown.
  setAttribute(Qt::WA_QuitOnClose, false);
}

void TPreviewerWindow::SetPicture(QImage picture) {
  m_picture = std::move(picture);
  // The window is resized only when the new picture's size differs from its own.
  if (size() != m_picture.size()) setFixedSize(m_picture.size());
  update();
}

void TPreviewerWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The black fill covers the window wherever the picture leaves it bare, for example when the
  // picture is empty.
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(QPoint(0, 0), m_picture);
}

// A press anywhere drags the window, as a press on its caption would.
void TPreviewerWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  // If the window system takes over the move, nothing is recorded; otherwise the window follows
  // the mouse in mouseMoveEvent.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  // A press at global (500,400) with the frame at (450,380) gives an offset of (50,20); moving the
  // mouse to (600,420) then places the window at (550,400).
  m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TPreviewerWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragOffset || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  move(event->globalPosition().toPoint() - *m_dragOffset);
  event->accept();
}

void TPreviewerWindow::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing the left button ends a drag the window was following itself.
  if (event->button() == Qt::LeftButton) m_dragOffset.reset();
  QWidget::mouseReleaseEvent(event);
}

void TPreviewerWindow::closeEvent(QCloseEvent* event) {
  // The window is only hidden, not deleted; TPreviewer reads this flag.
  m_closed = true;
  event->accept();
}

TPreviewer::TPreviewer() = default;

TPreviewer::~TPreviewer() = default;

bool TPreviewer::Show(const engine::TBitmap& bitmap, int, std::int64_t pts) {
  // A closed window refuses every later picture and is not created again.
  if (m_window && m_window->Closed()) return false;
  const bool first = !m_window;
  if (first) m_window = std::make_unique<TPreviewerWindow>();
  m_window->SetPicture(ImageFromBitmap(bitmap));
  // Pictures without a timestamp are captioned "N/A".
  m_window->setWindowTitle(pts == AV_NOPTS_VALUE ? QString("N/A")
                                                 : QString::fromStdString(component::FormatMediaTime(pts)));
  if (first) {
    // SetPicture has already sized the window, so rect() is the picture's size and the window
    // lands centred on the primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    m_window->show();
  }
  return true;
}

engine::TPreviewWindowFactory PreviewerFactory() {
  // Each call of the factory creates a new TPreviewer with no window.
  return [] { return std::make_unique<TPreviewer>(); };
}

}  // namespace reelsmith::ui
