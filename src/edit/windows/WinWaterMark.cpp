#include "edit/windows/WinWaterMark.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/Settings.h"
#include "app/UserPrompt.h"
#include "edit/WaterMarks.h"
#include "edit/windows/ColorBox.h"
#include "edit/windows/ImageLayerView.h"
#include "edit/windows/WaterMarkListDelegate.h"
#include "platform/MainThreadDispatcher.h"
#include "ui/DrawnIcons.h"
#include "ui/NamedControls.h"
#include "ui/Questions.h"
#include "ui/TrackBar.h"
#include "ui/TrackBar2.h"

namespace reelsmith::edit {
namespace {

constexpr std::int64_t kMicroseconds = 1'000'000;
constexpr char kAddTextEntry[] = "Add Text";
constexpr int kEditorLeft = 21;
constexpr int kEditorHeight = 20;
constexpr int kEditorFontSize = 11;

QLabel* Label(QWidget* parent, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setAccessibleName(QString(caption).remove(':').remove('&'));
  return label;
}

QLineEdit* ValueEdit(QWidget* parent, const char* name, const QString& accessible, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(accessible);
  edit->setReadOnly(true);
  edit->setFixedWidth(width);
  edit->setAlignment(Qt::AlignRight);
  return edit;
}

ui::TTrackBar* Bar(QWidget* parent, const char* name, const QString& accessible) {
  auto* bar = new ui::TTrackBar(parent);
  bar->setObjectName(name);
  bar->setAccessibleName(accessible);
  return bar;
}

QToolButton* ArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setArrowType(arrow);
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setAutoRepeat(true);
  return button;
}

QToolButton* PictureButton(QWidget* parent, const char* name, const QString& hint, ui::TGlyph glyph) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setIcon(ui::GlyphIcon(glyph));
  button->setIconSize(QSize(20, 20));
  button->setAutoRaise(true);
  return button;
}

QImage ImageOfBitmap(const engine::TBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_BGR888);
  if (image.isNull()) return image;
  const auto rowBytes = static_cast<std::size_t>(bitmap.Width()) * 3;
  for (int row = 0; row < bitmap.Height(); ++row) std::copy_n(bitmap.ScanLine(row), rowBytes, image.scanLine(row));
  return image;
}

int WholeSeconds(std::int64_t microseconds) {
  return static_cast<int>(std::max<std::int64_t>(microseconds, 0) / kMicroseconds);
}

}  // namespace

TfrmWaterMark::TfrmWaterMark(QWidget* parent, TlvFilesRecord& record, THost host)
    : QDialog(parent), m_record(record), m_host(std::move(host)) {
  setObjectName("frmWaterMark");
  setWindowTitle("Water Mark");
  setAccessibleName(windowTitle());
  setModal(true);
  m_mailbox->owner = this;
  CreateControls();
  // Shown without a size of its own a window takes at most two thirds of
  // the screen, less than the view and the controls beside it need.
  resize(sizeHint());
  SetDefaults();
  RebuildFromRecord();

  m_player.SetOnFileOpen([this](component::TFFBaseComponent*, std::int64_t duration, int frameWidth, int frameHeight,
                                int&, int&) { FileOpened(duration, frameWidth, frameHeight); });
  m_player.SetOnState([this](component::TFFBaseComponent*, player::TPlayState state) { StateChanged(state); });
  m_player.SetOnHook([this](component::TFFBaseComponent*, engine::TBitmap* bitmap, std::int64_t pts) {
    HookFrame(*bitmap, pts);
  });
}

// The player's threads end before any member they reach goes away.
TfrmWaterMark::~TfrmWaterMark() { StopPlayer(); }

void TfrmWaterMark::CreateControls() {
  lblTitle = Label(this, "Watermark");
  lblTitle->setObjectName("lblTitle");
  QFont titleFont = lblTitle->font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
  lblTitle->setFont(titleFont);

  // The item list and its commands.
  btnAddText = ui::NamedButton(this, "btnAddText", "Add Text");
  btnAddImage = ui::NamedButton(this, "btnAddImage", "Add Image");
  btnDelete = ui::NamedButton(this, "btnDelete", "Delete");
  btnUp = ui::NamedButton(this, "btnUp", "Up");
  btnDown = ui::NamedButton(this, "btnDown", "Down");
  lsbox = new QListWidget(this);
  lsbox->setObjectName("lsbox");
  lsbox->setAccessibleName("Watermarks");
  lsbox->setItemDelegate(new TWaterMarkListDelegate(lsbox));
  lsbox->setUniformItemSizes(true);
  lsbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lsbox->setMinimumHeight(TWaterMarkListDelegate::kRowHeight * 5 + 4);
  edt1 = new QLineEdit(lsbox->viewport());
  edt1->setObjectName("edt1");
  edt1->setAccessibleName("Watermark text");
  QFont editorFont = edt1->font();
  editorFont.setPointSize(kEditorFontSize);
  edt1->setFont(editorFont);
  edt1->hide();
  edt1->installEventFilter(this);

  // Place and opacity.
  trcTextHoriz = Bar(this, "trcTextHoriz", "Horizontal Position");
  edtTextHoriz = ValueEdit(this, "edtTextHoriz", "Horizontal Position value", 48);
  trcTextVert = Bar(this, "trcTextVert", "Vertical Position");
  edtTextVert = ValueEdit(this, "edtTextVert", "Vertical Position value", 48);
  trcTextTran = Bar(this, "trcTextTran", "Transparency");
  trcTextTran->setRange(0, 255);
  edtTextTran = ValueEdit(this, "edtTextTran", "Transparency value", 48);
  auto* placeGrid = new QGridLayout;
  placeGrid->addWidget(Label(this, "Horizontal Position:"), 0, 0);
  placeGrid->addWidget(trcTextHoriz, 0, 1);
  placeGrid->addWidget(edtTextHoriz, 0, 2);
  placeGrid->addWidget(Label(this, "Vertical Position:"), 1, 0);
  placeGrid->addWidget(trcTextVert, 1, 1);
  placeGrid->addWidget(edtTextVert, 1, 2);
  placeGrid->addWidget(Label(this, "Transparency:"), 2, 0);
  placeGrid->addWidget(trcTextTran, 2, 1);
  placeGrid->addWidget(edtTextTran, 2, 2);

  // Text look.
  auto* background = ui::NamedGroup(this, "grpBackground", "Font background color");
  rb1 = new QRadioButton("Background color", background);
  rb1->setObjectName("rb1");
  rb1->setAccessibleName(rb1->text());
  rb2 = new QRadioButton("Transparent", background);
  rb2->setObjectName("rb2");
  rb2->setAccessibleName(rb2->text());
  suiColorBoxbackground = new TColorBox(background);
  suiColorBoxbackground->setObjectName("suiColorBoxbackground");
  suiColorBoxbackground->setAccessibleName("Background color list");
  auto* backgroundGrid = new QGridLayout(background);
  backgroundGrid->addWidget(rb1, 0, 0);
  backgroundGrid->addWidget(suiColorBoxbackground, 0, 1);
  backgroundGrid->addWidget(rb2, 1, 0);
  suiColorBoxcmb = new TColorBox(this);
  suiColorBoxcmb->setObjectName("suiColorBoxcmb");
  suiColorBoxcmb->setAccessibleName("Font Color");
  suiFontCmb = new QFontComboBox(this);
  suiFontCmb->setObjectName("suiFontCmb");
  suiFontCmb->setAccessibleName("Font");
  suiFontSizeCmb = new QComboBox(this);
  suiFontSizeCmb->setObjectName("suiFontSizeCmb");
  suiFontSizeCmb->setAccessibleName("Font Size");
  suiChkBold = ui::NamedCheckBox(this, "suiChkBold", "Bold");
  suiChkItalic = ui::NamedCheckBox(this, "suiChkItalic", "Italic");
  suiChkUnderline = ui::NamedCheckBox(this, "suiChkUnderline", "Underline");
  suiChkStrikeOut = ui::NamedCheckBox(this, "suiChkStrikeOut", "Strikeout");
  auto* fontGrid = new QGridLayout;
  fontGrid->addWidget(Label(this, "Font Color:"), 0, 0);
  fontGrid->addWidget(suiColorBoxcmb, 0, 1, 1, 3);
  fontGrid->addWidget(Label(this, "Font:"), 1, 0);
  fontGrid->addWidget(suiFontCmb, 1, 1, 1, 3);
  fontGrid->addWidget(Label(this, "Font Size:"), 2, 0);
  fontGrid->addWidget(suiFontSizeCmb, 2, 1);
  fontGrid->addWidget(Label(this, "Font Style:"), 3, 0);
  auto* styles = new QGridLayout;
  styles->addWidget(suiChkBold, 0, 0);
  styles->addWidget(suiChkItalic, 0, 1);
  styles->addWidget(suiChkUnderline, 1, 0);
  styles->addWidget(suiChkStrikeOut, 1, 1);
  fontGrid->addLayout(styles, 3, 1, 1, 3);
  fontGrid->setColumnStretch(3, 1);

  // The view and the player's controls.
  ImgView = new TImageLayerView(this);
  ImgView->setObjectName("ImgView");
  ImgView->setAccessibleName("Picture");
  ImgView->setFixedSize(kViewWidth, kViewHeight);
  trcPreview = Bar(this, "trcPreview", "Position bar");
  trcPreview->setRange(0, 0);
  imgbtnPlay = PictureButton(this, "imgbtnPlay", "Play", ui::TGlyph::Play);
  imgbtnpause = PictureButton(this, "imgbtnpause", "Pause", ui::TGlyph::Pause);
  lblTime = Label(this, "0:00:00");
  lblTime->setObjectName("lblTime");
  lblTime->setAccessibleName("Position");
  lblPTS = Label(this, "0:00:00");
  lblPTS->setObjectName("lblPTS");
  lblPTS->setAccessibleName("Duration");
  auto* playRow = new QHBoxLayout;
  playRow->addWidget(imgbtnPlay);
  playRow->addWidget(imgbtnpause);
  playRow->addWidget(lblTime);
  playRow->addWidget(trcPreview, 1);
  playRow->addWidget(lblPTS);

  // The seconds in which the selected item is shown.
  trcRange = new ui::TTrackBar2(this);
  trcRange->setObjectName("trcRange");
  trcRange->setAccessibleName("Time range");
  edtStart = ValueEdit(this, "edtStart", "Start time", 64);
  edtEnd = ValueEdit(this, "edtEnd", "End Time", 64);
  btnStartUpStartDown = ArrowButton(this, "btnStartUpStartDown", Qt::LeftArrow, "Start one second earlier");
  btnStartUp1 = ArrowButton(this, "btnStartUp1", Qt::RightArrow, "Start one second later");
  btnStartUpEndDown = ArrowButton(this, "btnStartUpEndDown", Qt::LeftArrow, "End one second earlier");
  btnStartUpEndUp = ArrowButton(this, "btnStartUpEndUp", Qt::RightArrow, "End one second later");
  auto* rangeExplained = Label(this, "Set the period of time when a watermark will be\nshow in the video");
  auto* times = new QHBoxLayout;
  times->addWidget(Label(this, "Start time:"));
  times->addWidget(btnStartUpStartDown);
  times->addWidget(edtStart);
  times->addWidget(btnStartUp1);
  times->addStretch(1);
  times->addWidget(Label(this, "End Time:"));
  times->addWidget(btnStartUpEndDown);
  times->addWidget(edtEnd);
  times->addWidget(btnStartUpEndUp);

  btnOk = ui::NamedButton(this, "btnOk", "Ok");
  btnCancel = ui::NamedButton(this, "btnCancel", "Cancel");
  btnHelp = ui::NamedButton(this, "btnHelp", "&Help");

  // Left: the list, its commands and the item's controls; right: the view,
  // the player's controls and the range.
  auto* commands = new QHBoxLayout;
  for (QPushButton* button : {btnAddText, btnAddImage, btnDelete, btnUp, btnDown}) commands->addWidget(button);
  auto* left = new QVBoxLayout;
  left->addLayout(commands);
  left->addWidget(lsbox, 1);
  left->addLayout(placeGrid);
  left->addWidget(background);
  left->addLayout(fontGrid);
  auto* right = new QVBoxLayout;
  right->addWidget(ImgView);
  right->addLayout(playRow);
  right->addWidget(rangeExplained);
  right->addWidget(trcRange);
  right->addLayout(times);
  right->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(right);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btnHelp);
  bottom->addStretch(1);
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  // The view keeps its size: the dialog is never made smaller than its controls need.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addWidget(lblTitle);
  layout->addLayout(columns, 1);
  layout->addLayout(bottom);

  connect(btnAddText, &QPushButton::clicked, this, &TfrmWaterMark::btnAddTextClick);
  connect(btnAddImage, &QPushButton::clicked, this, &TfrmWaterMark::btnAddImageClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmWaterMark::btnDeleteClick);
  connect(btnUp, &QPushButton::clicked, this, &TfrmWaterMark::btnUpClick);
  connect(btnDown, &QPushButton::clicked, this, &TfrmWaterMark::btnDownClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmWaterMark::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmWaterMark::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (m_host.OpenPage) m_host.OpenPage(m_host.HelpAddress);
  });
  connect(imgbtnPlay, &QToolButton::clicked, this, &TfrmWaterMark::imgbtnPlayClick);
  connect(imgbtnpause, &QToolButton::clicked, this, &TfrmWaterMark::imgbtnPauseClick);
  connect(lsbox, &QListWidget::currentRowChanged, this, [this] { lsboxClick(); });
  connect(lsbox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    OpenInPlaceEditor(lsbox->row(item));
  });
  connect(edt1, &QLineEdit::textEdited, this, &TfrmWaterMark::InPlaceTextChanged);
  connect(edt1, &QLineEdit::editingFinished, edt1, &QWidget::hide);
  connect(ImgView, &TImageLayerView::LayerPressed, this, [this](int index) { SelectEntry(index); });
  connect(ImgView, &TImageLayerView::LayerGeometryChanged, this, &TfrmWaterMark::LayerMovedInView);
  connect(trcTextHoriz, &QSlider::valueChanged, this, [this](int value) { PositionBarChanged(Qt::Horizontal, value); });
  connect(trcTextVert, &QSlider::valueChanged, this, [this](int value) { PositionBarChanged(Qt::Vertical, value); });
  connect(trcTextTran, &QSlider::valueChanged, this, &TfrmWaterMark::TransparencyChanged);
  connect(trcRange, &ui::TTrackBar2::Changed, this, &TfrmWaterMark::RangeChanged);
  connect(btnStartUp1, &QToolButton::clicked, this, [this] { StepRange(false, 1); });
  connect(btnStartUpStartDown, &QToolButton::clicked, this, [this] { StepRange(false, -1); });
  connect(btnStartUpEndUp, &QToolButton::clicked, this, [this] { StepRange(true, 1); });
  connect(btnStartUpEndDown, &QToolButton::clicked, this, [this] { StepRange(true, -1); });
  connect(rb1, &QRadioButton::toggled, this, &TfrmWaterMark::TextControlChanged);
  for (TColorBox* box : {suiColorBoxbackground, suiColorBoxcmb})
    connect(box, &TColorBox::ColorChanged, this, &TfrmWaterMark::TextControlChanged);
  connect(suiFontCmb, &QFontComboBox::currentFontChanged, this, &TfrmWaterMark::TextControlChanged);
  connect(suiFontSizeCmb, &QComboBox::currentIndexChanged, this, &TfrmWaterMark::TextControlChanged);
  for (QCheckBox* box : {suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
    connect(box, &QCheckBox::toggled, this, &TfrmWaterMark::TextControlChanged);
  connect(trcPreview, &QSlider::sliderPressed, this, &TfrmWaterMark::PreviewBarPressed);
  connect(trcPreview, &QSlider::valueChanged, this, &TfrmWaterMark::PreviewBarMoved);
  connect(trcPreview, &QSlider::sliderReleased, this, &TfrmWaterMark::PreviewBarReleased);

  // Keys beyond the buttons: Delete removes the selected item, Ctrl+Up and
  // Ctrl+Down restack it (an edit box keeps its own Delete).
  const auto key = [this](const QKeySequence& sequence, void (TfrmWaterMark::*command)()) {
    auto* shortcut = new QShortcut(sequence, this);
    connect(shortcut, &QShortcut::activated, this, command);
  };
  key(QKeySequence(Qt::Key_Delete), &TfrmWaterMark::btnDeleteClick);
  key(QKeySequence(Qt::CTRL | Qt::Key_Up), &TfrmWaterMark::btnUpClick);
  key(QKeySequence(Qt::CTRL | Qt::Key_Down), &TfrmWaterMark::btnDownClick);
}

void TfrmWaterMark::SetDefaults() {
  const QSignalBlocker quietSizes(suiFontSizeCmb);
  for (int size = kSmallestFontSize; size <= kLargestFontSize; ++size) suiFontSizeCmb->addItem(QString::number(size));
  m_loading = true;
  suiFontCmb->setCurrentIndex(0);
  suiFontSizeCmb->setCurrentIndex(kDefaultSizeEntry);
  suiColorBoxcmb->setCurrentIndex(TColorBox::kBlueEntry);
  suiColorBoxbackground->setCurrentIndex(TColorBox::kGreenEntry);
  trcTextTran->setValue(kDefaultTransparency);
  edtTextTran->setText(QString::number(kDefaultTransparency));
  rb1->setChecked(true);
  trcTextHoriz->setRange(0, 100);
  trcTextVert->setRange(0, 100);
  edtTextHoriz->setText("0");
  edtTextVert->setText("0");
  SetRangeMaximum(0);
  m_loading = false;
  ShowPlayButtons(false);
  imgbtnPlay->setEnabled(false);
  trcPreview->setEnabled(false);
}

// The stored items, one entry and layer each, in order.
void TfrmWaterMark::RebuildFromRecord() {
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
  if (lsbox->count() > 0) SelectEntry(lsbox->count() - 1);
  EnableItemControls();
}

void TfrmWaterMark::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_opened) return;
  m_opened = true;
  OpenFile();
}

void TfrmWaterMark::OpenFile() {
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
  m_loading = true;
  SetRangeMaximum(WholeSeconds(duration));
  trcPreview->setMaximum(static_cast<int>(std::llround(static_cast<double>(duration) / kMicroseconds)));
  trcPreview->setEnabled(duration > 0);
  if (frameWidth > 0 && frameHeight > 0) {
    trcTextHoriz->setRange(0, frameWidth);
    trcTextVert->setRange(0, frameHeight);
    // Layers have their place before the first frame arrives.
    QImage black(frameWidth & ~1, frameHeight & ~1, QImage::Format_BGR888);
    black.fill(Qt::black);
    ImgView->SetBasePicture(black);
    const bool cropped = m_record.CropTop || m_record.CropLeft || m_record.CropBottom || m_record.CropRight;
    ImgView->SetCropOutline(cropped ? QRect(QPoint(m_record.CropLeft, m_record.CropTop),
                                            QPoint(frameWidth - m_record.CropRight, frameHeight - m_record.CropBottom))
                                    : QRect());
  }
  m_player.SetMute(app::ReadSetting(m_host.SettingsIniPath, app::settings::kMute) == 1);
  trcPreview->setValue(0);
  m_loading = false;
  lsboxClick();
}

// --- Frames ----------------------------------------------------------------

void TfrmWaterMark::HookFrame(const engine::TBitmap& bitmap, std::int64_t pts) {
  QImage frame = ImageOfBitmap(bitmap);
  std::lock_guard<std::mutex> hold(m_mailbox->lock);
  m_mailbox->frame = std::move(frame);
  m_mailbox->pts = pts;
  if (m_mailbox->posted) return;
  m_mailbox->posted = true;
  platform::PostToMainThread([mailbox = m_mailbox] { TakeFrame(mailbox); });
}

void TfrmWaterMark::TakeFrame(const std::shared_ptr<TFrameMailbox>& mailbox) {
  QImage frame;
  std::int64_t pts = 0;
  {
    std::lock_guard<std::mutex> hold(mailbox->lock);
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
    trcPreview->setValue(static_cast<int>(static_cast<std::int64_t>(trcPreview->maximum()) * pts / m_fileDuration));
  }
  const std::int64_t seconds = std::max<std::int64_t>(pts, 0) / kMicroseconds;
  for (int index = 0; index < ImgView->LayerCount(); ++index)
    ImgView->SetLayerVisible(index, IsWaterMarkVisible(ImgView->Layer(index), seconds));
  ImgView->SetBasePicture(frame);
}

void TfrmWaterMark::StateChanged(player::TPlayState state) {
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
  if (!trcPreview->isSliderDown() || trcPreview->maximum() <= 0) return;
  const std::int64_t position = trcPreview->value();
  m_player.Seek(player::kSeekAny, false, position * m_fileDuration / trcPreview->maximum());
}

void TfrmWaterMark::PreviewBarReleased() {
  if (m_playing && m_player.IsPaused()) m_player.Resume();
}

// --- The list ----------------------------------------------------------------

int TfrmWaterMark::Current() const { return lsbox->currentRow(); }

void TfrmWaterMark::AppendEntry(const TWmRec& item) {
  auto* entry = new QListWidgetItem(QString::fromStdString(item.Kind == wkImage ? item.ImageFile : item.Text));
  entry->setData(Qt::UserRole, item.Kind);
  lsbox->addItem(entry);
  ImgView->AddLayer(item);
}

void TfrmWaterMark::SelectEntry(int index) {
  if (lsbox->currentRow() == index)
    lsboxClick();
  else
    lsbox->setCurrentRow(index);
}

void TfrmWaterMark::EnableItemControls() {
  const bool any = lsbox->count() > 0;
  for (QWidget* control : std::initializer_list<QWidget*>{
           btnDelete, btnUp, btnDown, trcTextHoriz, trcTextVert, trcTextTran, trcRange, btnStartUp1,
           btnStartUpStartDown, btnStartUpEndUp, btnStartUpEndDown, rb1, rb2, suiColorBoxbackground, suiColorBoxcmb,
           suiFontCmb, suiFontSizeCmb, suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
    control->setEnabled(any);
}

void TfrmWaterMark::lsboxClick() {
  const int index = Current();
  ImgView->Select(index);
  if (index < 0) return;
  const TWmRec& item = ImgView->Layer(index);
  m_loading = true;
  ShowPlaceOf(index);
  trcTextTran->setValue(ImgView->LayerOpacity(index));
  edtTextTran->setText(QString::number(trcTextTran->value()));
  SetRangeThumbs(item.StartTime, item.EndTime);
  const bool text = item.Kind != wkImage;
  if (text) {
    suiColorBoxbackground->SetColor(item.BackColor);
    suiColorBoxcmb->SetColor(item.Font.Color);
    const int sizeEntry = suiFontSizeCmb->findText(QString::number(item.Font.Size));
    if (sizeEntry >= 0) {
      suiFontSizeCmb->setCurrentIndex(sizeEntry);
    } else {
      suiFontSizeCmb->addItem(QString::number(item.Font.Size));
      suiFontSizeCmb->setCurrentIndex(suiFontSizeCmb->count() - 1);
    }
    suiFontCmb->setCurrentFont(QFont(QString::fromStdString(item.Font.Name)));
    suiChkBold->setChecked(item.Font.Style & fsBold);
    suiChkItalic->setChecked(item.Font.Style & fsItalic);
    suiChkUnderline->setChecked(item.Font.Style & fsUnderline);
    suiChkStrikeOut->setChecked(item.Font.Style & fsStrikeOut);
    (item.BackFilled ? rb1 : rb2)->setChecked(true);
  }
  for (QWidget* control : std::initializer_list<QWidget*>{rb1, rb2, suiColorBoxcmb, suiFontCmb, suiFontSizeCmb,
                                                          suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
    control->setEnabled(text);
  suiColorBoxbackground->setEnabled(text && item.BackFilled);
  m_loading = false;
}

TFontDescription TfrmWaterMark::ChosenFont() const {
  TFontDescription font;
  font.Name = suiFontCmb->currentFont().family().toStdString();
  font.Size = suiFontSizeCmb->currentText().toInt();
  font.Style = (suiChkBold->isChecked() ? fsBold : 0u) | (suiChkItalic->isChecked() ? fsItalic : 0u) |
               (suiChkUnderline->isChecked() ? fsUnderline : 0u) | (suiChkStrikeOut->isChecked() ? fsStrikeOut : 0u);
  font.Color = suiColorBoxcmb->Color();
  return font;
}

void TfrmWaterMark::FitTextBox(TWmRec& item) {
  const TTextBox box = MeasureWaterMarkText(item.Text, item.Font);
  item.TextWidth = box.width;
  item.TextHeight = box.height;
}

void TfrmWaterMark::btnAddTextClick() {
  m_player.SetHook(false);
  edt1->hide();
  TWmRec item;
  item.Kind = wkText;
  item.Text = kAddTextEntry;
  item.Font = ChosenFont();
  FitTextBox(item);
  const QPoint centre = ImgView->VisibleCentre();
  item.TextLeft = centre.x() - item.TextWidth / 2;
  item.TextTop = centre.y() - item.TextHeight / 2;
  item.TextAlpha = trcTextTran->value();
  item.BackColor = suiColorBoxbackground->Color();
  item.BackFilled = false;
  item.StartTime = 0;
  item.EndTime = WholeSeconds(m_fileDuration);
  AppendEntry(item);
  m_player.SetHook(!m_closing);
  EnableItemControls();
  SelectEntry(lsbox->count() - 1);
  OpenInPlaceEditor(lsbox->count() - 1);
}

void TfrmWaterMark::btnAddImageClick() {
  m_player.SetHook(false);
  edt1->hide();
  QStringList pictureTypes;
  for (const QByteArray& suffix : QImageReader::supportedImageFormats()) pictureTypes << "*." + QString(suffix);
  const QStringList chosen = ui::Questions().ChooseFilesToOpen(
      "Open", {"Bitmap files (*.bmp)", "Pictures (" + pictureTypes.join(' ') + ")"});
  if (chosen.isEmpty()) {
    m_player.SetHook(!m_closing);
    return;
  }
  const QString path = chosen.front();
  QImageReader reader(path);
  const QImage picture = reader.read();
  if (picture.isNull()) {
    ui::Questions().Tell(ui::TMessageIcon::Warning, app::kWarningCaption,
                         "Cannot load the picture \"" + path.toStdString() + "\": " + reader.errorString().toStdString());
    m_player.SetHook(!m_closing);
    return;
  }
  TWmRec item;
  item.Kind = wkImage;
  item.ImageFile = path.toStdString();
  item.ImageWidth = picture.width();
  item.ImageHeight = picture.height();
  const QPoint centre = ImgView->VisibleCentre();
  item.ImageLeft = centre.x() - item.ImageWidth / 2;
  item.ImageTop = centre.y() - item.ImageHeight / 2;
  item.ImageAlpha = trcTextTran->value();
  item.StartTime = 0;
  item.EndTime = WholeSeconds(m_fileDuration);
  AppendEntry(item);
  m_player.SetHook(!m_closing);
  EnableItemControls();
  SelectEntry(lsbox->count() - 1);
}

void TfrmWaterMark::btnDeleteClick() {
  const int index = Current();
  if (index < 0) return;
  edt1->hide();
  ImgView->Select(-1);
  {
    const QSignalBlocker quiet(lsbox);
    delete lsbox->takeItem(index);
  }
  ImgView->RemoveLayer(index);
  if (lsbox->count() > 0) SelectEntry(std::max(index - 1, 0));
  else lsbox->setCurrentRow(-1);
  EnableItemControls();
}

void TfrmWaterMark::btnUpClick() {
  const int index = Current();
  if (index <= 0) return;
  edt1->hide();
  {
    const QSignalBlocker quiet(lsbox);
    lsbox->insertItem(index - 1, lsbox->takeItem(index));
    ImgView->MoveLayer(index, index - 1);
    lsbox->setCurrentRow(index - 1);
  }
  lsboxClick();
}

void TfrmWaterMark::btnDownClick() {
  const int index = Current();
  if (index < 0 || index + 1 >= lsbox->count()) return;
  edt1->hide();
  {
    const QSignalBlocker quiet(lsbox);
    lsbox->insertItem(index + 1, lsbox->takeItem(index));
    ImgView->MoveLayer(index, index + 1);
    lsbox->setCurrentRow(index + 1);
  }
  lsboxClick();
}

void TfrmWaterMark::OpenInPlaceEditor(int index) {
  if (index < 0 || index >= lsbox->count() || ImgView->Layer(index).Kind == wkImage) return;
  m_editedEntry = index;
  const QRect entry = lsbox->visualItemRect(lsbox->item(index));
  edt1->setGeometry(kEditorLeft, entry.top() + 2, lsbox->width() - 25, kEditorHeight);
  edt1->setText(lsbox->item(index)->text());
  edt1->show();
  edt1->selectAll();
  edt1->setFocus();
}

void TfrmWaterMark::InPlaceTextChanged(const QString& text) {
  const int index = m_editedEntry;
  if (index < 0 || index >= lsbox->count()) return;
  lsbox->item(index)->setText(text);
  TWmRec item = ImgView->Layer(index);
  item.Text = text.toStdString();
  FitTextBox(item);
  ImgView->SetLayer(index, item);
}

bool TfrmWaterMark::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edt1 && event->type() == QEvent::FocusOut) edt1->hide();
  if (watched == edt1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    edt1->hide();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// --- The item's controls ---------------------------------------------------------

void TfrmWaterMark::PositionBarChanged(Qt::Orientation bar, int value) {
  (bar == Qt::Horizontal ? edtTextHoriz : edtTextVert)->setText(QString::number(value));
  const int index = Current();
  if (m_loading || index < 0) return;
  QPoint place = ImgView->LayerBox(index).topLeft();
  // An edge outside the bar's range stays where it is.
  const ui::TTrackBar* slider = bar == Qt::Horizontal ? trcTextHoriz : trcTextVert;
  int& edge = bar == Qt::Horizontal ? place.rx() : place.ry();
  if (edge < slider->minimum() || edge > slider->maximum()) return;
  edge = value;
  ImgView->SetLayerPosition(index, place);
}

void TfrmWaterMark::LayerMovedInView(int index) {
  if (index != Current()) return;
  m_loading = true;
  ShowPlaceOf(index);
  m_loading = false;
}

// The bars take the layer's left and top as far as their ranges go; the
// edits show the place itself, which may lie outside the picture.
void TfrmWaterMark::ShowPlaceOf(int index) {
  const QRect box = ImgView->LayerBox(index);
  trcTextHoriz->setValue(box.left());
  trcTextVert->setValue(box.top());
  edtTextHoriz->setText(QString::number(box.left()));
  edtTextVert->setText(QString::number(box.top()));
}

void TfrmWaterMark::TransparencyChanged(int value) {
  edtTextTran->setText(QString::number(value));
  const int index = Current();
  if (m_loading || index < 0) return;
  ImgView->SetLayerOpacity(index, value);
}

void TfrmWaterMark::SetRangeMaximum(int maximum) {
  trcRange->SetRange(0, maximum);
  SetRangeThumbs(0, trcRange->Maximum());
}

void TfrmWaterMark::SetRangeThumbs(int lower, int upper) {
  trcRange->SetPositionL(lower);
  trcRange->SetPositionU(upper);
  RangeChanged();
}

void TfrmWaterMark::StepRange(bool upper, int step) {
  if (upper)
    trcRange->SetPositionU(trcRange->PositionU() + step);
  else
    trcRange->SetPositionL(trcRange->PositionL() + step);
}

void TfrmWaterMark::RangeChanged() {
  edtStart->setText(ui::FormatHMS(trcRange->PositionL()));
  edtEnd->setText(ui::FormatHMS(trcRange->PositionU()));
  const int index = Current();
  if (m_loading || index < 0) return;
  TWmRec item = ImgView->Layer(index);
  item.StartTime = trcRange->PositionL();
  item.EndTime = trcRange->PositionU();
  ImgView->SetLayer(index, item);
}

void TfrmWaterMark::TextControlChanged() {
  suiColorBoxbackground->setEnabled(rb1->isChecked() && rb1->isEnabled());
  const int index = Current();
  if (m_loading || index < 0 || ImgView->Layer(index).Kind == wkImage) return;
  TWmRec item = ImgView->Layer(index);
  item.BackFilled = rb1->isChecked();
  item.BackColor = suiColorBoxbackground->Color();
  item.Font = ChosenFont();
  FitTextBox(item);
  ImgView->SetLayer(index, item);
}

// --- Closing ---------------------------------------------------------------------

void TfrmWaterMark::btnOkClick() {
  edt1->hide();
  std::vector<TWmRec> items;
  items.reserve(static_cast<std::size_t>(ImgView->LayerCount()));
  for (int index = 0; index < ImgView->LayerCount(); ++index) items.push_back(ImgView->Layer(index));
  m_record.WaterMarks = std::move(items);
  StopPlayer();
  accept();
}

void TfrmWaterMark::reject() {
  StopPlayer();
  QDialog::reject();
}

}  // namespace reelsmith::edit
