/*
 * Shows the state of a conversion run and passes its commands to the handlers it was given.
 * ShowForRun resets the values, clocks and preview, then shows the window. Each ShowProgress fills
 * the labels and bar and derives speed and time left from the media time reached and the unpaused
 * time spent since the task began; TaskEnded restarts that measure. SetPreviewFrame only stores a
 * frame, which a timer draws when its cache key is new. Pause and Resume call their handlers and
 * add up the paused time, and every close passes through done, which runs StopAndWait once.
 */
#include "ui/WinProgress.h"
#include "ui/NamedControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "ui/BgrColor.h"
#include "ui/DrawnIcons.h"
#include "ui/LetterboxImage.h"

namespace reelsmith::ui {
namespace {

// Progress durations are in microseconds: Seconds and the time left divide by this.
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
// Decimal kilobytes: 1,999 bytes shows as "1 kb", by integer division.
constexpr std::int64_t kBytesPerKb = 1000;
// "File:" shows a path of fewer characters whole.
constexpr qsizetype kWholeOutputBelow = 51;
// A cut path keeps 44 characters, then "..", then its extension.
constexpr qsizetype kOutputHead = 44;
// The dynamic property in which each value label keeps its caption, for SetValue to rebuild the
// accessible name.
constexpr char kCaptionProperty[] = "reelsmithCaption";

// A value label: read by screen readers as its caption followed by its text.
QLabel* ValueLabel(QWidget* parent, const char* name, const char* caption) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // The colon is removed, so "File Size:" is stored as "File Size".
  label->setProperty(kCaptionProperty, QString(caption).remove(':'));
  label->setAccessibleName(label->property(kCaptionProperty).toString());
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

void SetValue(QLabel* label, const QString& text) {
  label->setText(text);
  const QString caption = label->property(kCaptionProperty).toString();
  // A screen reader hears, for example, "File Size 1234 kb", or only "File Size" while the value
  // is empty.
  label->setAccessibleName(text.isEmpty() ? caption : caption + ' ' + text);
}

QLabel* CaptionLabel(QWidget* parent, const char* caption) {
  auto* label = new QLabel(caption, parent);
  label->setAccessibleName(QString(caption).remove(':'));
  return label;
}

// Truncates toward zero: 59,999,999 microseconds shows as "59 Second".
QString Seconds(std::int64_t microseconds) { return QString::number(microseconds / kMicrosecondsPerSecond) + " Second"; }

}  // namespace

TfrmProgress::TfrmProgress(THandlers handlers, QWidget* parent) : QDialog(parent), m_handlers(std::move(handlers)) {
  setObjectName("frmProgress");
  setWindowTitle("Progress");
  setAccessibleName("Progress");
  CreateControls();
  // The size is set after CreateControls so the layout exists when the window takes it.
  resize(kWidth, kHeight);
}

TfrmProgress::~TfrmProgress() = default;

void TfrmProgress::CreateControls() {
  lblTime = ValueLabel(this, "lblTime", "Current Time:");
  lblLength = ValueLabel(this, "lblLength", "Length:");
  lblSize = ValueLabel(this, "lblSize", "File Size:");
  lblProgress = ValueLabel(this, "lblProgress", "Progress:");
  lblSpeed = ValueLabel(this, "lblSpeed", "Speed:");
  lblRemaining = ValueLabel(this, "lblRemaining", "Time Left:");
  lblOutput = ValueLabel(this, "lblOutput", "File:");
  // The rule shortens long paths; a wide font must not widen the window.
  lblOutput->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  auto* values = new QGridLayout;
  values->setHorizontalSpacing(6);
  values->setVerticalSpacing(4);
  values->addWidget(CaptionLabel(this, "Current Time:"), 0, 0);
  values->addWidget(lblTime, 0, 1);
  values->addWidget(CaptionLabel(this, "Length:"), 0, 2);
  values->addWidget(lblLength, 0, 3);
  values->addWidget(CaptionLabel(this, "File Size:"), 1, 0);
  values->addWidget(lblSize, 1, 1);
  values->addWidget(CaptionLabel(this, "Progress:"), 1, 2);
  values->addWidget(lblProgress, 1, 3);
  values->addWidget(CaptionLabel(this, "Speed:"), 2, 0);
  values->addWidget(lblSpeed, 2, 1);
  values->addWidget(CaptionLabel(this, "Time Left:"), 2, 2);
  values->addWidget(lblRemaining, 2, 3);
  // Only the two value columns grow; the captions keep their width.
  values->setColumnStretch(1, 1);
  values->setColumnStretch(3, 1);
  // The output path gets the whole width after its own short caption.
  auto* output = new QHBoxLayout;
  output->setSpacing(6);
  output->addWidget(CaptionLabel(this, "File:"));
  output->addWidget(lblOutput, 1);

  progbarFile = new QProgressBar(this);
  progbarFile->setObjectName("progbarFile");
  progbarFile->setAccessibleName("File progress");
  progbarFile->setTextVisible(true);
  progbarFile->setAlignment(Qt::AlignCenter);

  // kPreviewColour is in blue-green-red order, which BgrColor turns into the preview's fill.
  imgPreview = new TLetterboxImage(BgrColor(kPreviewColour), this);
  imgPreview->setObjectName("imgPreview");
  imgPreview->setAccessibleName("Preview");

  ckShutDown = NamedCheckBox(this, "ckShutDown", "Shut down computer after conversion");
  ckOpen = NamedCheckBox(this, "ckOpen", "Open the output folder after conversion");

  imgbtnSnap = new QToolButton(this);
  imgbtnSnap->setObjectName("imgbtnSnap");
  imgbtnSnap->setToolTip("Save snapshot picture");
  imgbtnSnap->setAccessibleName("Save snapshot picture");
  imgbtnSnap->setIcon(GlyphIcon(TGlyph::Snapshot));
  imgbtnSnap->setIconSize(QSize(24, 24));
  imgbtnSnap->setAutoRaise(true);
  btnPause = NamedButton(this, "btnPause", "Pause");
  btnResume = NamedButton(this, "btnResume", "Resume");
  btnCancel = NamedButton(this, "btnCancel", "Cancel");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(imgbtnSnap);
  buttons->addStretch(1);
  buttons->addWidget(btnPause);
  buttons->addWidget(btnResume);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(6);
  layout->addLayout(values);
  layout->addLayout(output);
  layout->addWidget(progbarFile);
  layout->addWidget(imgPreview, 1);
  layout->addWidget(ckShutDown);
  layout->addWidget(ckOpen);
  layout->addLayout(buttons);

  // The preview is redrawn at most once per kTimerInterval, however often frames arrive.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimerInterval);
  connect(Timer1, &QTimer::timeout, this, &TfrmProgress::Timer1Timer);
  connect(btnPause, &QPushButton::clicked, this, &TfrmProgress::btnPauseClick);
  connect(btnResume, &QPushButton::clicked, this, &TfrmProgress::btnResumeClick);
  // Cancel, like the close box and Escape, ends in done, so StopAndWait runs for each of them.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(imgbtnSnap, &QToolButton::clicked, this, [this] {
    // An empty Snapshot handler makes the button do nothing.
    if (m_handlers.Snapshot) m_handlers.Snapshot();
  });
}

void TfrmProgress::ShowForRun() {
  // Each value is cleared through SetValue so its accessible name falls back to the bare caption.
  for (QLabel* value : {lblTime, lblLength, lblSize, lblProgress, lblOutput, lblSpeed, lblRemaining})
    SetValue(value, QString());
  lblOutput->setToolTip(QString());
  ckOpen->setChecked(true);
  btnPause->setEnabled(true);
  btnResume->setEnabled(false);
  // A frame of the previous run is not shown again.
  m_previewFrame = QImage();
  // A cache key of 0 matches no frame, so the first frame of the new run is always drawn.
  m_drawnFrameKey = 0;
  imgPreview->Clear();
  progbarFile->setRange(0, 100);
  progbarFile->setValue(0);
  // The task clock restarts and all pause time is dropped, so the speed of this run is not skewed
  // by the previous one.
  m_taskClock.start();
  m_pausedMs = 0;
  m_pauseClock.invalidate();
  Timer1->start();
  // Set before show(): Qt applies a change of modality to a visible window only after it is shown
  // again.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

int TfrmProgress::Percent(std::int64_t currentDuration, std::int64_t totalDuration) {
  if (totalDuration <= 0) return -1;
  // 45,000,000 of 90,000,000 gives 50. A current duration past the total gives 100, and a negative
  // one gives 0.
  return static_cast<int>(std::clamp<std::int64_t>(currentDuration * 100 / totalDuration, 0, 100));
}

QString TfrmProgress::OutputText(const QString& source) {
  // A 50-character path is shown whole; a 51-character one is cut.
  if (source.size() < kWholeOutputBelow) return source;
  const qsizetype dot = source.lastIndexOf('.');
  // A dot is taken only after the last '/', so "/a.b/file" has no extension. With no dot,
  // lastIndexOf returns -1, which is never greater.
  const QString extension = dot > source.lastIndexOf('/') ? source.mid(dot) : QString();
  // Never half of a character that takes two UTF-16 units.
  const qsizetype head = source.at(kOutputHead - 1).isHighSurrogate() ? kOutputHead - 1 : kOutputHead;
  return source.left(head) + ".." + extension;
}

void TfrmProgress::ShowProgress(const component::TProgressInfo& info, int taskCount, const QString& source) {
  const int percent = Percent(info.CurrentDuration, info.TotalDuration);
  if (percent < 0) {
    // A range of 0..0 makes QProgressBar show its busy animation instead of a percentage.
    progbarFile->setRange(0, 0);  // busy
    SetValue(lblLength, "unknown");
  } else {
    progbarFile->setRange(0, 100);
    progbarFile->setValue(percent);
    SetValue(lblLength, Seconds(info.TotalDuration));
  }
  SetValue(lblTime, Seconds(info.CurrentDuration));
  SetValue(lblSize, QString::number(info.TotalSize / kBytesPerKb) + " kb");
  // TaskIndex counts from 0: index 2 of 5 shows "[3/5]".
  SetValue(lblProgress, QString("[%1/%2]").arg(info.TaskIndex + 1).arg(taskCount));
  SetValue(lblOutput, OutputText(source));
  // The full path is the tooltip, since the label may show it cut.
  lblOutput->setToolTip(source);
  ShowSpeed(info);
}

std::int64_t TfrmProgress::WorkedMilliseconds() const {
  const std::int64_t paused = m_pausedMs + (m_pauseClock.isValid() ? m_pauseClock.elapsed() : 0);
  // For example, 10,000 ms into a task with 3,000 ms of earlier pauses and a pause running for
  // 1,000 ms gives 6,000 worked ms.
  return m_taskClock.elapsed() - paused;
}

void TfrmProgress::ShowSpeed(const component::TProgressInfo& info) {
  const std::int64_t worked = WorkedMilliseconds();
  // Skipped before any time has been worked or any media reached, which also keeps the division
  // below from dividing by zero; the labels then keep their earlier text.
  if (worked <= 0 || info.CurrentDuration <= 0) return;
  // Media milliseconds per worked millisecond.
  const double speed = static_cast<double>(info.CurrentDuration) / 1000.0 / static_cast<double>(worked);
  SetValue(lblSpeed, QString::number(speed, 'f', 1) + "x");
  if (info.TotalDuration <= 0) {
    SetValue(lblRemaining, "unknown");
    return;
  }
  const double left = static_cast<double>(std::max<std::int64_t>(info.TotalDuration - info.CurrentDuration, 0));
  // With a total of 90,000,000 and 3.0x, the remaining 60,000,000 microseconds are 60 s / 3.0,
  // which is rounded to 20 and given to FormatHMS.
  SetValue(lblRemaining, FormatHMS(std::llround(left / kMicrosecondsPerSecond / speed)));
}

void TfrmProgress::TaskEnded(bool finished) {
  if (finished) {
    progbarFile->setRange(0, 100);
    progbarFile->setValue(100);
  }
  // The next task's speed counts from here, without the pause time of the task that ended.
  m_taskClock.start();
  m_pausedMs = 0;
  // If the run is paused, the current pause restarts too, so only its part within the new task is
  // subtracted.
  if (m_pauseClock.isValid()) m_pauseClock.start();
}

// The letterboxed picture kept by the preview control, not the frame itself.
const QImage& TfrmProgress::PreviewPicture() const { return imgPreview->Picture(); }

bool TfrmProgress::OpenFolderAfterConversion() const { return ckOpen->isChecked(); }

bool TfrmProgress::ShutDownAfterConversion() const { return ckShutDown->isChecked(); }

// Draws only a frame it has not drawn yet: the picture stays as it is
// between frames, and a resize redraws it by itself.
void TfrmProgress::Timer1Timer() {
  // Nothing is drawn before the first frame or when the stored frame is the one drawn last; a new
  // or changed QImage has a new cache key.
  if (m_previewFrame.isNull() || m_previewFrame.cacheKey() == m_drawnFrameKey) return;
  m_drawnFrameKey = m_previewFrame.cacheKey();
  imgPreview->ShowFrame(m_previewFrame);
}

void TfrmProgress::btnPauseClick() {
  // The handler runs first; the buttons then swap, so Pause cannot be pressed twice in a row.
  if (m_handlers.Pause) m_handlers.Pause();
  btnPause->setEnabled(false);
  btnResume->setEnabled(true);
  // The pause time starts counting, and WorkedMilliseconds subtracts it while the pause lasts.
  m_pauseClock.start();
}

void TfrmProgress::btnResumeClick() {
  if (m_handlers.Resume) m_handlers.Resume();
  btnResume->setEnabled(false);
  btnPause->setEnabled(true);
  // The finished pause is added to the total; invalidating the clock stops it from being counted
  // again.
  if (m_pauseClock.isValid()) m_pausedMs += m_pauseClock.elapsed();
  m_pauseClock.invalidate();
}

// Every way of closing comes here. Stopping serves the event loop, so a
// second close may arrive meanwhile; the first one finishes the job.
void TfrmProgress::done(int result) {
  // A close that arrives while StopAndWait is still running returns at once; the first close
  // completes the job.
  if (m_closing) return;
  {
    m_closing = true;
    // The deleter clears m_closing when this block exits, even by an exception, so a later run can
    // close the window again.
    const std::unique_ptr<bool, void (*)(bool*)> reopen(&m_closing, [](bool* closing) { *closing = false; });
    if (m_handlers.StopAndWait) m_handlers.StopAndWait();
  }
  // The timer stops only after the run has stopped, and the dialog closes with the first close's
  // result.
  Timer1->stop();
  QDialog::done(result);
}

}  // namespace reelsmith::ui
