// The trim dialog: chooses, in whole seconds, the part of one file that
// the conversion keeps. The file plays in the dialog's own player on a
// black panel; the position bar seeks, and the two-thumb range bar sets the
// start and the end. "Ok" writes TrimStart and TrimLength into the row's
// record. Made once by the main window and shown modally for its current
// row; main thread only (the player's events arrive there).
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

#include "player/FFPlay.h"
#include "ui/DrawnIcons.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace reelsmith::app {
class TGlobalObject;
}

namespace reelsmith::edit {
struct TlvFilesRecord;
}

namespace reelsmith::ui {
class TPlayerPanel;
class TTrackBar;
class TTrackBar2;
}  // namespace reelsmith::ui

namespace reelsmith::edit::windows {

class TfrmTrim : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPanelWidth = 845;
  static constexpr int kPanelHeight = 387;
  static constexpr int kRangeBarWidth = 838;
  static constexpr int kRangeBarHeight = 20;
  // Seconds a thumb keeps from the other while it is dragged.
  static constexpr std::int64_t kDragRange = 2;
  // After a seek by a bar, position reports are ignored this long (ms).
  static constexpr int kSeekSettleMs = 300;

  TfrmTrim(const app::TGlobalObject& global, QWidget* parent);
  ~TfrmTrim() override;

  // The record the next showing edits: the current row's. Not owned; it
  // must stay while the dialog is shown.
  void SetRecord(TlvFilesRecord* record);
  // After "Ok": the kept length in seconds for the row's "Trimmed Length"
  // column; none when the list is to stay as it is.
  std::optional<std::int64_t> TrimmedSeconds() const { return m_trimmedSeconds; }

  // Every way of closing ends here: the player stops.
  void done(int result) override;

  // The dialog's state, as the controls show it.
  std::int64_t TrimStartSec() const { return m_trimStartSec; }
  std::int64_t TrimEndSec() const { return m_trimEndSec; }
  std::int64_t LengthSec() const { return m_lengthSec; }
  int StartX() const { return m_startX; }
  int EndX() const { return m_endX; }
  int UsableWidth() const;
  bool Opened() const { return m_opened; }
  bool Dragging() const { return m_previewDrag || m_rangeDrag; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  QAction* HiddenAction(const char* name, const char* caption, const QKeySequence& key);

  // The player's events.
  void FileOpened(std::int64_t duration, int& screenWidth, int& screenHeight);
  void PositionReported(std::int64_t position);
  void StateChanged(player::TPlayState state);

  // Buttons.
  void btnOkClick();
  void btnDefaultClick();
  void PlayClick();
  void PauseClick();
  void StopClick();
  void MarkIn();
  void MarkOut();
  void NextFrame();

  // The range bar's mouse, keys and drawing.
  void RangePressed(Qt::MouseButton button, int x);
  void RangeMoved(Qt::MouseButtons buttons, int x);
  void RangeReleased(Qt::MouseButton button, int x);
  void RangeStepped();
  void DrawRange(QPainter& painter, const QRect& bar);
  // The thumb selection of a press and a release; a move has its own
  // limits. Returns whether a thumb was taken.
  bool PlaceStartThumb(int x, int limit);
  bool PlaceEndThumb(int x, int limit);
  // Both bars' presses are drags; their release seeks to the position bar.
  void SeekToPreview();

  // Keeps the kept range within the file (a start before its last second,
  // an end not beyond it), whatever rounding at the bar's ends gave.
  void KeepWithinLength();
  // The thumbs' x for a second: its share of UsableWidth.
  int XOfSecond(std::int64_t second) const;
  void ShowRange();
  void ShowStopped();

  const app::TGlobalObject& m_global;
  player::TDORirude m_player;
  TlvFilesRecord* m_record = nullptr;  // not owned
  std::optional<std::int64_t> m_trimmedSeconds;

  // Opening a file may serve the event loop: a close asked meanwhile is
  // carried out once the opening is over.
  bool m_opening = false;
  bool m_opened = false;  // the record's file opened at the last showing
  bool m_stopped = true;
  std::int64_t m_trimStartSec = 0;
  std::int64_t m_trimEndSec = 0;
  std::int64_t m_lengthSec = 0;
  std::int64_t m_lengthUs = 0;
  int m_startX = 0;
  int m_endX = 0;
  bool m_previewDrag = false;
  bool m_rangeDrag = false;

  // Controls, owned by the dialog.
  ui::TPlayerPanel* imgPreview = nullptr;
  ui::TTrackBar* trcPreview = nullptr;
  ui::TTrackBar2* trcPosition = nullptr;
  QLineEdit* edtStart = nullptr;
  QLineEdit* edtTrimLength = nullptr;
  QLabel* lblTime = nullptr;
  QLabel* lblPTS = nullptr;
  QToolButton* imgbtnPlay = nullptr;
  QToolButton* imgbtnpause = nullptr;
  QToolButton* imgbtnStop = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnDefault = nullptr;
  // Present without being shown: the keys I, O and "." reach them.
  QAction* imgbtnMarkIn = nullptr;
  QAction* imgbtnMarkOut = nullptr;
  QAction* imgbtnNextFrame = nullptr;
};

}  // namespace reelsmith::edit::windows
