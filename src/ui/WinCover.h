// The splash window: the cover picture, borderless and centred, shown at
// start-up until the first tick of its 2-second timer after the main
// window has appeared.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace reelsmith::ui {

class TfrmCover : public QWidget {
  Q_OBJECT

 public:
  // `mainWindow` is watched, not owned.
  explicit TfrmCover(QWidget* mainWindow);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<QWidget> m_mainWindow;
  QPixmap m_picture;  // empty when the skin has none
  QTimer m_timer;
};

}  // namespace reelsmith::ui
