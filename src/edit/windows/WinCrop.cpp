/*
 * Runs the crop and effect dialog: it builds the two pictures, the player row, the two tab pages
 * and the buttons, and on the first shown event it opens the record's source in its own player.
 * The player draws nothing: its hook copies each frame, on the video thread, into a mutex-guarded
 * mailbox, and a main-thread timer swaps the frame out, shows it as the source and rebuilds the
 * output picture only when the frame, the source margins or the picture values changed. Margins
 * flow both ways: dragging the tracker sets the four spins, and a spin change places the tracker.
 * Either way, the margins on the displayed picture are scaled to margins on the source. done()
 * unhooks and stops the player before the frames are released, and "Ok" writes back only when the
 * file had video.
 */
#include "edit/windows/WinCrop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/GlobalUnit.h"
#include "app/Settings.h"
#include "edit/FilesRecord.h"
#include "edit/windows/FittedPicture.h"
#include "edit/windows/RectTracker.h"
#include "platform/Paths.h"
#include "ui/BgrColor.h"
#include "ui/BitmapImage.h"
#include "ui/NamedControls.h"
#include "ui/SoundControls.h"
#include "ui/TrackBar.h"

namespace reelsmith::edit::windows {
namespace {

// Player positions and durations are in microseconds; TimeOf divides by this.
constexpr std::int64_t kMicroseconds = 1'000'000;
// Shown in the position and duration labels before anything plays and again after Stop.
constexpr char kIdleTime[] = "00:00:00";
// Behind both pictures (blue * 65536 + green * 256 + red).
constexpr int kPictureFill = 15780518;
// The tracker's smallest side. It caps the margin spins' ranges and stops a spin from shrinking
// the rectangle further.
constexpr int kMinimum = TRectTracker::kMinimumSize;

// The hidden zoom list's items and the record's words for them.
constexpr int kZoomFull = 0;
// These indices also stand for the record's ZoomMode words, "full" and "lbox", in OpenFile and
// btnOkClick.
constexpr int kZoomLetterbox = 1;

// Rounds to whole seconds before formatting: 1,500,000 microseconds gives llround(1.5) = 2
// seconds.
QString TimeOf(std::int64_t microseconds) {
  return ui::FormatHMS(std::llround(static_cast<double>(microseconds) / kMicroseconds));
}

// The accessible name is the caption without its colon ("Up:" becomes "Up"), and the label is tied
// to the control it names as its buddy.
QLabel* Caption(QWidget* parent, const char* text, QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  label->setAccessibleName(QString(text).remove(':'));
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// The player's handlers reach back into the dialog's controls, so they are set after
// CreateControls has made them.
TfrmCrop::TfrmCrop(const app::TGlobalObject& global, TlvFilesRecord& record, QWidget* parent)
    : QDialog(parent), m_global(global), m_record(record) {
  setObjectName("frmCrop");
  setWindowTitle("Crop");
  setAccessibleName("Crop");
  CreateControls();
  // Sized before the window first shows, so that it is made at its fixed
  // size (without this, X11 showed it at the default 100 x 30).
  adjustSize();
  m_player.SetOnFileOpen([this](component::TFFBaseComponent*, std::int64_t duration, int frameWidth,
                                int frameHeight, int& screenWidth, int& screenHeight) {
    FileOpened(duration, frameWidth, frameHeight, screenWidth, screenHeight);
  });
  m_player.SetOnPosition([this](component::TFFBaseComponent*, std::int64_t position) { PositionReported(position); });
  m_player.SetOnState([this](component::TFFBaseComponent*, player::TPlayState state) { StateChanged(state); });
  // With the hook on, each decoded picture goes to FrameHooked on the player's video thread;
  // OpenFile gives Open no display widget.
  m_player.SetHook(true);
  m_player.SetOnHook(
      [this](component::TFFBaseComponent*, engine::TBitmap* frame, std::int64_t) { FrameHooked(*frame); });
}

// Frames are refused first, and the hook is cut before Stop, so that a frame arriving during
// teardown never reaches members that are going away.
TfrmCrop::~TfrmCrop() {
  m_takeFrames = false;
  m_player.SetOnHook(nullptr);
  m_player.Stop(true);
}

void TfrmCrop::CreateControls() {
  imgPreview = new TFittedPicture(this, ui::BgrColor(kPictureFill));
  imgPreview->setObjectName("imgPreview");
  imgPreview->setAccessibleName("Source picture");
  imgPreview->setFixedSize(kPictureWidth, kPictureHeight);
  // The tracker is a child of imgPreview, so its geometry is in the same coordinates as m_picture.
  // It stays hidden until a file with video opens.
  RectTracker = new TRectTracker(imgPreview);
  RectTracker->setObjectName("RectTracker");
  RectTracker->setAccessibleName("Crop rectangle");
  RectTracker->hide();
  imgOutput = new TFittedPicture(this, ui::BgrColor(kPictureFill));
  imgOutput->setObjectName("imgOutput");
  imgOutput->setAccessibleName("Output picture");
  imgOutput->setFixedSize(kPictureWidth, kPictureHeight);
  lblOutputSize = new QLabel(this);
  lblOutputSize->setObjectName("lblOutputSize");
  lblOutputSize->setAccessibleName("Output size");
  lblOutputSize->setAlignment(Qt::AlignCenter);

  auto* pictures = new QGridLayout;
  pictures->addWidget(imgPreview, 0, 0);
  pictures->addWidget(imgOutput, 0, 1);
  pictures->addWidget(lblOutputSize, 1, 1);

  lblTime = new QLabel(kIdleTime, this);
  lblTime->setObjectName("lblTime");
  lblTime->setAccessibleName("Position");
  lblPTS = new QLabel(kIdleTime, this);
  lblPTS->setObjectName("lblPTS");
  lblPTS->setAccessibleName("Duration");
  trcPreview = new ui::TTrackBar(this);
  trcPreview->setObjectName("trcPreview");
  trcPreview->setAccessibleName("Position bar");
  // Empty and disabled until FileOpened sets the maximum to the bar's width in pixels.
  trcPreview->setRange(0, 0);
  trcPreview->setEnabled(false);
  imgbtnPlay = ui::PlayerButton(this, "imgbtnPlay", "Play", ui::TGlyph::Play);
  imgbtnpause = ui::PlayerButton(this, "imgbtnpause", "Pause", ui::TGlyph::Pause);
  imgbtnStop = ui::PlayerButton(this, "imgbtnStop", "Stop", ui::TGlyph::Stop);
  // The settings path is passed as a callable, so it is fetched only when the sound controls need
  // it.
  m_sound = new ui::TSoundControls(this, m_player, [this] { return m_global.SettingsIniPath(); });
  auto* player = new QHBoxLayout;
  for (QToolButton* button : {imgbtnPlay, imgbtnpause, imgbtnStop}) player->addWidget(button);
  player->addWidget(lblTime);
  player->addWidget(trcPreview, 1);
  player->addWidget(lblPTS);
  player->addSpacing(8);
  player->addWidget(m_sound->MuteButton());
  player->addWidget(m_sound->VolumeBar());

  pageEdit = new QTabWidget(this);
  pageEdit->setObjectName("pageEdit");
  pageEdit->setAccessibleName("Crop and effect");
  pageEdit->addTab(CreateCropPage(), "Crop");
  pageEdit->addTab(CreateEffectPage(), "Effect");
  // Index 1 makes the Effect page the one shown first.
  pageEdit->setCurrentIndex(1);

  btnDefault = ui::NamedButton(this, "btnDefault", "&Default");
  btnOk = ui::NamedButton(this, "btnOk", "Ok");
  btnCancel = ui::NamedButton(this, "btnCancel", "Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDefault);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  // With SetFixedSize the dialog takes the layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(pictures);
  layout->addLayout(player);
  layout->addWidget(pageEdit);
  layout->addLayout(buttons);

  // Started by OpenFile. Each tick pulls the newest frame and rebuilds the output picture only
  // when something changed.
  Timer1 = new QTimer(this);
  Timer1->setInterval(kRefreshMs);
  connect(Timer1, &QTimer::timeout, this, &TfrmCrop::RefreshOutput);
  connect(RectTracker, &TRectTracker::MouseMoved, this, &TfrmCrop::TrackerMoved);
  connect(btnOk, &QPushButton::clicked, this, &TfrmCrop::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // "Default" shares the crop reset: it zeroes the margins but leaves the picture values alone.
  connect(btnDefault, &QPushButton::clicked, this, &TfrmCrop::btnCropResetClick);
  connect(imgbtnPlay, &QToolButton::clicked, this, &TfrmCrop::PlayClick);
  connect(imgbtnpause, &QToolButton::clicked, this, &TfrmCrop::PauseClick);
  connect(imgbtnStop, &QToolButton::clicked, this, &TfrmCrop::StopClick);
  // While the bar is held, position reports leave its thumb alone; PositionBarReleased clears the
  // flag after the seek settles.
  connect(trcPreview, &QSlider::sliderPressed, this, [this] { m_seeking = true; });
  connect(trcPreview, &QSlider::sliderReleased, this, &TfrmCrop::PositionBarReleased);
}

// Up and Left go on row 0, Down and Right on row 1, and Reset in column 5, after the stretching
// column 4.
QWidget* TfrmCrop::CreateCropPage() {
  auto* page = new QWidget(this);
  page->setObjectName("tabCrop");
  spedUp = MarginSpin("spedUp", "Up");
  spedLeft = MarginSpin("spedLeft", "Left");
  spedRight = MarginSpin("spedRight", "Right");
  spedDown = MarginSpin("spedDown", "Down");
  btnCropReset = ui::NamedButton(page, "btnCropReset", "Reset");
  // Hidden, yet its index carries the record's ZoomMode from OpenFile to "Ok".
  cmbZoom = new QComboBox(page);
  cmbZoom->setObjectName("cmbZoom");
  cmbZoom->setAccessibleName("Zoom");
  cmbZoom->addItems({"Full screen", "Letterbox"});
  cmbZoom->hide();
  auto* grid = new QGridLayout(page);
  grid->addWidget(Caption(page, "Up:", spedUp), 0, 0);
  grid->addWidget(spedUp, 0, 1);
  grid->addWidget(Caption(page, "Left:", spedLeft), 0, 2);
  grid->addWidget(spedLeft, 0, 3);
  grid->addWidget(Caption(page, "Right:", spedRight), 1, 2);
  grid->addWidget(spedRight, 1, 3);
  grid->addWidget(Caption(page, "Down:", spedDown), 1, 0);
  grid->addWidget(spedDown, 1, 1);
  grid->addWidget(btnCropReset, 0, 5);
  grid->setColumnStretch(4, 1);
  // MarginSpin parents the spins to the dialog, so they are moved to the page here. Each
  // connection passes its spin, so MarginSpinChanged knows which margin moved.
  for (QSpinBox* spin : {spedUp, spedLeft, spedRight, spedDown}) {
    spin->setParent(page);
    connect(spin, &QSpinBox::valueChanged, this, [this, spin](int value) { MarginSpinChanged(spin, value); });
  }
  connect(btnCropReset, &QPushButton::clicked, this, &TfrmCrop::btnCropResetClick);
  return page;
}

// Arrows only: the margins change a pixel at a time, so that the 10-pixel
// rule holds.
QSpinBox* TfrmCrop::MarginSpin(const char* name, const char* caption) {
  auto* spin = new QSpinBox(this);
  spin->setObjectName(name);
  spin->setAccessibleName(caption);
  // The range stays 0..0 until OpenFile sets each upper limit from the displayed picture.
  spin->setRange(0, 0);
  spin->setSingleStep(1);
  // If the spin box has no line edit child, only the read-only and naming steps are skipped.
  if (auto* text = spin->findChild<QLineEdit*>()) {
    text->setReadOnly(true);
    text->setAccessibleName(caption);
  }
  return spin;
}

// Built from a table: each entry makes a caption, a bar and a spin box with the same range, and
// stores the bar and spin in the given members.
QWidget* TfrmCrop::CreateEffectPage() {
  auto* page = new QWidget(this);
  page->setObjectName("tabEffect");
  auto* grid = new QGridLayout(page);
  struct TBar {
    const char* name;
    const char* spinName;
    const char* caption;
    int minimum;
    int maximum;
    QSlider** bar;
    QSpinBox** spin;
  };
  // Contrast runs from -100 and Exposure from -255; Brightness and Saturation start at 0.
  const TBar bars[] = {
      {"trcContrast", "spedtContrast", "Contrast:", -100, 100, &trcContrast, &spedtContrast},
      {"trcBrightness", "spedtBrightness", "Brightness:", 0, 512, &trcBrightness, &spedtBrightness},
      {"trcSaturation", "spedtSaturation", "Saturation:", 0, 512, &trcSaturation, &spedtSaturation},
      {"trcExposure", "spedtExposure", "Exposure:", -255, 512, &trcExposure, &spedtExposure},
  };
  int row = 0;
  for (const TBar& entry : bars) {
    auto* bar = new ui::TTrackBar(page);
    bar->setObjectName(entry.name);
    bar->setRange(entry.minimum, entry.maximum);
    auto* spin = new QSpinBox(page);
    spin->setObjectName(entry.spinName);
    spin->setRange(entry.minimum, entry.maximum);
    const QString caption = QString(entry.caption).remove(':');
    bar->setAccessibleName(caption);
    spin->setAccessibleName(caption + " value");
    if (auto* text = spin->findChild<QLineEdit*>()) text->setAccessibleName(spin->accessibleName());
    // Each mirrors the other; an equal value ends the echo.
    connect(bar, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    connect(spin, &QSpinBox::valueChanged, bar, &QSlider::setValue);
    // Two entries share a grid row, each taking three columns. For example, row 3 (Exposure) lands
    // on grid row 1, with its caption, bar and spin in columns 3, 4 and 5.
    grid->addWidget(Caption(page, entry.caption, bar), row / 2, (row % 2) * 3);
    grid->addWidget(bar, row / 2, (row % 2) * 3 + 1);
    grid->addWidget(spin, row / 2, (row % 2) * 3 + 2);
    *entry.bar = bar;
    *entry.spin = spin;
    ++row;
  }
  // Hidden, but their checked state is still read from the record and written back on "Ok".
  chkProcessText = ui::NamedCheckBox(page, "chkProcessText", "Process  Added Text");
  chkProcessImage = ui::NamedCheckBox(page, "chkProcessImage", "Process  Added Image");
  chkProcessText->hide();
  chkProcessImage->hide();
  btnEffectReset = ui::NamedButton(page, "btnEffectReset", "Reset");
  grid->addWidget(btnEffectReset, 0, 6);
  // Columns 1 and 4 hold the bars, so only the bars widen.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);
  connect(btnEffectReset, &QPushButton::clicked, this, &TfrmCrop::btnEffectResetClick);
  // The controls start at the neutral values even if no file ever opens.
  btnEffectResetClick();
  return page;
}

// Shown events from the window system are skipped, and m_showDone limits the file opening to the
// first real showing.
void TfrmCrop::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous() || m_showDone) return;
  m_showDone = true;
  OpenFile();
}

void TfrmCrop::OpenFile() {
  // An unknown zoom word selects no item, and "Ok" then leaves it.
  cmbZoom->setCurrentIndex(m_record.ZoomMode == "full" ? kZoomFull : m_record.ZoomMode == "lbox" ? kZoomLetterbox : -1);
  // The sound controls load the stored mute and volume before the player opens.
  m_sound->ReadSettings();
  imgPreview->SetPicture({});
  imgOutput->SetPicture({});

  // Frames are accepted from the start of the opening, so the first hooked picture is not dropped.
  m_takeFrames = true;
  m_stopped = false;
  // The media library is loaded only once; short-circuiting skips LoadAVLib when it is already in.
  const bool loaded = m_player.AVLibLoaded() || m_player.LoadAVLib(platform::MediaLibraryFolder());
  // Any close asked for while Open runs is postponed by done() until this flag drops.
  m_opening = true;
  const bool opened = loaded && m_player.Open(m_record.SourceFile, nullptr, false);
  m_opening = false;
  // On failure the player's error text takes the position label's place, and all three player
  // buttons go off.
  if (!opened) {
    m_takeFrames = false;
    m_stopped = true;
    imgbtnPlay->setEnabled(false);
    imgbtnpause->setEnabled(false);
    imgbtnStop->setEnabled(false);
    lblTime->setText(QString::fromStdString(m_player.LastErrMsg()));
    // Nothing came from the record: the picture controls stay off.
    for (QWidget* control : std::initializer_list<QWidget*>{pageEdit, btnDefault}) control->setEnabled(false);
    return;
  }
  m_opened = true;
  // The buttons show the playing state after a successful opening.
  imgbtnPlay->setEnabled(false);
  imgbtnpause->setEnabled(true);
  imgbtnStop->setEnabled(true);
  // m_pictureLoaded is set by FileOpened, which must have run by the time Open returns true.
  if (!m_pictureLoaded) {
    // No video: nothing to crop or adjust; the record keeps its values.
    RectTracker->hide();
    RectTracker->setEnabled(false);
    // The signal blocker keeps MarginSpinChanged from reacting to these resets.
    for (QSpinBox* spin : {spedUp, spedLeft, spedRight, spedDown}) {
      const QSignalBlocker quiet(spin);
      spin->setValue(0);
      spin->setEnabled(false);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{
             trcContrast, trcBrightness, trcSaturation, trcExposure, spedtContrast, spedtBrightness,
             spedtSaturation, spedtExposure, chkProcessText, chkProcessImage, btnCropReset, btnEffectReset,
             btnDefault})
      control->setEnabled(false);
    lblOutputSize->clear();
  } else {
    // The first source picture comes from the player's current frame, before any hooked frame has
    // arrived.
    imgPreview->SetPicture(ui::ImageFromBitmap(m_player.CurrentFrame()));
    // The area inside imgPreview where the fitted source is drawn. The tracker is bounded by it,
    // and the margins are measured from its edges.
    m_picture = DisplayedPicture(m_sourceSize, imgPreview->rect());
    RectTracker->SetBounds(m_picture);
    // TMargins holds Up, Left, Down, Right in that order.
    const TMargins stored{m_record.ViewCropUp, m_record.ViewCropLeft, m_record.ViewCropDown, m_record.ViewCropRight};
    // A single margin can leave no less than kMinimum: a picture 300 pixels high gives Up and Down
    // a range of 0 to 300 - kMinimum, or 0 to 0 if the picture is smaller than the minimum.
    for (auto [spin, value, limit] : {std::tuple{spedUp, stored.Up, m_picture.height()},
                                      std::tuple{spedDown, stored.Down, m_picture.height()},
                                      std::tuple{spedLeft, stored.Left, m_picture.width()},
                                      std::tuple{spedRight, stored.Right, m_picture.width()}}) {
      const QSignalBlocker quiet(spin);
      spin->setRange(0, std::max(limit - kMinimum, 0));
      // QSpinBox clamps a stored value that lies outside the new range.
      spin->setValue(value);
    }
    // This is the baseline MarginSpinChanged compares each later spin value against.
    m_previousMargins = ShownMargins();
    PlaceTracker();
    RectTracker->show();
    // Setting the bars also sets their spin boxes through the mirroring connections.
    trcBrightness->setValue(m_record.Brightness);
    trcContrast->setValue(m_record.Contrast);
    trcSaturation->setValue(m_record.Saturation);
    trcExposure->setValue(m_record.Exposure);
    chkProcessText->setChecked(m_record.ProcessText);
    chkProcessImage->setChecked(m_record.ProcessImage);
    m_sourceMargins = {m_record.CropTop, m_record.CropLeft, m_record.CropBottom, m_record.CropRight};
    // The source margins are worked out from the spins just filled in, scaled from the displayed
    // picture to the source size.
    UpdateSourceMargins();
  }
  // The timer also runs without video; RefreshOutput then returns early because no frame ever
  // arrives.
  Timer1->start();
}

// While Open is running, the close is retried from a zero-time single shot until m_opening is
// false.
void TfrmCrop::done(int result) {
  if (m_opening) {
    QTimer::singleShot(0, this, [this, result] { done(result); });
    return;
  }
  // The order matters. The timer stops so no refresh runs mid-teardown, the hook is refused and
  // cut, and a paused player is resumed before Stop (as StopClick also does). The callbacks are
  // dropped, and only then are the frame buffers and images released.
  Timer1->stop();
  m_takeFrames = false;
  m_player.SetOnHook(nullptr);
  if (m_player.IsPaused()) m_player.Resume();
  m_player.Stop(true);
  m_player.SetOnPosition(nullptr);
  m_player.SetOnState(nullptr);
  m_stopped = true;
  m_lastFrame.SetSize(0, 0);
  m_lastImage = QImage();
  m_outFrame = QImage();
  QDialog::done(result);
}

// A negative duration counts as 0, and a zero width or height means no video. The position bar
// gets one step per pixel of its width, and it is enabled only for a positive duration.
void TfrmCrop::FileOpened(std::int64_t duration, int frameWidth, int frameHeight, int&, int&) {
  m_duration = std::max<std::int64_t>(duration, 0);
  m_pictureLoaded = frameWidth > 0 && frameHeight > 0;
  m_sourceSize = m_pictureLoaded ? QSize(frameWidth, frameHeight) : QSize();
  lblPTS->setText(TimeOf(m_duration));
  trcPreview->setMaximum(trcPreview->width());
  trcPreview->setEnabled(m_duration > 0);
  m_sound->ApplyToPlayer();
  m_seeking = true;
  trcPreview->setValue(0);
  m_seeking = false;
}

// The time label follows every report. The bar's thumb follows only when the bar is not held or
// settling, and the duration is positive.
void TfrmCrop::PositionReported(std::int64_t position) {
  if (m_stopped) return;
  lblTime->setText(TimeOf(position));
  if (m_seeking || m_duration <= 0) return;
  // The multiplication is done in 64 bits before the division. For example, a maximum of 300 at 30
  // s of a 120 s file gives 300 * 30,000,000 / 120,000,000 = 75.
  trcPreview->setValue(static_cast<int>(static_cast<std::int64_t>(trcPreview->maximum()) * position / m_duration));
}

void TfrmCrop::StateChanged(player::TPlayState state) {
  switch (state) {
    case player::psPlay:
    case player::psResume:
      // A play report arriving after Stop does not bring back the playing state.
      if (m_stopped) return;
      m_takeFrames = true;
      imgbtnPlay->setEnabled(false);
      imgbtnpause->setEnabled(true);
      imgbtnStop->setEnabled(true);
      break;
    case player::psPause:
      m_takeFrames = false;
      imgbtnPlay->setEnabled(true);
      imgbtnpause->setEnabled(false);
      break;
    case player::psStop:
      m_takeFrames = false;
      imgbtnPlay->setEnabled(true);
      imgbtnpause->setEnabled(false);
      imgbtnStop->setEnabled(false);
      trcPreview->setEnabled(false);
      break;
    // At the end the player goes back to the start and pauses rather than stopping, so Play
    // resumes without opening the file again.
    case player::psEnd:
      m_player.Seek(player::kSeekAny, false, 0);
      m_player.Pause();
      break;
    case player::psStep:
      break;
  }
}

// Video thread: a copy into the mailbox, nothing else. The refresh (main
// thread) takes it.
void TfrmCrop::FrameHooked(const engine::TBitmap& frame) {
  // The atomic flag is checked before the lock, so frames arriving while paused or closing cost
  // nothing.
  if (!m_takeFrames) return;
  std::lock_guard<std::mutex> hold(m_frameLock);
  m_pendingFrame.SetSize(frame.Width(), frame.Height());
  // Copies Stride * Height bytes, which assumes SetSize gave m_pendingFrame the same row layout as
  // the frame. A newer frame overwrites one the refresh has not taken yet.
  std::memcpy(m_pendingFrame.Bits(), frame.Bits(), static_cast<std::size_t>(frame.Stride()) * frame.Height());
  m_framePending = true;
}

void TfrmCrop::RefreshOutput() {
  bool fresh = false;
  {
    std::lock_guard<std::mutex> hold(m_frameLock);
    if (m_framePending) {
      // A swap rather than a copy keeps the lock short. The old buffer becomes the pending one,
      // which the next hook resizes and overwrites.
      std::swap(m_lastFrame, m_pendingFrame);
      m_framePending = false;
      fresh = true;
    }
  }
  // Nothing is drawn before the first frame arrives.
  if (m_lastFrame.Width() <= 0 || m_lastFrame.Height() <= 0) return;
  const TPictureValues values = Values();
  // With no new frame and the same margins and values as the last build, the output picture is
  // kept as it is.
  if (!fresh && !m_outFrame.isNull() && m_outMargins == m_sourceMargins && m_outValues == values) return;
  if (fresh) {
    // The frame is converted to an image once; later rebuilds with other margins or values reuse
    // m_lastImage.
    m_lastImage = ui::ImageFromBitmap(m_lastFrame);
    imgPreview->SetPicture(m_lastImage);
  }
  m_outFrame = OutputPicture(m_lastImage, m_sourceMargins, values);
  m_outMargins = m_sourceMargins;
  m_outValues = values;
  imgOutput->SetPicture(m_outFrame);
  // For example, "400 × 300"; the text is empty when no output picture was made.
  lblOutputSize->setText(m_outFrame.isNull() ? QString()
                                             : QString("%1 × %2").arg(m_outFrame.width()).arg(m_outFrame.height()));
}

TMargins TfrmCrop::ShownMargins() const {
  return {spedUp->value(), spedLeft->value(), spedDown->value(), spedRight->value()};
}

TPictureValues TfrmCrop::Values() const {
  return {trcBrightness->value(), trcContrast->value(), trcSaturation->value(), trcExposure->value()};
}

// The tracker from the spin edits: each edge its margin in from the
// displayed picture's edge.
void TfrmCrop::PlaceTracker() {
  const TMargins margins = ShownMargins();
  const int left = m_picture.x() + margins.Left;
  const int top = m_picture.y() + margins.Up;
  // The tracker never gets smaller than kMinimum, even if the margins overlap. For example, on a
  // picture 420 wide with Left 100 and Right 100, it starts 100 pixels in and is 220 wide.
  const int width = std::max(m_picture.width() - margins.Right - margins.Left, kMinimum);
  const int height = std::max(m_picture.height() - margins.Down - margins.Up, kMinimum);
  RectTracker->setGeometry(left, top, width, height);
}

void TfrmCrop::UpdateSourceMargins() {
  // The scaling is between the displayed picture's size and the source size, so the record's crop
  // is in source pixels.
  m_sourceMargins = windows::SourceMargins(ShownMargins(), m_sourceSize, m_picture.size());
}

// The margins are read back from where the mouse left the tracker.
void TfrmCrop::TrackerMoved() {
  const TMargins margins = MarginsOf(RectTracker->geometry(), m_picture);
  // The flag makes MarginSpinChanged ignore the four setValue calls, so neither the minimum check
  // nor PlaceTracker fights the rectangle the mouse already placed. The baseline and source
  // margins are then updated once.
  m_marginsFromMouse = true;
  spedUp->setValue(margins.Up);
  spedLeft->setValue(margins.Left);
  spedDown->setValue(margins.Down);
  spedRight->setValue(margins.Right);
  m_marginsFromMouse = false;
  m_previousMargins = ShownMargins();
  UpdateSourceMargins();
}

// previous is a reference to the matching field of m_previousMargins, so assigning it updates the
// baseline.
void TfrmCrop::MarginSpinChanged(QSpinBox* spin, int value) {
  if (m_marginsFromMouse) return;
  const bool vertical = spin == spedUp || spin == spedDown;
  std::int32_t& previous = spin == spedUp     ? m_previousMargins.Up
                           : spin == spedDown ? m_previousMargins.Down
                           : spin == spedLeft ? m_previousMargins.Left
                                              : m_previousMargins.Right;
  const int size = vertical ? RectTracker->height() : RectTracker->width();
  // The rectangle is not made smaller than the minimum.
  if (size <= kMinimum && value >= previous) {
    const QSignalBlocker quiet(spin);
    spin->setValue(previous);
    return;
  }
  previous = std::max(value, 0);
  PlaceTracker();
  UpdateSourceMargins();
}

// Signals are blocked, so the reset places the tracker once itself: over the whole picture, or not
// at all when there is no video.
void TfrmCrop::btnCropResetClick() {
  for (QSpinBox* spin : {spedUp, spedLeft, spedRight, spedDown}) {
    const QSignalBlocker quiet(spin);
    spin->setValue(0);
  }
  m_previousMargins = {};
  if (m_pictureLoaded) RectTracker->setGeometry(m_picture);
  UpdateSourceMargins();
}

// Setting the bars updates their spins through the mirroring connections.
void TfrmCrop::btnEffectResetClick() {
  trcBrightness->setValue(kNeutralBrightness);
  trcContrast->setValue(kNeutralContrast);
  trcSaturation->setValue(kNeutralSaturation);
  trcExposure->setValue(kNeutralExposure);
  chkProcessText->setChecked(false);
  chkProcessImage->setChecked(false);
}

// Only what the dialog showed from the record, and the user could change,
// goes back: a file that did not open, or has no video, leaves the
// record's crop and picture values as they are.
void TfrmCrop::btnOkClick() {
  if (m_pictureLoaded) {
    const TMargins shown = ShownMargins();
    m_record.ViewCropUp = shown.Up;
    m_record.ViewCropLeft = shown.Left;
    m_record.ViewCropDown = shown.Down;
    m_record.ViewCropRight = shown.Right;
    // Recomputed so the record's source crop matches exactly the margins being saved.
    UpdateSourceMargins();
    m_record.CropTop = m_sourceMargins.Up;
    m_record.CropBottom = m_sourceMargins.Down;
    m_record.CropLeft = m_sourceMargins.Left;
    m_record.CropRight = m_sourceMargins.Right;
    // An index of -1 (an unknown word at opening) matches neither case, so the record's ZoomMode
    // stays as it was.
    if (cmbZoom->currentIndex() == kZoomFull) m_record.ZoomMode = "full";
    if (cmbZoom->currentIndex() == kZoomLetterbox) m_record.ZoomMode = "lbox";
    const TPictureValues values = Values();
    m_record.Brightness = values.Brightness;
    m_record.Contrast = values.Contrast;
    m_record.Saturation = values.Saturation;
    m_record.Exposure = values.Exposure;
    m_record.ProcessText = chkProcessText->isChecked();
    m_record.ProcessImage = chkProcessImage->isChecked();
  }
  accept();
}

// A paused player is resumed. After Stop, the file is opened again and an error shows in the
// position label.
void TfrmCrop::PlayClick() {
  if (!m_stopped) {
    m_takeFrames = true;
    if (m_player.IsPaused()) m_player.Resume();
  } else {
    m_takeFrames = true;
    m_stopped = false;
    if (!m_player.Open(m_record.SourceFile, nullptr, false)) {
      m_takeFrames = false;
      m_stopped = true;
      lblTime->setText(QString::fromStdString(m_player.LastErrMsg()));
      return;
    }
  }
  imgbtnPlay->setEnabled(false);
  imgbtnpause->setEnabled(true);
  imgbtnStop->setEnabled(true);
  // The bar is enabled only if FileOpened reported a positive duration.
  trcPreview->setEnabled(m_duration > 0);
}

// Frames are refused while paused, so the last one stays on screen.
void TfrmCrop::PauseClick() {
  m_takeFrames = false;
  m_player.Pause();
}

// A paused player is resumed before it is stopped, and m_stopped makes later position and play
// reports be ignored.
void TfrmCrop::StopClick() {
  m_takeFrames = false;
  if (m_player.IsPaused()) m_player.Resume();
  m_player.Stop(true);
  m_stopped = true;
  ShowStopped();
}

void TfrmCrop::ShowStopped() {
  imgbtnPlay->setEnabled(true);
  imgbtnpause->setEnabled(false);
  imgbtnStop->setEnabled(false);
  trcPreview->setValue(0);
  trcPreview->setEnabled(false);
  lblTime->setText(kIdleTime);
  lblPTS->setText(kIdleTime);
}

// The seek target is the thumb's share of the duration. For example, value 150 of a maximum of 300
// in a 120 s file seeks to 60,000,000 microseconds.
void TfrmCrop::PositionBarReleased() {
  if (trcPreview->maximum() > 0 && !m_stopped) {
    const double share = static_cast<double>(trcPreview->value()) / trcPreview->maximum();
    m_player.Seek(0, false, static_cast<std::int64_t>(share * static_cast<double>(m_duration)));
  }
  // m_seeking is cleared only after the seek has had kSeekSettleMs to settle, and only if the bar
  // has not been grabbed again.
  QTimer::singleShot(kSeekSettleMs, this, [this] {
    if (!trcPreview->isSliderDown()) m_seeking = false;
  });
}

}  // namespace reelsmith::edit::windows
