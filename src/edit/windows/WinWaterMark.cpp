// The editor's life: opening the file in its player, the frames the player
// hands over, the player's controls, and storing the items or leaving them.
#include "edit/windows/WinWaterMark.h"

#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "app/Settings.h"
#include "app/UserPrompt.h"
#include "edit/WaterMarks.h"
#include "edit/windows/ImageLayerView.h"
#include "platform/MainThreadDispatcher.h"
#include "ui/BitmapImage.h"
#include "ui/NamedControls.h"
#include "ui/Questions.h"
#include "ui/TrackBar.h"
#include "ui/TrackBar2.h"

namespace reelsmith::edit::windows {
namespace {

// Player times are in microseconds; dividing by this gives seconds, truncated where whole seconds
// are wanted and rounded where the preview bar is set.
constexpr std::int64_t kMicroseconds = 1'000'000;


}  // namespace

// CreateControls must come before SetDefaults and RebuildFromRecord, which fill those controls;
// the player's callbacks are wired last, so none can arrive before the controls exist.
TfrmWaterMark::TfrmWaterMark(QWidget* parent, TlvFilesRecord& record, THost host)
    : QDialog(parent), m_record(record), m_host(std::move(host)) {
  setObjectName("frmWaterMark");
  setWindowTitle("Water Mark");
  setAccessibleName(windowTitle());
  setModal(true);
  // The mailbox is shared with posted main-thread calls and can outlive the dialog; through this
  // QPointer, a call that runs after the dialog is gone finds no owner and shows nothing.
  m_mailbox->owner = this;
  CreateControls();
  // Shown without a size of its own a window takes at most two thirds of
  // the screen, less than the view and the controls beside it need.
  resize(sizeHint());
  SetDefaults();
  RebuildFromRecord();

  // The screen-size out-parameters are left untouched.
  m_player.SetOnFileOpen([this](component::TFFBaseComponent*, std::int64_t duration, int frameWidth, int frameHeight,
                                int&, int&) { FileOpened(duration, frameWidth, frameHeight); });
  m_player.SetOnState([this](component::TFFBaseComponent*, player::TPlayState state) { StateChanged(state); });
  m_player.SetOnHook([this](component::TFFBaseComponent*, engine::TBitmap* bitmap, std::int64_t pts) {
    HookFrame(*bitmap, pts);
  });
}

// The player's threads end before any member they reach goes away.
TfrmWaterMark::~TfrmWaterMark() { StopPlayer(); }

// The stored items, one entry and layer each, in order.
void TfrmWaterMark::RebuildFromRecord() {
  // Each item is a copy, so refreshing a picture's size changes only its layer; the record changes
  // only on "Ok".
  for (TWmRec item : m_record.WaterMarks) {
    if (item.Kind == wkImage) {
      // The layer shows the picture at its own size, as the conversion
      // draws it; a picture that cannot be read keeps its stored box.
      const QSize size = QImageReader(QString::fromStdString(item.ImageFile)).size();
      if (size.isValid()) {
        item.ImageWidth = size.width();
        item.ImageHeight = size.height();
      }
    }
    AppendEntry(item);
  }
  EnableItemControls();
  // The last entry is the topmost layer.
  if (lsbox->count() > 0) SelectEntry(lsbox->count() - 1);
}

void TfrmWaterMark::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // showEvent runs at every showing; the file is opened only at the first.
  if (m_opened) return;
  m_opened = true;
  OpenFile();
}

void TfrmWaterMark::OpenFile() {
  // On failure the message is shown and the Play and Pause buttons stay as they were.
  if (!m_player.AVLibLoaded() && !m_player.LoadAVLib(m_host.LibraryFolder)) {
    ui::Questions().Tell(ui::TMessageIcon::Warning, app::kWarningCaption, m_player.LastErrMsg());
    return;
  }
  m_player.SetHook(false);
  if (!m_player.Open(m_record.SourceFile, nullptr, false)) {
    ui::Questions().Tell(ui::TMessageIcon::Warning, app::kWarningCaption, m_player.LastErrMsg());
    return;
  }
  ShowPlayButtons(true);
  m_player.SetHook(true);
}

void TfrmWaterMark::FileOpened(std::int64_t duration, int frameWidth, int frameHeight) {
  m_fileDuration = duration;
  lblPTS->setText(ui::FormatHMS(WholeSeconds(duration)));
  // With m_loading set, the change handlers of the bars set below treat the new values as not
  // coming from the user.
  m_loading = true;
  SetRangeMaximum(WholeSeconds(duration));
  // The preview bar rounds while the range bar truncates: a 90.6 s file gives a preview maximum of
  // 91 and a range maximum of 90.
  trcPreview->setMaximum(static_cast<int>(std::llround(static_cast<double>(duration) / kMicroseconds)));
  trcPreview->setEnabled(duration > 0);
  if (frameWidth > 0 && frameHeight > 0) {
    trcTextHoriz->setRange(0, frameWidth);
    trcTextVert->setRange(0, frameHeight);
    // Layers have their place before the first frame arrives.
    QImage black(frameWidth & ~1, frameHeight & ~1, QImage::Format_BGR888);
    black.fill(Qt::black);
    ImgView->SetBasePicture(black);
    // The outline appears only when some crop edge is non-zero; a 1920x1080 frame with 10 cropped
    // on every side gives (10,10)-(1910,1070).
    const bool cropped = m_record.CropTop || m_record.CropLeft || m_record.CropBottom || m_record.CropRight;
    ImgView->SetCropOutline(cropped ? QRect(QPoint(m_record.CropLeft, m_record.CropTop),
                                            QPoint(frameWidth - m_record.CropRight, frameHeight - m_record.CropBottom))
                                    : QRect());
  }
  m_player.SetMute(app::ReadSetting(m_host.SettingsIniPath, app::settings::kMute) == 1);
  trcPreview->setValue(0);
  m_loading = false;
  // The selected entry's controls are shown again within the ranges just set.
  lsboxClick();
}

// --- Frames ----------------------------------------------------------------

void TfrmWaterMark::HookFrame(const engine::TBitmap& bitmap, std::int64_t pts) {
  QImage frame = ui::ImageFromBitmap(bitmap);
  // Only the latest frame is kept: a frame not yet shown is overwritten, and the posted flag keeps
  // at most one main-thread call pending.
  std::lock_guard<std::mutex> hold(m_mailbox->lock);
  m_mailbox->frame = std::move(frame);
  m_mailbox->pts = pts;
  if (m_mailbox->posted) return;
  m_mailbox->posted = true;
  // The lambda holds the mailbox, not the dialog, so it stays valid even if the dialog is
  // destroyed first.
  platform::PostToMainThread([mailbox = m_mailbox] { TakeFrame(mailbox); });
}

void TfrmWaterMark::TakeFrame(const std::shared_ptr<TFrameMailbox>& mailbox) {
  QImage frame;
  std::int64_t pts = 0;
  {
    std::lock_guard<std::mutex> hold(mailbox->lock);
    // Emptying the frame and clearing posted under the lock lets the next hook post again without
    // losing a frame.
    frame = std::move(mailbox->frame);
    mailbox->frame = QImage();
    pts = mailbox->pts;
    mailbox->posted = false;
  }
  if (mailbox->owner && !frame.isNull()) mailbox->owner->ShowFrame(frame, pts);
}

void TfrmWaterMark::ShowFrame(const QImage& frame, std::int64_t pts) {
  if (m_closing) return;
  lblTime->setText(ui::FormatHMS(std::llround(static_cast<double>(pts) / kMicroseconds)));
  if (!trcPreview->isSliderDown() && m_fileDuration > 0) {
    const QSignalBlocker quiet(trcPreview);
    // The product is taken in 64 bits before dividing: a maximum of 91, pts 45,000,000 and a
    // duration of 90,600,000 give 45.
    trcPreview->setValue(static_cast<int>(static_cast<std::int64_t>(trcPreview->maximum()) * pts / m_fileDuration));
  }
  // A negative pts counts as second 0.
  const std::int64_t seconds = std::max<std::int64_t>(pts, 0) / kMicroseconds;
  // The layers' visibility is settled before the new base picture is set.
  for (int index = 0; index < ImgView->LayerCount(); ++index)
    ImgView->SetLayerVisible(index, IsWaterMarkVisible(ImgView->Layer(index), seconds));
  ImgView->SetBasePicture(frame);
}

void TfrmWaterMark::StateChanged(player::TPlayState state) {
  // Only the end of playback is handled: the file rewinds to 0 and waits paused, with Play enabled
  // and the preview bar disabled until Play is clicked.
  if (state != player::psEnd || m_closing) return;
  {
    const QSignalBlocker quiet(trcPreview);
    trcPreview->setValue(0);
  }
  m_player.Seek(player::kSeekAny, false, 0);
  m_player.Pause();
  ShowPlayButtons(false);
  trcPreview->setEnabled(false);
}

void TfrmWaterMark::StopPlayer() {
  // Setting this first makes ShowFrame drop frames that were already posted.
  m_closing = true;
  m_player.SetHook(false);
  if (m_player.IsPaused()) m_player.Resume();
  m_player.Stop(true);
}

void TfrmWaterMark::ShowPlayButtons(bool playing) {
  m_playing = playing;
  imgbtnPlay->setEnabled(!playing);
  imgbtnpause->setEnabled(playing);
}

void TfrmWaterMark::imgbtnPlayClick() {
  if (m_player.IsPaused()) m_player.Resume();
  ShowPlayButtons(true);
  // The preview bar is re-enabled here because the end of playback disabled it.
  trcPreview->setEnabled(m_fileDuration > 0);
}

void TfrmWaterMark::imgbtnPauseClick() {
  if (!m_player.IsPaused()) m_player.Pause();
  ShowPlayButtons(false);
}

// While the bar is held the player pauses and shows the picture at the
// thumb's place; on release it plays on if it was playing.
void TfrmWaterMark::PreviewBarPressed() {
  if (!m_player.IsPaused()) m_player.Pause();
}

void TfrmWaterMark::PreviewBarMoved() {
  // A maximum of 0 would divide by zero below.
  if (!trcPreview->isSliderDown() || trcPreview->maximum() <= 0) return;
  const std::int64_t position = trcPreview->value();
  // Maps the bar back to microseconds: value 45 of 91 on a 90,600,000 µs file seeks to 44,802,197.
  m_player.Seek(player::kSeekAny, false, position * m_fileDuration / trcPreview->maximum());
}

void TfrmWaterMark::PreviewBarReleased() {
  // Playback resumes only if it was playing before the press.
  if (m_playing && m_player.IsPaused()) m_player.Resume();
}

// --- Closing ---------------------------------------------------------------------

void TfrmWaterMark::btnOkClick() {
  edt1->hide();
  std::vector<TWmRec> items;
  items.reserve(static_cast<std::size_t>(ImgView->LayerCount()));
  // Layer order is list order, the first lowest, and the layers carry the places and sizes the
  // user gave them.
  for (int index = 0; index < ImgView->LayerCount(); ++index) items.push_back(ImgView->Layer(index));
  m_record.WaterMarks = std::move(items);
  StopPlayer();
  accept();
}

void TfrmWaterMark::reject() {
  StopPlayer();
  QDialog::reject();
}

int TfrmWaterMark::WholeSeconds(std::int64_t microseconds) {
  // Truncates: 90,600,000 µs gives 90; negative values give 0.
  return static_cast<int>(std::max<std::int64_t>(microseconds, 0) / kMicroseconds);
}

}  // namespace reelsmith::edit::windows
