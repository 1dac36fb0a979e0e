// A player's mute button and volume bar ("imgbtnMute", "trcVolume"), as the
// preview pane and the crop dialog show them. A change goes to the player
// and into the settings ("volume", "mute") at once, so that every window
// that reads them next finds it. Main thread only; the player outlives the
// controls, which belong to their parent widget.
#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "player/FFPlay.h"

class QToolButton;
class QWidget;

namespace reelsmith::ui {

class TTrackBar;

class TSoundControls : public QObject {
 public:
  // The volume bar's range: the player's volume.
  static constexpr int kVolumeMaximum = 128;

  TSoundControls(QWidget* parent, player::TDORirude& player, std::function<std::string()> settingsIniPath);

  QToolButton* MuteButton() const { return m_mute; }
  TTrackBar* VolumeBar() const { return m_volume; }

  // Shows the stored volume and mute state (nothing is written).
  void ReadSettings();
  // Hands the shown volume and mute state to the player.
  void ApplyToPlayer();
  // The mute button's command (also the pane's M key).
  void ToggleMute();

 private:
  void VolumeChanged(int volume);
  void ShowMuteState();

  player::TDORirude& m_player;
  const std::function<std::string()> m_settingsIniPath;
  QToolButton* m_mute;  // owned by the parent widget
  TTrackBar* m_volume;  // owned by the parent widget
  bool m_muted = false;
};

}  // namespace reelsmith::ui
