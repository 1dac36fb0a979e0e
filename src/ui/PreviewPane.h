// The preview in the main window: the black 370 x 240 panel the player
// draws into, the preview buttons, the position bar with its two time
// labels, the volume bar and the mute button. It plays the selected row of
// the file list in the main window's player and saves snapshots of the
// shown picture. Main thread only; the player's events arrive there.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "player/FFPlay.h"
#include "ui/DrawnIcons.h"
#include "ui/TrackBar.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace reelsmith::ui {

class TFileListModel;
class TFileListView;
class TPlayerPanel;
class TSoundControls;

class TPreviewPane : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPanelWidth = 370;
  static constexpr int kPanelHeight = 240;
  // After a seek by the bar, its position reports are ignored this long
  // (milliseconds) so that a report of the old position cannot move it back.
  static constexpr int kSeekSettleMs = 300;
  // Left and Right seek by this much (microseconds).
  static constexpr std::int64_t kKeySeekStep = 5'000'000;

  // What the pane uses of the main window.
  struct THost {
    TFileListModel* Files = nullptr;
    TFileListView* List = nullptr;
    std::function<std::string()> SettingsIniPath;
    std::string LibraryFolder;                      // where the player's libraries are loaded from
    std::function<void()> RunAdd;                   // the "Add" command
    std::function<void(const QString&)> Log;        // a line for the hidden log box
    std::function<bool(const std::string&)> OpenFolder;  // the desktop's file browser
  };

  // Takes the player's OnFileOpen, OnPosition and OnState. The owner stops
  // the player before the pane goes away, so that no event reaches it after.
  TPreviewPane(QWidget* parent, player::TDORirude& player, THost host);

  // The buttons' commands.
  void Play();
  void Pause();
  // Also run before anything else uses the file or the player: a
  // conversion run, the editing dialogs, Remove and Clear.
  void Stop();
  void Previous();
  void Next();
  void Snapshot();
  void ToggleMute();
  // Pause while playing, else play (resumes when paused).
  void PauseOrPlay();
  // Seeks by `delta` microseconds from the position last reported, within
  // the file; nothing when stopped.
  void SeekBy(std::int64_t delta);
  // Previous and Next from the selected row.
  void UpdatePreviousNext();
  // The volume bar and the mute state from the settings ("volume", "mute");
  // the bar's change is not written back.
  void ReadVolumeAndMute();
  // Rows were added: plays the first one when Play on an empty list asked
  // for it.
  void RowsAdded();

  bool Stopped() const { return m_stopped; }
  bool Paused() const { return m_paused; }
  bool Seeking() const { return m_seeking; }

 private:
  QToolButton* AddButton(QHBoxLayout* row, const char* name, const char* hint, TGlyph glyph);
  void PlayRow(int row);
  // The index of the last selected row, 0 when none is.
  int SelectedIndex() const;
  void ShowStoppedButtons();

  // The player's events.
  void FileOpened(std::int64_t duration, int frameWidth, int frameHeight, int& screenWidth, int& screenHeight);
  void PositionReported(std::int64_t position);
  void StateChanged(player::TPlayState state);

  // The position bar's press and release.
  void PositionBarPressed();
  void PositionBarReleased();

  player::TDORirude& m_player;
  THost m_host;

  bool m_stopped = true;
  bool m_paused = false;
  bool m_seeking = false;  // the user holds the position bar, or a seek by it settles
  bool m_autoPlayAfterAdd = false;
  std::int64_t m_mediaDuration = 0;  // microseconds, of the file last opened
  std::int64_t m_position = 0;       // microseconds, as last reported

  // Controls, owned by the pane.
  TPlayerPanel* m_panel;
  QToolButton* imgbtnPre = nullptr;
  QToolButton* imgbtnPlay = nullptr;
  QToolButton* imgbtnPause = nullptr;
  QToolButton* imgbtnStop = nullptr;
  QToolButton* imgbtnNext = nullptr;
  QToolButton* imgbtnSnap = nullptr;
  QLabel* lblTime = nullptr;
  QLabel* lblPTS = nullptr;
  TTrackBar* trcPreview = nullptr;
  TSoundControls* m_sound = nullptr;  // the mute button and the volume bar
};

}  // namespace reelsmith::ui
