/*
 * Builds the preview area: a fixed-size player panel, a time row with the position bar between two
 * labels, and a row of transport buttons followed by the sound controls. The buttons and the file
 * list call Play, Pause, Stop, Previous, Next and Snapshot, which drive the player and switch
 * which buttons are enabled. The player's open, position and state callbacks come back through
 * FileOpened, PositionReported and StateChanged. The flags m_stopped, m_paused, m_seeking and
 * m_autoPlayAfterAdd, together with m_position and m_mediaDuration, are the state that commands
 * and callbacks share. The bar's range is its width in pixels, so positions are scaled between
 * microseconds and bar steps.
 */
#include "ui/PreviewPane.h"
#include "ui/NamedControls.h"
#include "ui/SoundControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Settings.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/PlayerPanel.h"
#include "ui/BitmapImage.h"
#include "ui/Questions.h"
#include "ui/SnapshotFiles.h"

namespace reelsmith::ui {
namespace {

constexpr char kIdleTime[] = "00:00:00";
constexpr std::int64_t kMicroseconds = 1'000'000;

QString TimeOf(std::int64_t microseconds) {
  // Rounds to the nearest whole second before formatting: 1'499'999 µs gives 1 and 1'500'000 µs
  // gives 2.
  return FormatHMS(std::llround(static_cast<double>(microseconds) / kMicroseconds));
}

}  // namespace

TPreviewPane::TPreviewPane(QWidget* parent, player::TDORirude& player, THost host)
    : QWidget(parent), m_player(player), m_host(std::move(host)), m_panel(new TPlayerPanel(this)) {
  m_panel->setObjectName("pnlPlayer");
  m_panel->setAccessibleName("Preview");
  m_panel->setFixedSize(kPanelWidth, kPanelHeight);
  // Each resize of the panel is passed on to the player, so it can lay out the picture at the new
  // size.
  m_panel->SetOnResized([this](int width, int height) { m_player.DisplayResized(width, height); });

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(2);
  imgbtnPre = AddButton(buttons, "imgbtnPre", "Previous", TGlyph::Previous);
  imgbtnPlay = AddButton(buttons, "imgbtnPlay", "Play", TGlyph::Play);
  imgbtnPause = AddButton(buttons, "imgbtnPause", "Pause", TGlyph::Pause);
  imgbtnStop = AddButton(buttons, "imgbtnStop", "Stop", TGlyph::Stop);
  imgbtnNext = AddButton(buttons, "imgbtnNext", "Next", TGlyph::Next);
  imgbtnSnap = AddButton(buttons, "imgbtnSnap", "Snapshot", TGlyph::Snapshot);
  buttons->addStretch(1);
  m_sound = new TSoundControls(this, m_player, m_host.SettingsIniPath);
  buttons->addWidget(m_sound->MuteButton());
  buttons->addWidget(m_sound->VolumeBar());

  // Both labels keep the width of the idle text, so that the position bar
  // keeps its width (its maximum) while a file plays.
  lblTime = new QLabel(kIdleTime, this);
  lblTime->setObjectName("lblTime");
  lblTime->setAccessibleName("Position");
  lblPTS = new QLabel(kIdleTime, this);
  lblPTS->setObjectName("lblPTS");
  lblPTS->setAccessibleName("Duration");
  trcPreview = new TTrackBar(this);
  trcPreview->setObjectName("trcPreview");
  trcPreview->setAccessibleName("Position bar");
  // An empty range and a disabled bar until FileOpened sets the maximum for a file with a
  // duration.
  trcPreview->setRange(0, 0);
  trcPreview->setEnabled(false);
  for (QLabel* label : {lblTime, lblPTS}) {
    // The size hint is taken while the label still holds "00:00:00", which fixes its width at that
    // of the idle text.
    label->setMinimumWidth(label->sizeHint().width());
    label->setAlignment(Qt::AlignCenter);
  }
  auto* times = new QHBoxLayout;
  times->setContentsMargins(0, 0, 0, 0);
  times->addWidget(lblTime);
  times->addWidget(trcPreview, 1);
  times->addWidget(lblPTS);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(m_panel);
  layout->addLayout(times);
  layout->addLayout(buttons);
  layout->addStretch(1);
  // The bars and labels keep to the panel's width.
  setMaximumWidth(kPanelWidth);

  connect(imgbtnPlay, &QToolButton::clicked, this, &TPreviewPane::Play);
  connect(imgbtnPause, &QToolButton::clicked, this, &TPreviewPane::Pause);
  connect(imgbtnStop, &QToolButton::clicked, this, &TPreviewPane::Stop);
  connect(imgbtnPre, &QToolButton::clicked, this, &TPreviewPane::Previous);
  connect(imgbtnNext, &QToolButton::clicked, this, &TPreviewPane::Next);
  connect(imgbtnSnap, &QToolButton::clicked, this, &TPreviewPane::Snapshot);
  connect(trcPreview, &QSlider::sliderPressed, this, &TPreviewPane::PositionBarPressed);
  connect(trcPreview, &QSlider::sliderReleased, this, &TPreviewPane::PositionBarReleased);
  // Clicking a row changes the selection, so Previous and Next are worked out again from it.
  connect(m_host.List, &QAbstractItemView::clicked, this, &TPreviewPane::UpdatePreviousNext);
  // Rows come and go while a file plays (one at a time while adding).
  connect(m_host.Files, &QAbstractItemModel::rowsInserted, this, &TPreviewPane::UpdatePreviousNext);
  connect(m_host.Files, &QAbstractItemModel::rowsRemoved, this, &TPreviewPane::UpdatePreviousNext);
  connect(m_host.Files, &QAbstractItemModel::modelReset, this, &TPreviewPane::UpdatePreviousNext);
  // Play checks m_paused first, so while paused a double-click resumes the current file instead of
  // opening the clicked row.
  connect(m_host.List, &QAbstractItemView::doubleClicked, this, &TPreviewPane::Play);

  // The lambdas capture this; the owner stops the player before the pane goes away.
  m_player.SetOnFileOpen([this](component::TFFBaseComponent*, std::int64_t duration, int frameWidth, int frameHeight,
                                int& screenWidth, int& screenHeight) {
    // screenWidth and screenHeight are references that FileOpened fills for the player.
    FileOpened(duration, frameWidth, frameHeight, screenWidth, screenHeight);
  });
  m_player.SetOnPosition([this](component::TFFBaseComponent*, std::int64_t position) { PositionReported(position); });
  m_player.SetOnState([this](component::TFFBaseComponent*, player::TPlayState state) { StateChanged(state); });

  // The pane starts in the stopped look; Previous and Next stay disabled until UpdatePreviousNext
  // first runs.
  ShowStoppedButtons();
  imgbtnPre->setEnabled(false);
  imgbtnNext->setEnabled(false);
}

QToolButton* TPreviewPane::AddButton(QHBoxLayout* row, const char* name, const char* hint, TGlyph glyph) {
  QToolButton* button = PlayerButton(this, name, hint, glyph);
  row->addWidget(button);
  return button;
}

// SelectedRow is negative when nothing is selected; the value is clamped to 0, so an unselected
// list behaves like one with its first row selected.
int TPreviewPane::SelectedIndex() const { return std::max(m_host.List->SelectedRow(), 0); }

void TPreviewPane::UpdatePreviousNext() {
  const int index = SelectedIndex();
  imgbtnPre->setEnabled(index > 0);
  // With 3 rows, index 1 enables Next because 2 < 3, while index 2 disables it because 3 < 3 is
  // false.
  imgbtnNext->setEnabled(index + 1 < m_host.Files->rowCount());
}

void TPreviewPane::ShowStoppedButtons() {
  imgbtnPlay->setEnabled(true);
  imgbtnPause->setEnabled(false);
  imgbtnStop->setEnabled(false);
  imgbtnSnap->setEnabled(false);
  trcPreview->setEnabled(false);
  lblTime->setText(kIdleTime);
  lblPTS->setText(kIdleTime);
}

void TPreviewPane::Play() {
  UpdatePreviousNext();
  // Resumes without reopening. After the end of a file StateChanged leaves m_paused false, so this
  // branch is skipped and the row is opened again.
  if (m_paused) {
    m_paused = false;
    m_stopped = false;
    imgbtnPause->setEnabled(true);
    imgbtnSnap->setEnabled(true);
    imgbtnPlay->setEnabled(false);
    if (m_player.IsPaused()) m_player.Resume();
    return;
  }
  // The libraries are loaded on the first play only; a failure is logged and leaves every button
  // as it was.
  if (!m_player.AVLibLoaded() && !m_player.LoadAVLib(m_host.LibraryFolder)) {
    m_host.Log(QString::fromStdString(m_player.LastErrMsg()));
    return;
  }
  // On an empty list Play runs Add and sets a flag, so that RowsAdded plays the first new row.
  if (m_host.Files->rowCount() == 0) {
    m_autoPlayAfterAdd = true;
    m_host.RunAdd();
    return;
  }
  // Without a selection, Play starts at the first row.
  if (m_host.List->SelectedRow() < 0) m_host.List->SelectRow(0);
  const int row = m_host.List->SelectedRow();
  if (row >= 0) PlayRow(row);
}

void TPreviewPane::PlayRow(int row) {
  // All four buttons are disabled while Open runs, then enabled again in the playing pattern
  // below.
  for (QToolButton* button : {imgbtnStop, imgbtnPlay, imgbtnPause, imgbtnSnap}) button->setEnabled(false);
  // Reports of the new file count from its opening on.
  m_stopped = false;
  m_paused = false;
  // A file that cannot be played is reported by the player (its log line);
  // the buttons stay as for playing until Stop.
  if (!m_player.Open(m_host.Files->Caption(row).toStdString(), m_panel, false))
    m_host.Log(QString::fromStdString(m_player.LastErrMsg()));
  // Uses m_mediaDuration as it stands when Open returns; FileOpened sets it for the new file when
  // it runs.
  trcPreview->setEnabled(m_mediaDuration > 0);
  imgbtnStop->setEnabled(true);
  imgbtnPause->setEnabled(true);
  imgbtnSnap->setEnabled(true);
  imgbtnPlay->setEnabled(false);
}

void TPreviewPane::Pause() {
  // A second Pause does nothing. The player is paused only if it is not paused already.
  if (m_paused) return;
  if (!m_player.IsPaused()) m_player.Pause();
  m_paused = true;
  m_stopped = false;
  imgbtnPlay->setEnabled(true);
  imgbtnStop->setEnabled(true);
  imgbtnSnap->setEnabled(true);
  imgbtnPause->setEnabled(false);
}

void TPreviewPane::PauseOrPlay() {
  // While playing, this pauses. When stopped or paused it calls Play, which resumes a paused file
  // or opens the selected row.
  if (!m_stopped && !m_paused)
    Pause();
  else
    Play();
}

void TPreviewPane::Stop() {
  // A paused player is resumed before it is told to stop.
  if (m_player.IsPaused()) m_player.Resume();
  m_player.Stop(true);
  trcPreview->setValue(0);
  m_stopped = true;
  m_paused = false;
  // Zeroed so that position-based work starts from the beginning of the next file.
  m_position = 0;
  ShowStoppedButtons();
  // Clears the last picture from the panel.
  m_panel->Clear();
}

void TPreviewPane::Previous() {
  // Unlike Next, this uses the raw row, so it does nothing when no row is selected or the first
  // row is.
  const int row = m_host.List->SelectedRow();
  if (row <= 0) return;
  m_host.List->SelectRow(row - 1);
  UpdatePreviousNext();
  PlayRow(row - 1);
}

void TPreviewPane::Next() {
  // Uses the clamped index: with no selection and 3 rows, row is 0, so Next selects and plays row
  // 1.
  const int row = SelectedIndex();
  if (row + 1 >= m_host.Files->rowCount()) return;
  m_host.List->SelectRow(row + 1);
  UpdatePreviousNext();
  PlayRow(row + 1);
}

void TPreviewPane::RowsAdded() {
  // When Add brought no rows the flag stays set, so a later add can still start playback. It is
  // cleared before Play so that playback starts only once.
  if (!m_autoPlayAfterAdd || m_host.Files->rowCount() == 0) return;
  m_autoPlayAfterAdd = false;
  Play();
}

void TPreviewPane::SeekBy(std::int64_t delta) {
  if (m_stopped) return;
  // Clamped to the file: at 3 s a step of −5 s gives 0, and at 58 s in a 60 s file +5 s gives 60
  // s. Without a duration there is no upper limit.
  std::int64_t target = std::max<std::int64_t>(m_position + delta, 0);
  if (m_mediaDuration > 0) target = std::min(target, m_mediaDuration);
  m_player.Seek(delta < 0 ? player::kSeekBackward : 0, false, target);
  // Stored at once, so several key presses add up before the player's next report arrives.
  m_position = target;
}

void TPreviewPane::FileOpened(std::int64_t duration, int frameWidth, int frameHeight, int& screenWidth,
                              int& screenHeight) {
  m_host.Log(QString::fromStdString(m_player.AVProbe().InfoText()));
  // snprintf truncates the line to the buffer's 95 characters plus the terminator.
  char line[96];
  // A duration of 90'500'000 µs is logged as "duration: 90.500000".
  std::snprintf(line, sizeof line, "duration: %f, frame size: %dx%d", static_cast<double>(duration) / kMicroseconds,
                frameWidth, frameHeight);
  m_host.Log(line);
  // The picture fills the panel; the player lays it out in device pixels.
  const QSize device = m_panel->DeviceSize();
  screenWidth = device.width();
  screenHeight = device.height();
  m_mediaDuration = duration;
  m_position = 0;
  lblPTS->setText(TimeOf(duration));
  trcPreview->setSingleStep(1);
  // One bar step per pixel: on a 300-pixel bar a 60 s file moves 0.2 s per step.
  trcPreview->setMaximum(trcPreview->width());
  trcPreview->setEnabled(duration > 0);
  m_sound->ApplyToPlayer();
  // Seeking() reports true only while the bar is reset to 0.
  m_seeking = true;
  trcPreview->setValue(0);
  m_seeking = false;
}

// Once stopped (Stop, or the end of the file) the bar and labels show the
// start; reports still queued from before are not shown.
void TPreviewPane::PositionReported(std::int64_t position) {
  // Reports arriving after a stop would otherwise move the label and bar away from the start.
  if (m_stopped) return;
  m_position = position;
  lblTime->setText(TimeOf(position));
  // A file without a duration leaves the bar where it is.
  if (m_seeking || m_mediaDuration <= 0) return;
  // Widened to 64 bits before multiplying: 300 × 15'000'000 / 60'000'000 gives 75, and the product
  // 4.5e9 would overflow an int.
  trcPreview->setValue(static_cast<int>(static_cast<std::int64_t>(trcPreview->maximum()) * position / m_mediaDuration));
}

void TPreviewPane::StateChanged(player::TPlayState state) {
  // Only the end-of-file state is handled; every other state is ignored.
  if (state != player::psEnd) return;
  trcPreview->setValue(0);
  // At the end the player is rewound to 0 and paused rather than stopped. m_stopped is set, so the
  // next Play opens the row again.
  m_player.Seek(player::kSeekAny, false, 0);
  m_player.Pause();
  m_paused = false;
  m_stopped = true;
  m_position = 0;
  ShowStoppedButtons();
}

// While the bar is held, position reports update the label but leave the bar where the user drags
// it.
void TPreviewPane::PositionBarPressed() { m_seeking = true; }

void TPreviewPane::PositionBarReleased() {
  // The maximum check keeps the division from failing when the bar has no range yet.
  if (trcPreview->maximum() > 0 && !m_stopped) {
    // 150 of 300 gives 0.5; in a 60 s file that seeks to 30'000'000 µs.
    const double share = static_cast<double>(trcPreview->value()) / trcPreview->maximum();
    const auto target = static_cast<std::int64_t>(share * static_cast<double>(m_mediaDuration));
    m_player.Seek(0, false, target);
    m_position = target;
  }
  // m_seeking is cleared after kSeekSettleMs, unless the bar has been pressed again by then.
  QTimer::singleShot(kSeekSettleMs, this, [this] {
    if (!trcPreview->isSliderDown()) m_seeking = false;
  });
}

void TPreviewPane::ReadVolumeAndMute() {
  // Reads the stored volume and mute state, then applies them to the player.
  m_sound->ReadSettings();
  m_sound->ApplyToPlayer();
}

void TPreviewPane::ToggleMute() { m_sound->ToggleMute(); }

void TPreviewPane::Snapshot() {
  const engine::TBitmap& frame = m_player.CurrentFrame();
  // A frame without a width means there is no picture, so nothing is saved.
  if (frame.Width() <= 0) return;
  const QImage full = ImageFromBitmap(frame);
  // The window-size picture: the frame stretched over the whole panel.
  const QImage small = full.scaled(kPanelWidth, kPanelHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const TSnapshotSaving saving = SaveSnapshotPictures(m_host.SettingsIniPath(), full, small, Questions());
  if (!saving.ErrorMessage.empty()) Questions().Tell(TMessageIcon::Warning, app::kWarningCaption, saving.ErrorMessage);
  // The folder is opened even after a warning about the saving.
  m_host.OpenFolder(saving.Folder);
}

}  // namespace reelsmith::ui
