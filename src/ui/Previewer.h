// The floating preview window of one conversion task (the converter's
// preview bit 0, used when no preview handler takes the frames): made on
// the task's first picture with its inside the picture's size, centred on
// the screen, above other windows, captioned with the picture's time, and
// moved by a press and drag anywhere inside it. Once the user closes it,
// it refuses further pictures and the engine drops it. The engine makes,
// feeds and destroys it in the main thread.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/FFmpeg.h"

namespace reelsmith::ui {

// The window itself.
class TPreviewerWindow : public QWidget {
  Q_OBJECT

 public:
  TPreviewerWindow();

  // The picture to show; the window keeps its inside at that size.
  void SetPicture(QImage picture);
  bool Closed() const { return m_closed; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QImage m_picture;
  bool m_closed = false;  // the user closed the window
  // Where the press caught the window, from its top-left corner, while the
  // window follows the mouse itself (the window system could not move it).
  std::optional<QPoint> m_dragOffset;
};

class TPreviewer final : public engine::TPreviewWindow {
 public:
  TPreviewer();
  ~TPreviewer() override;
  TPreviewer(const TPreviewer&) = delete;
  TPreviewer& operator=(const TPreviewer&) = delete;

  // Shows the picture, making and placing the window at the first one; the
  // caption is the time as "hh:mm:ss.mmm", "N/A" for no time. False once
  // the user has closed the window.
  bool Show(const engine::TBitmap& bitmap, int frameNumber, std::int64_t pts) override;

  // Null before the first picture.
  TPreviewerWindow* Window() const { return m_window.get(); }

 private:
  std::unique_ptr<TPreviewerWindow> m_window;  // a top-level window of its own
};

// Makes a TPreviewer per task; for the converter's SetPreviewWindowFactory.
engine::TPreviewWindowFactory PreviewerFactory();

}  // namespace reelsmith::ui
