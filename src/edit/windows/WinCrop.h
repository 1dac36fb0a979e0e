// The crop and effect dialog: the crop margins and the four picture values
// of one file. The file plays in the dialog's own player, which shows
// nothing itself: its hook hands each picture over, and the dialog shows
// the source with a crop rectangle over it and, beside it, the output as
// the conversion will make it (cropped, with the picture values). "Ok"
// writes the values into the row's record. Made anew by the main window for
// every use and shown modally; main thread only, apart from the hook.
#pragma once

#include <QDialog>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "edit/windows/CropGeometry.h"
#include "edit/windows/OutputPicture.h"
#include "engine/Bitmap.h"
#include "player/FFPlay.h"
#include "ui/DrawnIcons.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;

namespace reelsmith::app {
class TGlobalObject;
}

namespace reelsmith::edit {
struct TlvFilesRecord;
}

namespace reelsmith::ui {
class TSoundControls;
class TTrackBar;
}

namespace reelsmith::edit::windows {

class TFittedPicture;
class TRectTracker;

class TfrmCrop : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPictureWidth = 420;
  static constexpr int kPictureHeight = 303;
  static constexpr int kRefreshMs = 100;
  // After a seek by the position bar, its position reports are ignored
  // this long (ms).
  static constexpr int kSeekSettleMs = 300;

  // `record` is the current row's; not owned, it must outlive the dialog.
  TfrmCrop(const app::TGlobalObject& global, TlvFilesRecord& record, QWidget* parent);
  ~TfrmCrop() override;

  // Every way of closing ends here: the player stops and lets go of the
  // hook before the frames go.
  void done(int result) override;

  // What the dialog shows, for its owner's tests.
  bool Opened() const { return m_opened; }
  bool HasPicture() const { return m_pictureLoaded; }
  QSize SourceSize() const { return m_sourceSize; }
  QRect PictureArea() const { return m_picture; }  // PicLeft, PicTop, PicWidth, PicHeight
  TMargins ShownMargins() const;
  TMargins SourceMargins() const { return m_sourceMargins; }
  TPictureValues Values() const;
  // The last frame the player handed over (empty before the first), and the
  // output picture made from it at the last refresh.
  const engine::TBitmap& LastFrame() const { return m_lastFrame; }
  const QImage& OutFrame() const { return m_outFrame; }
  // Builds the output picture now, as the refresh timer does.
  void RefreshOutput();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  QWidget* CreateCropPage();
  QWidget* CreateEffectPage();
  QSpinBox* MarginSpin(const char* name, const char* caption);
  QSlider* EffectBar(QWidget* page, const char* name, const char* caption, int minimum, int maximum,
                     QSpinBox*& spin);
  void OpenFile();

  // The player's events; FrameHooked runs in the player's video thread.
  void FileOpened(std::int64_t duration, int frameWidth, int frameHeight, int& screenWidth, int& screenHeight);
  void PositionReported(std::int64_t position);
  void StateChanged(player::TPlayState state);
  void FrameHooked(const engine::TBitmap& frame);

  // Crop.
  void TrackerMoved();
  void MarginSpinChanged(QSpinBox* spin, int value);
  void PlaceTracker();
  void UpdateSourceMargins();
  void btnCropResetClick();
  void btnEffectResetClick();
  void btnOkClick();

  // Player.
  void PlayClick();
  void PauseClick();
  void StopClick();
  void ShowStopped();
  void PositionBarReleased();

  const app::TGlobalObject& m_global;
  TlvFilesRecord& m_record;
  player::TDORirude m_player;

  bool m_showDone = false;       // the dialog opened its file at its first showing
  // Opening a file may serve the event loop: a close asked meanwhile is
  // carried out once the opening is over.
  bool m_opening = false;
  bool m_opened = false;         // the file opened at the showing
  bool m_pictureLoaded = false;  // it has video: crop and effects came from the record
  bool m_stopped = true;
  bool m_seeking = false;  // the position bar is held, or its seek settles
  bool m_marginsFromMouse = false;  // the tracker sets the spin edits
  std::int64_t m_duration = 0;      // microseconds
  QSize m_sourceSize;               // SrcWidth x SrcHeight
  QRect m_picture;                  // the displayed picture in imgPreview
  TMargins m_previousMargins;       // the spin edits' values before their change
  TMargins m_sourceMargins;

  // The hook's mailbox: the video thread leaves the newest frame here, the
  // refresh takes it.
  std::mutex m_frameLock;
  engine::TBitmap m_pendingFrame;  // guarded by m_frameLock
  bool m_framePending = false;     // guarded by m_frameLock
  // Frames are taken only while the file plays and the dialog is open.
  std::atomic<bool> m_takeFrames{false};

  engine::TBitmap m_lastFrame;  // main thread
  QImage m_lastImage;           // main thread: m_lastFrame as an image, made once per frame
  QImage m_outFrame;            // main thread
  // What m_outFrame was built with: a refresh with nothing new keeps it.
  TMargins m_outMargins;
  TPictureValues m_outValues;

  // Controls, owned by the dialog.
  TFittedPicture* imgPreview = nullptr;
  TRectTracker* RectTracker = nullptr;
  TFittedPicture* imgOutput = nullptr;
  QLabel* lblOutputSize = nullptr;
  QTabWidget* pageEdit = nullptr;
  QSpinBox* spedUp = nullptr;
  QSpinBox* spedLeft = nullptr;
  QSpinBox* spedRight = nullptr;
  QSpinBox* spedDown = nullptr;
  QPushButton* btnCropReset = nullptr;
  QComboBox* cmbZoom = nullptr;
  QSlider* trcContrast = nullptr;
  QSlider* trcBrightness = nullptr;
  QSlider* trcSaturation = nullptr;
  QSlider* trcExposure = nullptr;
  QSpinBox* spedtContrast = nullptr;
  QSpinBox* spedtBrightness = nullptr;
  QSpinBox* spedtSaturation = nullptr;
  QSpinBox* spedtExposure = nullptr;
  QCheckBox* chkProcessText = nullptr;
  QCheckBox* chkProcessImage = nullptr;
  QPushButton* btnEffectReset = nullptr;
  QToolButton* imgbtnPlay = nullptr;
  QToolButton* imgbtnpause = nullptr;
  QToolButton* imgbtnStop = nullptr;
  ui::TTrackBar* trcPreview = nullptr;
  ui::TSoundControls* m_sound = nullptr;  // the mute button and the volume bar
  QLabel* lblTime = nullptr;
  QLabel* lblPTS = nullptr;
  QTimer* Timer1 = nullptr;
  QPushButton* btnDefault = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace reelsmith::edit::windows
