/*
 * Runs the trim dialog: the record's source plays in a player panel, with a position bar and a
 * two-thumb range bar whose track and thumbs this dialog draws and places itself. Every real
 * showing clears the state and opens the file again. The trim start and end are held in whole
 * seconds alongside the thumbs' x positions in pixels: mouse handling goes from x to seconds, Mark
 * In, Mark Out and keyboard steps go from seconds to x, and KeepWithinLength clamps both.
 * ShowRange pushes the seconds to the edits and the thumbs. "Ok" writes microseconds to the
 * record, where a TrimLength of 0 means to the end of the file.
 */
#include "edit/windows/WinTrim.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/GlobalUnit.h"
#include "app/Settings.h"
#include "edit/FilesRecord.h"
#include "platform/Paths.h"
#include "ui/BgrColor.h"
#include "ui/NamedControls.h"
#include "ui/PlayerPanel.h"
#include "ui/TrackBar.h"
#include "ui/TrackBar2.h"

namespace reelsmith::edit::windows {
namespace {

// Player positions and lengths are in microseconds.
constexpr std::int64_t kMicroseconds = 1'000'000;
// Shown in both labels after Stop, and in the start edit after "Default".
constexpr char kIdleTime[] = "00:00:00";
// The range bar's band behind the thumbs and its chosen part, as the
// design gives them (blue * 65536 + green * 256 + red).
constexpr int kBandColour = 9128736;
constexpr int kChosenColour = 39423;
// Heights in pixels of the full band and of the chosen part drawn on it, both centred on the bar's
// middle.
constexpr int kBandHeight = 16;
constexpr int kChosenHeight = 4;
// The chosen part runs from this far into the start thumb to this far
// into the end thumb.
constexpr int kChosenFromStart = 10;
constexpr int kChosenToEnd = 2;

constexpr int kThumbWidth = ui::TTrackBar2::kThumbWidth;
// For example, an odd thumb width of 11 gives 6.
constexpr int kHalfThumb = (kThumbWidth + 1) / 2;  // half the thumb picture, rounded

// Rounds to whole seconds; 2,400,000 microseconds shows as 2 seconds.
QString TimeOf(std::int64_t microseconds) {
  return ui::FormatHMS(std::llround(static_cast<double>(microseconds) / kMicroseconds));
}

// "%.2d:%.2d:%.2d.%.3d": hours, minutes and seconds of the whole seconds,
// then the milliseconds.
QString LengthText(std::int64_t microseconds) {
  const std::int64_t seconds = microseconds / kMicroseconds;
  // For example, 3,723,456,000 microseconds gives 3723 seconds and 456 milliseconds, so
  // "01:02:03.456".
  const std::int64_t milliseconds = microseconds % kMicroseconds * 1000 / kMicroseconds;
  return QString::asprintf("%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(seconds / 3600),
                           static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                           static_cast<long long>(milliseconds));
}

}  // namespace

// The open handler receives the screen size by reference, and FileOpened fills it from the panel.
TfrmTrim::TfrmTrim(const app::TGlobalObject& global, QWidget* parent) : QDialog(parent), m_global(global) {
  setObjectName("frmTrim");
  setWindowTitle("Trim");
  setAccessibleName("Trim");
  CreateControls();
  // Sized before the window first shows, so that it is made at its fixed
  // size (without this, X11 showed it at the default 100 x 30).
  adjustSize();

  m_player.SetOnFileOpen([this](component::TFFBaseComponent*, std::int64_t duration, int, int, int& screenWidth,
                                int& screenHeight) { FileOpened(duration, screenWidth, screenHeight); });
  m_player.SetOnPosition([this](component::TFFBaseComponent*, std::int64_t position) { PositionReported(position); });
  m_player.SetOnState([this](component::TFFBaseComponent*, player::TPlayState state) { StateChanged(state); });
}

// The player's handlers reach into the dialog: it stops before the
// controls go.
TfrmTrim::~TfrmTrim() { m_player.Stop(true); }

void TfrmTrim::CreateControls() {
  imgPreview = new ui::TPlayerPanel(this);
  imgPreview->setObjectName("imgPreview");
  imgPreview->setAccessibleName("Preview");
  imgPreview->setFixedSize(kPanelWidth, kPanelHeight);
  // Panel resizes are passed to the player so its picture is fitted to the new size.
  imgPreview->SetOnResized([this](int width, int height) { m_player.DisplayResized(width, height); });

  lblTime = new QLabel(this);
  lblTime->setObjectName("lblTime");
  lblTime->setAccessibleName("Position");
  lblPTS = new QLabel(this);
  lblPTS->setObjectName("lblPTS");
  lblPTS->setAccessibleName("Duration");
  for (QLabel* label : {lblTime, lblPTS}) {
    // Each label is at least wide enough for "0:00:00:00", so the bar between them does not shift
    // as the times change.
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance("0:00:00:00"));
    label->setAlignment(Qt::AlignCenter);
  }
  trcPreview = new ui::TTrackBar(this);
  trcPreview->setObjectName("trcPreview");
  trcPreview->setAccessibleName("Position bar");
  trcPreview->setRange(0, 0);
  trcPreview->setEnabled(false);
  auto* times = new QHBoxLayout;
  times->addWidget(lblTime);
  times->addWidget(trcPreview, 1);
  times->addWidget(lblPTS);

  trcPosition = new ui::TTrackBar2(this);
  trcPosition->setObjectName("trcPosition");
  trcPosition->setAccessibleName("Trim range");
  trcPosition->setToolTip("Trim range: Left and Right move the start or the end (Tab), Shift by ten seconds");
  trcPosition->setFixedSize(kRangeBarWidth, kRangeBarHeight);
  // The dialog places the thumbs itself from the bar's mouse signals, and draws the track through
  // DrawRange.
  trcPosition->SetTracksMouse(false);
  trcPosition->SetOnDrawTrack([this](QPainter& painter, const QRect& bar) { DrawRange(painter, bar); });
  // The range bar lies centred under the panel.
  auto* range = new QHBoxLayout;
  range->addStretch(1);
  range->addWidget(trcPosition);
  range->addStretch(1);

  edtStart = new QLineEdit(this);
  edtStart->setObjectName("edtStart");
  edtStart->setAccessibleName("Trim Start");
  edtTrimLength = new QLineEdit(this);
  edtTrimLength->setObjectName("edtTrimLength");
  edtTrimLength->setAccessibleName("Trim End");
  auto* edits = new QHBoxLayout;
  for (auto [caption, edit] : {std::pair{"Trim Start: ", edtStart}, std::pair{"Trim End: ", edtTrimLength}}) {
    edit->setReadOnly(true);
    // Wide enough for "00:00:00.000" plus 16 pixels.
    edit->setFixedWidth(QFontMetrics(edit->font()).horizontalAdvance("00:00:00.000") + 16);
    auto* label = new QLabel(caption, this);
    label->setAccessibleName(QString(caption).remove(':').trimmed());
    label->setBuddy(edit);
    edits->addWidget(label);
    edits->addWidget(edit);
    edits->addSpacing(16);
  }
  edits->addStretch(1);

  imgbtnPlay = ui::PlayerButton(this, "imgbtnPlay", "Play", ui::TGlyph::Play);
  imgbtnpause = ui::PlayerButton(this, "imgbtnpause", "Pause", ui::TGlyph::Pause);
  imgbtnStop = ui::PlayerButton(this, "imgbtnStop", "Stop", ui::TGlyph::Stop);
  btnDefault = ui::NamedButton(this, "btnDefault", "&Default");
  btnOk = ui::NamedButton(this, "btnOk", "Ok");
  btnCancel = ui::NamedButton(this, "btnCancel", "Cancel");
  auto* buttons = new QHBoxLayout;
  for (QToolButton* button : {imgbtnPlay, imgbtnpause, imgbtnStop}) buttons->addWidget(button);
  buttons->addStretch(1);
  for (QPushButton* button : {btnDefault, btnOk, btnCancel}) buttons->addWidget(button);

  // Keyboard-only commands: I, O and the period key, with no visible buttons.
  imgbtnMarkIn = HiddenAction("imgbtnMarkIn", "Mark In", QKeySequence(Qt::Key_I));
  imgbtnMarkOut = HiddenAction("imgbtnMarkOut", "Mark Out", QKeySequence(Qt::Key_O));
  imgbtnNextFrame = HiddenAction("imgbtnNextFrame", "Next Frame", QKeySequence(Qt::Key_Period));

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(imgPreview);
  layout->addLayout(times);
  layout->addLayout(range);
  layout->addLayout(edits);
  layout->addLayout(buttons);

  connect(btnOk, &QPushButton::clicked, this, &TfrmTrim::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmTrim::btnDefaultClick);
  connect(imgbtnPlay, &QToolButton::clicked, this, &TfrmTrim::PlayClick);
  connect(imgbtnpause, &QToolButton::clicked, this, &TfrmTrim::PauseClick);
  connect(imgbtnStop, &QToolButton::clicked, this, &TfrmTrim::StopClick);
  connect(imgbtnMarkIn, &QAction::triggered, this, &TfrmTrim::MarkIn);
  connect(imgbtnMarkOut, &QAction::triggered, this, &TfrmTrim::MarkOut);
  connect(imgbtnNextFrame, &QAction::triggered, this, &TfrmTrim::NextFrame);
  // While the position bar is held, position reports leave its thumb alone; SeekToPreview clears
  // the flag after the release.
  connect(trcPreview, &QSlider::sliderPressed, this, [this] { m_previewDrag = true; });
  connect(trcPreview, &QSlider::sliderReleased, this, &TfrmTrim::SeekToPreview);
  connect(trcPosition, &ui::TTrackBar2::MousePressed, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int) { RangePressed(button, x); });
  connect(trcPosition, &ui::TTrackBar2::MouseMoved, this,
          [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int) { RangeMoved(buttons, x); });
  connect(trcPosition, &ui::TTrackBar2::MouseReleased, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int) { RangeReleased(button, x); });
  // Stepped fires when the keyboard moves the active thumb.
  connect(trcPosition, &ui::TTrackBar2::Stepped, this, &TfrmTrim::RangeStepped);
}

// Adding the action to the dialog with WindowShortcut context makes its key work whichever child
// has focus.
QAction* TfrmTrim::HiddenAction(const char* name, const char* caption, const QKeySequence& key) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  action->setShortcut(key);
  action->setShortcutContext(Qt::WindowShortcut);
  addAction(action);
  return action;
}

// Not owned. With a null record, the showing only clears the controls and opens nothing.
void TfrmTrim::SetRecord(TlvFilesRecord* record) { m_record = record; }

// The distance a thumb's left edge can travel: the bar's width less one thumb.
int TfrmTrim::UsableWidth() const { return trcPosition->width() - kThumbWidth; }

// For example, with a 120 s file and 400 usable pixels, second 30 is at x = 100. A zero length
// gives 0.
int TfrmTrim::XOfSecond(std::int64_t second) const {
  if (m_lengthSec <= 0) return 0;
  return static_cast<int>(std::llround(static_cast<double>(second) / m_lengthSec * UsableWidth()));
}

void TfrmTrim::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // Cleared on every showing, so a cancelled dialog leaves no trimmed length behind.
  m_trimmedSeconds.reset();
  m_opened = false;
  m_previewDrag = m_rangeDrag = false;
  m_lengthSec = m_lengthUs = 0;
  m_trimStartSec = m_trimEndSec = 0;
  m_startX = m_endX = 0;
  lblTime->clear();
  lblPTS->clear();
  edtStart->clear();
  edtTrimLength->clear();
  ShowStopped();
  // Without a record the dialog stays empty, with Play enabled but inert.
  if (!m_record) return;
  if (!m_player.AVLibLoaded() && !m_player.LoadAVLib(platform::MediaLibraryFolder())) {
    lblTime->setText(QString::fromStdString(m_player.LastErrMsg()));
    return;
  }
  m_stopped = false;
  // A close asked for during Open is put off by done() until the flag drops.
  m_opening = true;
  const bool opened = m_player.Open(m_record->SourceFile, imgPreview, false);
  m_opening = false;
  if (!opened) {
    m_stopped = true;
    lblTime->setText(QString::fromStdString(m_player.LastErrMsg()));
    return;
  }
  m_opened = true;
  // The length is known because FileOpened ran during Open. A negative stored start keeps the
  // start at 0.
  if (m_record->TrimStart >= 0) m_trimStartSec = m_record->TrimStart / kMicroseconds;
  // For example, TrimStart 10,500,000 and TrimLength 20,000,000 give start 10 and end 30,500,000 /
  // 1,000,000 = 30. A TrimLength of 0 means the end is the whole length.
  m_trimEndSec = m_record->TrimLength > 0 ? (m_record->TrimStart + m_record->TrimLength) / kMicroseconds : m_lengthSec;
  // Stored values past the end of a shorter file are pulled back inside the length here.
  KeepWithinLength();
  m_startX = XOfSecond(m_trimStartSec);
  m_endX = XOfSecond(m_trimEndSec);
  imgbtnPlay->setEnabled(false);
  imgbtnpause->setEnabled(true);
  imgbtnStop->setEnabled(true);
  ShowRange();
}

// As in the crop dialog, a close during opening is retried until Open returns. A paused player is
// resumed before Stop, and the panel is cleared.
void TfrmTrim::done(int result) {
  if (m_opening) {
    QTimer::singleShot(0, this, [this, result] { done(result); });
    return;
  }
  if (m_player.IsPaused()) m_player.Resume();
  m_player.Stop(true);
  m_stopped = true;
  imgPreview->Clear();
  QDialog::done(result);
}

void TfrmTrim::FileOpened(std::int64_t duration, int& screenWidth, int& screenHeight) {
  const QSize device = imgPreview->DeviceSize();
  screenWidth = device.width();
  screenHeight = device.height();
  m_lengthUs = std::max<std::int64_t>(duration, 0);
  // Rounded to whole seconds (90.6 s gives 91). Both bars count in seconds from here on.
  m_lengthSec = std::llround(static_cast<double>(m_lengthUs) / kMicroseconds);
  lblPTS->setText(ui::FormatHMS(m_lengthSec));
  const int maximum = static_cast<int>(m_lengthSec);
  trcPreview->setMaximum(maximum);
  trcPosition->SetRange(0, maximum);
  // The range bar goes back to the whole file; ShowRange later moves its thumbs to the trim.
  trcPosition->SetPositionL(0);
  trcPosition->SetPositionU(maximum);
  // The player is muted only when the stored mute setting is exactly 1.
  m_player.SetMute(app::ReadSetting(m_global.SettingsIniPath(), app::settings::kMute) == 1);
  trcPreview->setEnabled(true);
  trcPreview->setValue(0);
}

void TfrmTrim::PositionReported(std::int64_t position) {
  if (m_stopped) return;
  lblTime->setText(TimeOf(position));
  // While Dragging() reports a drag, the bar is left where the user holds it.
  if (Dragging() || m_lengthUs <= 0) return;
  // The value is rounded and 64-bit arithmetic is avoided by working in doubles. For example,
  // maximum 120 at 45,000,000 of a 120,000,000-microsecond file gives 45.
  trcPreview->setValue(static_cast<int>(
      std::llround(static_cast<double>(trcPreview->maximum()) * static_cast<double>(position) / m_lengthUs)));
}

void TfrmTrim::StateChanged(player::TPlayState state) {
  switch (state) {
    case player::psPlay:
    case player::psResume:
      // A play report arriving after Stop does not bring back the playing state.
      if (m_stopped) return;
      imgbtnPlay->setEnabled(false);
      imgbtnpause->setEnabled(true);
      imgbtnStop->setEnabled(true);
      break;
    case player::psPause:
      imgbtnPlay->setEnabled(true);
      imgbtnpause->setEnabled(false);
      break;
    case player::psStop:
      imgbtnPlay->setEnabled(true);
      imgbtnpause->setEnabled(false);
      imgbtnStop->setEnabled(false);
      trcPreview->setEnabled(false);
      break;
    // At the end the player returns to the start and pauses, keeping the file open for Play.
    case player::psEnd:
      m_player.Seek(player::kSeekAny, false, 0);
      m_player.Pause();
      break;
    case player::psStep:
      break;
  }
}

void TfrmTrim::ShowStopped() {
  imgbtnPlay->setEnabled(true);
  imgbtnpause->setEnabled(false);
  imgbtnStop->setEnabled(false);
  trcPreview->setValue(0);
  trcPreview->setEnabled(false);
}

void TfrmTrim::PlayClick() {
  if (!m_record) return;
  if (!m_stopped) {
    if (m_player.IsPaused()) m_player.Resume();
  } else {
    m_stopped = false;
    if (!m_player.Open(m_record->SourceFile, imgPreview, false)) {
      m_stopped = true;
      lblTime->setText(QString::fromStdString(m_player.LastErrMsg()));
      return;
    }
    // Reopening resets the range bar, so the kept trim is shown on it again.
    ShowRange();  // the opening set the range bar to the whole file
  }
  imgbtnPlay->setEnabled(false);
  imgbtnpause->setEnabled(true);
  imgbtnStop->setEnabled(true);
  trcPreview->setEnabled(m_lengthSec > 0);
}

void TfrmTrim::PauseClick() { m_player.Pause(); }

void TfrmTrim::StopClick() {
  if (m_player.IsPaused()) m_player.Resume();
  m_player.Stop(true);
  m_stopped = true;
  ShowStopped();
  // Both labels read idle until the next opening reports the length again.
  lblTime->setText(kIdleTime);
  lblPTS->setText(kIdleTime);
}

void TfrmTrim::NextFrame() {
  if (m_stopped) return;
  // Stepping pauses first, so the picture stays on the stepped frame.
  m_player.Pause();
  m_player.Step();
}

void TfrmTrim::MarkIn() {
  if (!m_opened) return;
  // The position bar counts seconds, so its value is the new start second. A start after the end
  // is allowed here; "Ok" then keeps the file from the start on.
  m_trimStartSec = trcPreview->value();
  KeepWithinLength();
  m_startX = XOfSecond(m_trimStartSec);
  ShowRange();
}

void TfrmTrim::MarkOut() {
  if (!m_opened) return;
  m_trimEndSec = trcPreview->value();
  KeepWithinLength();
  m_endX = XOfSecond(m_trimEndSec);
  ShowRange();
}

void TfrmTrim::KeepWithinLength() {
  // The start is at most length - 1, so at least one second lies after it; the end stays within
  // 0..length. For example, with 120 s, 200 becomes 119 for the start and 120 for the end. Thumb
  // positions are held to 0..UsableWidth.
  m_trimStartSec = std::clamp<std::int64_t>(m_trimStartSec, 0, std::max<std::int64_t>(m_lengthSec - 1, 0));
  m_trimEndSec = std::clamp<std::int64_t>(m_trimEndSec, 0, m_lengthSec);
  m_startX = std::clamp(m_startX, 0, std::max(UsableWidth(), 0));
  m_endX = std::clamp(m_endX, 0, std::max(UsableWidth(), 0));
}

// The edits, the range bar's thumbs (for the keyboard) and its drawing.
void TfrmTrim::ShowRange() {
  edtStart->setText(ui::FormatHMS(m_trimStartSec));
  edtTrimLength->setText(ui::FormatHMS(m_trimEndSec));
  trcPosition->SetPositionL(static_cast<int>(m_trimStartSec));
  trcPosition->SetPositionU(static_cast<int>(m_trimEndSec));
  trcPosition->update();
}

bool TfrmTrim::PlaceStartThumb(int x, int limit) {
  // The midpoint between the thumbs decides which thumb a click belongs to. With startX 40 and
  // endX 200 the midpoint is 120, so x = 100 moves the start and x = 150 the end.
  const double mid = (m_endX - m_startX) * 0.5 + m_startX;
  if (!(x <= mid && x > 0 && x <= limit)) return false;
  // Near the left edge the start snaps to 0. Otherwise the thumb's left edge is placed half a
  // thumb left of the pointer, so the thumb centres on it.
  if (x < kHalfThumb) {
    m_startX = 0;
    m_trimStartSec = 0;
  } else {
    m_startX = x - kHalfThumb;
    // The second is the thumb's share of the bar's full width times the length, truncated.
    m_trimStartSec = static_cast<std::int64_t>(static_cast<double>(m_startX) / trcPosition->width() *
                                               static_cast<double>(m_lengthUs) / kMicroseconds);
  }
  KeepWithinLength();
  // The preview follows the moved thumb's second. Returning false lets the caller try the end
  // thumb instead.
  trcPreview->setValue(static_cast<int>(m_trimStartSec));
  trcPosition->SetActiveThumb(ui::TTrackBar2::TThumb::Lower);
  return true;
}

bool TfrmTrim::PlaceEndThumb(int x, int limit) {
  const double mid = (m_endX - m_startX) * 0.5 + m_startX;
  // x must lie right of the midpoint and no further than limit. For example, with 400 usable
  // pixels, 120 s and x - kHalfThumb = 200, the end becomes 60 s.
  if (!(x > mid && x <= limit) || UsableWidth() <= 0) return false;
  m_endX = x - kHalfThumb;
  m_trimEndSec = static_cast<std::int64_t>(static_cast<double>(m_endX) / UsableWidth() *
                                           static_cast<double>(m_lengthUs) / kMicroseconds);
  KeepWithinLength();
  trcPreview->setValue(static_cast<int>(m_trimEndSec));
  trcPosition->SetActiveThumb(ui::TTrackBar2::TThumb::Upper);
  return true;
}

// Both thumbs are tried, but the midpoint test lets at most one of them accept x.
void TfrmTrim::RangePressed(Qt::MouseButton button, int x) {
  if (button != Qt::LeftButton || !m_opened) return;
  m_rangeDrag = true;
  PlaceStartThumb(x, UsableWidth());
  PlaceEndThumb(x, UsableWidth());
  ShowRange();
}

void TfrmTrim::RangeMoved(Qt::MouseButtons buttons, int x) {
  // Drags are ignored while the chosen range is under kDragRange seconds.
  if (!(buttons & Qt::LeftButton) || !m_rangeDrag || m_trimEndSec - m_trimStartSec < kDragRange) return;
  // The limit here is half a thumb beyond the usable width, so dragging can bring the end thumb's
  // left edge all the way to UsableWidth.
  if (!PlaceStartThumb(x, UsableWidth() + kHalfThumb)) PlaceEndThumb(x, UsableWidth() + kHalfThumb);
  ShowRange();
}

void TfrmTrim::RangeReleased(Qt::MouseButton button, int x) {
  if (button != Qt::LeftButton || !m_rangeDrag) return;
  // On release the thumb is placed a last time, then the preview seeks to its second.
  if (!PlaceStartThumb(x, UsableWidth())) PlaceEndThumb(x, UsableWidth());
  ShowRange();
  SeekToPreview();
}

void TfrmTrim::RangeStepped() {
  if (!m_opened) return;
  // The keyboard moved only the active thumb, so only that thumb's second is read back and turned
  // into x.
  const bool start = trcPosition->ActiveThumb() == ui::TTrackBar2::TThumb::Lower;
  if (start) {
    m_trimStartSec = trcPosition->PositionL();
    KeepWithinLength();
    m_startX = XOfSecond(m_trimStartSec);
  } else {
    m_trimEndSec = trcPosition->PositionU();
    KeepWithinLength();
    m_endX = XOfSecond(m_trimEndSec);
  }
  trcPreview->setValue(static_cast<int>(start ? m_trimStartSec : m_trimEndSec));
  ShowRange();
  // Treated as a drag, so position reports leave the bar alone until SeekToPreview's timer clears
  // the flag.
  m_rangeDrag = true;
  SeekToPreview();
}

// The picture shows the frame at the position bar: a moved thumb's second.
// Reports of the old position are ignored while the seek settles.
void TfrmTrim::SeekToPreview() {
  if (!m_stopped && trcPreview->maximum() > 0) {
    // For example, value 30 of a maximum of 120 in a 120,000,000-microsecond file seeks to
    // 30,000,000.
    const double share = static_cast<double>(trcPreview->value()) / trcPreview->maximum();
    m_player.Seek(0, false, static_cast<std::int64_t>(share * static_cast<double>(m_lengthUs)));
  }
  // The flags are cleared only if the position bar is not being held again by then.
  QTimer::singleShot(kSeekSettleMs, this, [this] {
    if (trcPreview->isSliderDown()) return;
    m_previewDrag = false;
    m_rangeDrag = false;
  });
}

void TfrmTrim::DrawRange(QPainter& painter, const QRect& bar) {
  painter.fillRect(bar, palette().window());
  const int line = bar.height() / 2;
  // The chosen part runs from kChosenFromStart past the start thumb to kChosenToEnd past the end
  // thumb, and is drawn only when that width is positive. For example, with startX 0 and endX 200
  // it covers x 10 to 202.
  painter.fillRect(QRect(0, line - kBandHeight / 2, bar.width(), kBandHeight), ui::BgrColor(kBandColour));
  if (m_endX + kChosenToEnd > m_startX + kChosenFromStart)
    painter.fillRect(QRect(m_startX + kChosenFromStart, line - kChosenHeight / 2,
                           m_endX + kChosenToEnd - m_startX - kChosenFromStart, kChosenHeight),
                     ui::BgrColor(kChosenColour));
  const int top = trcPosition->ThumbY();
  const bool focused = trcPosition->hasFocus();
  const auto active = trcPosition->ActiveThumb();
  using TThumb = ui::TTrackBar2::TThumb;
  // The end thumb is drawn first, so the start thumb lies on top where they overlap. Only the
  // active thumb is highlighted, and only while the bar has focus.
  if (m_endX <= UsableWidth())
    ui::TTrackBar2::DrawThumbPicture(painter, TThumb::Upper, m_endX, top, focused && active == TThumb::Upper);
  if (m_startX >= 0)
    ui::TTrackBar2::DrawThumbPicture(painter, TThumb::Lower, m_startX, top, focused && active == TThumb::Lower);
}

void TfrmTrim::btnOkClick() {
  // A file that did not open showed nothing to choose: the record stays.
  if (!m_opened || !m_record) {
    reject();
    return;
  }
  // Out-of-order or out-of-range values are not saved as a range; kept then falls back to the
  // whole length.
  const bool ordered = m_trimStartSec >= 0 && m_trimEndSec > 0 && m_trimStartSec < m_trimEndSec &&
                       m_trimEndSec <= m_lengthSec;
  const std::int64_t kept = ordered ? m_trimEndSec - m_trimStartSec : m_lengthSec;
  // Only a zero-length file reaches this, and it clears the trim.
  if (kept <= 0) {
    m_record->TrimStart = 0;
    m_record->TrimLength = 0;
    accept();
    return;
  }
  // For example, with 120 s, start 10 and end 30, TrimStart is 10,000,000 and TrimLength
  // 20,000,000. Start 0 and end 120 gives kept 120 ≥ 120, so TrimLength is 0, meaning to the end.
  m_record->TrimStart = m_trimStartSec > 0 ? m_trimStartSec * kMicroseconds : 0;
  m_record->TrimLength = kept >= m_lengthSec ? 0 : kept * kMicroseconds;
  // A start not before the end keeps the file from the start on: the
  // column shows that length, not the whole file's.
  m_trimmedSeconds = m_record->TrimLength == 0 ? m_lengthSec - m_record->TrimStart / kMicroseconds : kept;
  accept();
}

void TfrmTrim::btnDefaultClick() {
  m_trimStartSec = 0;
  // Resets to the whole file.
  m_trimEndSec = m_lengthSec;
  // The thumbs go with the values, so that the bar shows what "Ok" keeps.
  m_startX = 0;
  m_endX = XOfSecond(m_lengthSec);
  ShowRange();
  // The end edit shows the exact length with milliseconds, unlike ShowRange's whole seconds.
  edtStart->setText(kIdleTime);
  edtTrimLength->setText(LengthText(m_lengthUs));
}

}  // namespace reelsmith::edit::windows
