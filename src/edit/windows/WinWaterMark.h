// The watermark editor: places text and picture watermarks on one file of
// the main list. It plays the file in a player of its own and shows each
// frame in the image view with one layer per item; the user adds, deletes
// and restacks items, drags and resizes their layers, sets their opacity,
// the seconds in which they are shown and, for text, font, colours and
// background. "Ok" stores the items in the row's record in list order (the
// first lowest); "Cancel" and closing leave the record as it was. Created
// anew for every use and shown modally.
//
// Threads: everything runs in the main thread except the player's OnHook,
// which arrives in its video thread: it copies the frame into a one-frame
// mailbox and posts the per-frame work (time label, position bar, layer
// visibility, base picture, in that order) to the main thread. Since that
// work and "Delete", "Play" and "Pause" all run in the main thread, they
// never overlap. The hook is off while an item is added, and from "Ok",
// "Cancel" or closing on.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "edit/FilesRecord.h"
#include "player/FFPlay.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace reelsmith::ui {
class TTrackBar;
class TTrackBar2;
}  // namespace reelsmith::ui

namespace reelsmith::edit::windows {

class TColorBox;
class TImageLayerView;

class TfrmWaterMark : public QDialog {
  Q_OBJECT

 public:
  // What the dialog needs of the program.
  struct THost {
    std::string SettingsIniPath;                      // "mute" is read from it
    std::string LibraryFolder;                        // the player's libraries
    std::function<void(const std::string&)> OpenPage;  // "&Help": a web page in the browser
    std::string HelpAddress;
  };

  static constexpr int kViewWidth = 592;
  static constexpr int kViewHeight = 427;
  static constexpr int kDefaultTransparency = 125;
  static constexpr int kDefaultSizeEntry = 19;  // "26"
  static constexpr int kSmallestFontSize = 7;
  static constexpr int kLargestFontSize = 70;

  // Works on `record`, which must outlive the dialog. The file plays once
  // the dialog is first shown.
  TfrmWaterMark(QWidget* parent, TlvFilesRecord& record, THost host);
  ~TfrmWaterMark() override;

  // The commands of the buttons.
  void btnAddTextClick();
  void btnAddImageClick();
  void btnDeleteClick();
  void btnUpClick();
  void btnDownClick();
  void btnOkClick();
  void imgbtnPlayClick();
  void imgbtnPauseClick();

  // The per-frame preview steps for a frame of the file at `pts`
  // (microseconds): the time label, the position bar, each layer shown
  // exactly in its seconds, the frame as the view's base picture. Main
  // thread; the player's frames arrive here.
  void ShowFrame(const QImage& frame, std::int64_t pts);

  // Microseconds, once the file is open; 0 before.
  std::int64_t FileDuration() const { return m_fileDuration; }

 protected:
  void showEvent(QShowEvent* event) override;
  // "Cancel", Escape and the window's close button.
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The frames the player's video thread hands over: the latest only.
  struct TFrameMailbox {
    std::mutex lock;
    QImage frame;              // guarded by lock
    std::int64_t pts = 0;      // guarded by lock
    bool posted = false;       // guarded by lock: a main-thread call is on its way
    QPointer<TfrmWaterMark> owner;  // set and read in the main thread only
  };

  void CreateControls();
  void SetDefaults();
  void OpenFile();
  void FileOpened(std::int64_t duration, int frameWidth, int frameHeight);
  void RebuildFromRecord();
  void StateChanged(player::TPlayState state);
  // Video thread.
  void HookFrame(const engine::TBitmap& bitmap, std::int64_t pts);
  // Main thread: the per-frame preview steps.
  static void TakeFrame(const std::shared_ptr<TFrameMailbox>& mailbox);
  void StopPlayer();

  // The list and its layers.
  int Current() const;  // the selected entry, -1 when none
  void AppendEntry(const TWmRec& item);
  void SelectEntry(int index);
  // What a click on an entry does: the controls show the entry's item.
  void lsboxClick();
  void EnableItemControls();
  void ShowPlayButtons(bool playing);
  void OpenInPlaceEditor(int index);
  void InPlaceTextChanged(const QString& text);

  // The controls' changes, for the selected entry.
  void PositionBarChanged(Qt::Orientation bar, int value);
  // Main thread, with m_loading set: the position bars and edits show the layer's place.
  void ShowPlaceOf(int index);
  void TransparencyChanged(int value);
  // Sets the range bar's maximum (both thumbs kept within it), or its thumbs.
  void SetRangeMaximum(int maximum);
  void SetRangeThumbs(int lower, int upper);
  // The thumbs moved: the selected item's seconds follow them.
  void RangeChanged();
  void StepRange(bool upper, int step);
  void TextControlChanged();
  void LayerMovedInView(int index);
  // The font the text controls describe.
  TFontDescription ChosenFont() const;
  // A text item's box sized to its text in its font, keeping its place.
  static void FitTextBox(TWmRec& item);
  // Whole seconds of a time in microseconds (0 for a negative one).
  static int WholeSeconds(std::int64_t microseconds);

  // The preview bar.
  void PreviewBarPressed();
  void PreviewBarMoved();
  void PreviewBarReleased();

  TlvFilesRecord& m_record;
  THost m_host;
  player::TDORirude m_player;
  std::shared_ptr<TFrameMailbox> m_mailbox = std::make_shared<TFrameMailbox>();
  std::int64_t m_fileDuration = 0;  // microseconds, from the player
  bool m_opened = false;            // the first show opened the file
  bool m_playing = false;           // "Pause" is the enabled one
  bool m_loading = false;           // the controls are being set from an item, not by the user
  bool m_closing = false;           // "Ok", "Cancel" or closing began: frames are no longer shown
  int m_editedEntry = -1;           // the entry edt1 edits

  // Controls, owned by the dialog.
  QLabel* lblTitle = nullptr;
  QPushButton* btnAddText = nullptr;
  QPushButton* btnAddImage = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnUp = nullptr;
  QPushButton* btnDown = nullptr;
  QListWidget* lsbox = nullptr;
  QLineEdit* edt1 = nullptr;
  ui::TTrackBar* trcTextHoriz = nullptr;
  QLineEdit* edtTextHoriz = nullptr;
  ui::TTrackBar* trcTextVert = nullptr;
  QLineEdit* edtTextVert = nullptr;
  ui::TTrackBar* trcTextTran = nullptr;
  QLineEdit* edtTextTran = nullptr;
  ui::TTrackBar2* trcRange = nullptr;  // whole seconds: start (lower thumb), end (upper thumb)
  QLineEdit* edtStart = nullptr;
  QLineEdit* edtEnd = nullptr;
  QToolButton* btnStartUp1 = nullptr;
  QToolButton* btnStartUpStartDown = nullptr;
  QToolButton* btnStartUpEndUp = nullptr;
  QToolButton* btnStartUpEndDown = nullptr;
  QRadioButton* rb1 = nullptr;
  QRadioButton* rb2 = nullptr;
  TColorBox* suiColorBoxbackground = nullptr;
  TColorBox* suiColorBoxcmb = nullptr;
  QFontComboBox* suiFontCmb = nullptr;
  QComboBox* suiFontSizeCmb = nullptr;
  QCheckBox* suiChkBold = nullptr;
  QCheckBox* suiChkItalic = nullptr;
  QCheckBox* suiChkUnderline = nullptr;
  QCheckBox* suiChkStrikeOut = nullptr;
  TImageLayerView* ImgView = nullptr;
  ui::TTrackBar* trcPreview = nullptr;
  QToolButton* imgbtnPlay = nullptr;
  QToolButton* imgbtnpause = nullptr;
  QLabel* lblTime = nullptr;
  QLabel* lblPTS = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;
};

}  // namespace reelsmith::edit::windows
