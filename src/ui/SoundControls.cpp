/*
 * Binds a mute button and a volume bar to m_player and to the settings file whose path the
 * callback gives on each use. ReadSettings loads the stored values into the controls without
 * touching the player, and ApplyToPlayer then passes that shown state on. After that, each user
 * change goes to the player and is written back at once by VolumeChanged or ToggleMute. m_muted is
 * the one mute state that all of these share.
 */
#include "ui/SoundControls.h"

#include <QSignalBlocker>
#include <QToolButton>

#include "app/Settings.h"
#include "ui/NamedControls.h"
#include "ui/TrackBar.h"

namespace reelsmith::ui {

TSoundControls::TSoundControls(QWidget* parent, player::TDORirude& player,
                               std::function<std::string()> settingsIniPath)
    : QObject(parent),
      m_player(player),
      m_settingsIniPath(std::move(settingsIniPath)),
      m_mute(PlayerButton(parent, "imgbtnMute", "Mute", TGlyph::Mute)),
      m_volume(new TTrackBar(parent)) {
  m_volume->setObjectName("trcVolume");
  m_volume->setAccessibleName("Volume");
  m_volume->setToolTip("Volume");
  m_volume->setRange(0, kVolumeMaximum);
  m_volume->setFixedWidth(90);
  // Bound to pressed, not clicked, so the state flips as the button goes down.
  connect(m_mute, &QToolButton::pressed, this, &TSoundControls::ToggleMute);
  connect(m_volume, &QSlider::valueChanged, this, &TSoundControls::VolumeChanged);
}

void TSoundControls::ReadSettings() {
  // The path is fetched anew on each call, so a changed settings path is picked up.
  const std::string ini = m_settingsIniPath();
  {
    // Without the blocker, setValue would emit valueChanged and VolumeChanged would set the
    // player's volume and rewrite the stored value while it is only being read.
    const QSignalBlocker quiet(m_volume);
    m_volume->setValue(app::ReadVolume(ini));
  }
  // Any stored value other than 1 counts as not muted.
  m_muted = app::ReadSetting(ini, app::settings::kMute) == 1;
  ShowMuteState();
}

void TSoundControls::ApplyToPlayer() {
  // Call after ReadSettings, which fills the controls but not the player.
  m_player.SetAudioVolume(m_volume->value());
  m_player.SetMute(m_muted);
}

void TSoundControls::VolumeChanged(int volume) {
  m_player.SetAudioVolume(volume);
  app::WriteSetting(m_settingsIniPath(), app::settings::kVolume, volume);
}

void TSoundControls::ToggleMute() {
  m_muted = !m_muted;
  m_player.SetMute(m_muted);
  app::WriteSetting(m_settingsIniPath(), app::settings::kMute, m_muted ? 1 : 0);
  ShowMuteState();
}

void TSoundControls::ShowMuteState() {
  m_mute->setIcon(GlyphIcon(m_muted ? TGlyph::Muted : TGlyph::Mute));
  m_mute->setToolTip(m_muted ? "Muted" : "Mute");
}

}  // namespace reelsmith::ui
