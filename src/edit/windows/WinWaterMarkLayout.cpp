// The editor's controls, their layout and their values when it opens: the
// list and its commands with the item's controls on the left, the view
// with the player's controls and the range on the right, the dialog's
// buttons below.
#include "edit/windows/WinWaterMark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "edit/windows/ColorBox.h"
#include "edit/windows/ImageLayerView.h"
#include "edit/windows/WaterMarkListDelegate.h"
#include "ui/DrawnIcons.h"
#include "ui/NamedControls.h"
#include "ui/TrackBar.h"
#include "ui/TrackBar2.h"

namespace reelsmith::edit::windows {
namespace {

// Point size of the in-place editor's text.
constexpr int kEditorFontSize = 11;

// The accessible name drops colons and ampersands, e.g. "Start time:" gives "Start time" and
// "&Help" gives "Help".
QLabel* Label(QWidget* parent, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setAccessibleName(QString(caption).remove(':').remove('&'));
  return label;
}

// The value edits are read-only; the code fills them from the bars and the range.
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

// Auto-repeat steps again while the button is held; the tooltip also serves as the accessible
// name.
QToolButton* ArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setArrowType(arrow);
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setAutoRepeat(true);
  return button;
}

}  // namespace

// Creates the controls, lays them out and connects their signals; SetDefaults fills them with
// values afterwards.
void TfrmWaterMark::CreateControls() {
  lblTitle = Label(this, "Watermark");
  lblTitle->setObjectName("lblTitle");
  QFont titleFont = lblTitle->font();
  titleFont.setBold(true);
  // The title is 1.3 times the dialog's font size and bold.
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
  // Qt's own item editing is off; a double-click opens edt1 instead.
  lsbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Room for five rows plus 4 pixels, e.g. rows of 20 give 104.
  lsbox->setMinimumHeight(TWaterMarkListDelegate::kRowHeight * 5 + 4);
  // The editor is a child of the viewport, so the visualItemRect used by OpenInPlaceEditor is in
  // the editor's own coordinates.
  edt1 = new QLineEdit(lsbox->viewport());
  edt1->setObjectName("edt1");
  edt1->setAccessibleName("Watermark text");
  QFont editorFont = edt1->font();
  editorFont.setPointSize(kEditorFontSize);
  edt1->setFont(editorFont);
  edt1->hide();
  // Sends focus-out and Escape to eventFilter.
  edt1->installEventFilter(this);

  // Place and opacity.
  trcTextHoriz = Bar(this, "trcTextHoriz", "Horizontal Position");
  edtTextHoriz = ValueEdit(this, "edtTextHoriz", "Horizontal Position value", 48);
  trcTextVert = Bar(this, "trcTextVert", "Vertical Position");
  edtTextVert = ValueEdit(this, "edtTextVert", "Vertical Position value", 48);
  trcTextTran = Bar(this, "trcTextTran", "Transparency");
  // Opacity runs from 0 to 255.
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
  // The background colour box sits beside rb1, the option it belongs to.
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
  // The fourth column takes the spare width, so the colour and font combos that span into it grow
  // with the dialog.
  fontGrid->setColumnStretch(3, 1);

  // The view and the player's controls.
  ImgView = new TImageLayerView(this);
  ImgView->setObjectName("ImgView");
  ImgView->setAccessibleName("Picture");
  // The view keeps a fixed size; the layout constraint below makes the dialog at least big enough
  // for it.
  ImgView->setFixedSize(kViewWidth, kViewHeight);
  trcPreview = Bar(this, "trcPreview", "Position bar");
  // The preview bar starts with an empty range.
  trcPreview->setRange(0, 0);
  imgbtnPlay = ui::PlayerButton(this, "imgbtnPlay", "Play", ui::TGlyph::Play);
  imgbtnpause = ui::PlayerButton(this, "imgbtnpause", "Pause", ui::TGlyph::Pause);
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
  // Commands in one row above the list.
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
  // The left column takes the spare width; the right one keeps the view's size.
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
  // Cancel just rejects the dialog.
  connect(btnCancel, &QPushButton::clicked, this, &TfrmWaterMark::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    // Help does nothing unless the host supplied OpenPage.
    if (m_host.OpenPage) m_host.OpenPage(m_host.HelpAddress);
  });
  connect(imgbtnPlay, &QToolButton::clicked, this, &TfrmWaterMark::imgbtnPlayClick);
  connect(imgbtnpause, &QToolButton::clicked, this, &TfrmWaterMark::imgbtnPauseClick);
  // Each change of row refreshes the controls; the restacking and delete commands block this while
  // the list and the view are out of step.
  connect(lsbox, &QListWidget::currentRowChanged, this, [this] { lsboxClick(); });
  connect(lsbox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // OpenInPlaceEditor ignores image rows.
    OpenInPlaceEditor(lsbox->row(item));
  });
  // textEdited fires only on user edits, not on setText, so filling the editor does not rename the
  // item.
  connect(edt1, &QLineEdit::textEdited, this, &TfrmWaterMark::InPlaceTextChanged);
  // Return or loss of focus closes the editor; the text already applied stays.
  connect(edt1, &QLineEdit::editingFinished, edt1, &QWidget::hide);
  // Pressing a layer in the view selects its row in the list.
  connect(ImgView, &TImageLayerView::LayerPressed, this, [this](int index) { SelectEntry(index); });
  connect(ImgView, &TImageLayerView::LayerGeometryChanged, this, &TfrmWaterMark::LayerMovedInView);
  // Both bars share one handler, which is told the axis.
  connect(trcTextHoriz, &QSlider::valueChanged, this, [this](int value) { PositionBarChanged(Qt::Horizontal, value); });
  connect(trcTextVert, &QSlider::valueChanged, this, [this](int value) { PositionBarChanged(Qt::Vertical, value); });
  connect(trcTextTran, &QSlider::valueChanged, this, &TfrmWaterMark::TransparencyChanged);
  connect(trcRange, &ui::TTrackBar2::Changed, this, &TfrmWaterMark::RangeChanged);
  // Right arrows step one second later and left arrows one second earlier; false moves the start
  // and true moves the end.
  connect(btnStartUp1, &QToolButton::clicked, this, [this] { StepRange(false, 1); });
  connect(btnStartUpStartDown, &QToolButton::clicked, this, [this] { StepRange(false, -1); });
  connect(btnStartUpEndUp, &QToolButton::clicked, this, [this] { StepRange(true, 1); });
  connect(btnStartUpEndDown, &QToolButton::clicked, this, [this] { StepRange(true, -1); });
  // rb1's toggled fires both when it is checked and when it is unchecked; rb1 and rb2 share a
  // parent and so exclude each other, so choosing rb2 also reaches TextControlChanged.
  connect(rb1, &QRadioButton::toggled, this, &TfrmWaterMark::TextControlChanged);
  for (TColorBox* box : {suiColorBoxbackground, suiColorBoxcmb})
    connect(box, &TColorBox::ColorChanged, this, &TfrmWaterMark::TextControlChanged);
  connect(suiFontCmb, &QFontComboBox::currentFontChanged, this, &TfrmWaterMark::TextControlChanged);
  // Also fires when lsboxClick appends a missing size; m_loading keeps that from writing into the
  // layer.
  connect(suiFontSizeCmb, &QComboBox::currentIndexChanged, this, &TfrmWaterMark::TextControlChanged);
  for (QCheckBox* box : {suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
    connect(box, &QCheckBox::toggled, this, &TfrmWaterMark::TextControlChanged);
  // Pressing, moving and releasing the preview bar are handled separately.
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
  // The blocker lasts for the whole method, so neither filling the size list nor choosing its
  // default entry fires currentIndexChanged.
  const QSignalBlocker quietSizes(suiFontSizeCmb);
  // Both ends are included.
  for (int size = kSmallestFontSize; size <= kLargestFontSize; ++size) suiFontSizeCmb->addItem(QString::number(size));
  // m_loading keeps the value changes below from writing into any layer.
  m_loading = true;
  suiFontCmb->setCurrentIndex(0);
  // kDefaultSizeEntry is a position in the list, not a point size.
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
  // Both thumbs are set to 0; this goes through RangeChanged, which fills the time edits.
  SetRangeMaximum(0);
  m_loading = false;
  ShowPlayButtons(false);
  imgbtnPlay->setEnabled(false);
  trcPreview->setEnabled(false);
}

}  // namespace reelsmith::edit::windows
