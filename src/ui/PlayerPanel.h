// The panel a player draws into: it implements the player's display on a
// Qt widget. The play thread converts each finished picture into an image
// of the shown rectangle's size and leaves it in a one-picture slot; the
// paint (main thread) takes whatever picture is latest and fills the rest
// of the panel black. The play thread never waits for the main thread: it
// only takes the slot's lock, which the paint holds for a pointer copy.
#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "component/FFmpegPtr.h"
#include "player/PlayerDisplay.h"

namespace reelsmith::ui {

class TPlayerPanel : public QWidget, public player::TPlayerDisplay {
  Q_OBJECT

 public:
  explicit TPlayerPanel(QWidget* parent);

  // The panel's size in device pixels: what the player lays pictures out in.
  QSize DeviceSize() const;
  // Told the new device-pixel size whenever the panel is resized (the
  // player's DisplayResized); main thread.
  void SetOnResized(std::function<void(int, int)> handler) { m_onResized = std::move(handler); }
  // The picture now shown, empty when none; main thread.
  QImage ShownPicture() const;
  // Forgets the picture; the panel shows black.
  void Clear();

  // player::TPlayerDisplay
  void ClientSize(int& width, int& height) override;
  void ShowPicture(const player::TYuvPicture& picture, const player::TDisplayRect& rect) override;
  void Redraw() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PostRepaint();

  std::function<void(int, int)> m_onResized;  // main thread

  // Written by the main thread on resize, read by the opening thread.
  std::atomic<int> m_deviceWidth{0};
  std::atomic<int> m_deviceHeight{0};

  // The play thread's conversion; the scaler and the image being filled
  // are its own.
  component::ScalerContextPtr m_scaler;
  std::vector<std::uint8_t> m_detourRows;

  mutable std::mutex m_slotLock;
  QImage m_latest;                // guarded by m_slotLock; implicitly shared, so the paint copies a pointer
  player::TDisplayRect m_latestRect;  // guarded by m_slotLock; device pixels

  // A repaint is posted and not yet run: further pictures only replace the
  // slot's contents.
  std::atomic<bool> m_repaintPosted{false};
};

}  // namespace reelsmith::ui
