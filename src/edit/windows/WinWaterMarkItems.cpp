// The item list's commands and the selected item's controls: adding,
// deleting and restacking entries with their layers, the in-place text
// editor, and the bars, range and text look that change the selected layer.
#include "edit/windows/WinWaterMark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

#include "app/UserPrompt.h"
#include "edit/WaterMarks.h"
#include "edit/windows/ColorBox.h"
#include "edit/windows/ImageLayerView.h"
#include "ui/NamedControls.h"
#include "ui/Questions.h"
#include "ui/TrackBar.h"
#include "ui/TrackBar2.h"

namespace reelsmith::edit::windows {
namespace {

// Text a new text item starts with; OpenInPlaceEditor then selects all of it, so the first
// keystroke replaces it.
constexpr char kAddTextEntry[] = "Add Text";
// The in-place editor over an entry.
constexpr int kEditorLeft = 21;
// OpenInPlaceEditor puts the box at kEditorLeft with this height, 2 pixels below the entry's top
// and 25 pixels narrower than the list.
constexpr int kEditorHeight = 20;

}  // namespace

// --- The list ----------------------------------------------------------------

int TfrmWaterMark::Current() const { return lsbox->currentRow(); }

// Adds the list row and the view layer together, so that row i and layer i describe the same item;
// every method here indexes both with the same number, and the UserRole data keeps the item's kind
// on the row.
void TfrmWaterMark::AppendEntry(const TWmRec& item) {
  auto* entry = new QListWidgetItem(QString::fromStdString(item.Kind == wkImage ? item.ImageFile : item.Text));
  entry->setData(Qt::UserRole, item.Kind);
  lsbox->addItem(entry);
  ImgView->AddLayer(item);
}

// setCurrentRow on the row that is already current emits no currentRowChanged, so that case calls
// lsboxClick directly to still refresh the controls.
void TfrmWaterMark::SelectEntry(int index) {
  if (lsbox->currentRow() == index)
    lsboxClick();
  else
    lsbox->setCurrentRow(index);
}

// All of them, by whether the list has entries; showing the selected entry
// then disables the text controls for an image item.
void TfrmWaterMark::EnableItemControls() {
  // With an empty list every item control is disabled; lsboxClick then narrows the text controls
  // for image items.
  const bool any = lsbox->count() > 0;
  for (QWidget* control : std::initializer_list<QWidget*>{
           btnDelete, btnUp, btnDown, trcTextHoriz, trcTextVert, trcTextTran, trcRange, btnStartUp1,
           btnStartUpStartDown, btnStartUpEndUp, btnStartUpEndDown, rb1, rb2, suiColorBoxbackground, suiColorBoxcmb,
           suiFontCmb, suiFontSizeCmb, suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
    control->setEnabled(any);
}

// Copies the selected layer into the controls. m_loading is held for the whole copy, so the bar,
// range and text handlers that fire on these changes only update their edits and write nothing
// back into the layer.
void TfrmWaterMark::lsboxClick() {
  const int index = Current();
  ImgView->Select(index);
  // The view's selection is cleared first, so an empty selection still reaches the view.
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
    // A size not in the list, e.g. 13 when the list lacks it, is appended and chosen; the
    // currentIndexChanged this fires is ignored by TextControlChanged because m_loading is set.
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
  // The background colour can only be changed for a text item whose background is filled.
  suiColorBoxbackground->setEnabled(text && item.BackFilled);
  m_loading = false;
}

// Builds the font from the controls; the size is the combo's text as a number, and toInt gives 0
// if the text is not a number.
TFontDescription TfrmWaterMark::ChosenFont() const {
  TFontDescription font;
  font.Name = suiFontCmb->currentFont().family().toStdString();
  font.Size = suiFontSizeCmb->currentText().toInt();
  // Each checked box adds its flag, e.g. Bold and Underline give fsBold | fsUnderline.
  font.Style = (suiChkBold->isChecked() ? fsBold : 0u) | (suiChkItalic->isChecked() ? fsItalic : 0u) |
               (suiChkUnderline->isChecked() ? fsUnderline : 0u) | (suiChkStrikeOut->isChecked() ? fsStrikeOut : 0u);
  font.Color = suiColorBoxcmb->Color();
  return font;
}

// The text's measured box is stored on the item, so the view's layer and the centring in
// btnAddTextClick use the size the text actually needs.
void TfrmWaterMark::FitTextBox(TWmRec& item) {
  const TTextBox box = MeasureWaterMarkText(item.Text, item.Font);
  item.TextWidth = box.width;
  item.TextHeight = box.height;
}

void TfrmWaterMark::btnAddTextClick() {
  // The player's hook is turned off while the item is built and turned back on afterwards, unless
  // the dialog is closing.
  m_player.SetHook(false);
  // Any open editor is hidden so it is not left over another entry.
  edt1->hide();
  TWmRec item;
  item.Kind = wkText;
  item.Text = kAddTextEntry;
  item.Font = ChosenFont();
  FitTextBox(item);
  const QPoint centre = ImgView->VisibleCentre();
  // The box is centred on the visible centre, e.g. centre (320, 240) and a 100 × 20 box give a
  // left of 270 and a top of 230.
  item.TextLeft = centre.x() - item.TextWidth / 2;
  item.TextTop = centre.y() - item.TextHeight / 2;
  item.TextAlpha = trcTextTran->value();
  item.BackColor = suiColorBoxbackground->Color();
  item.BackFilled = false;
  item.StartTime = 0;
  // A new item is shown from second 0 to the file's length in whole seconds.
  item.EndTime = WholeSeconds(m_fileDuration);
  AppendEntry(item);
  m_player.SetHook(!m_closing);
  EnableItemControls();
  // The new row is the last one; it is selected first, so the controls show it before the editor
  // opens over it.
  SelectEntry(lsbox->count() - 1);
  OpenInPlaceEditor(lsbox->count() - 1);
}

void TfrmWaterMark::btnAddImageClick() {
  m_player.SetHook(false);
  edt1->hide();
  QStringList pictureTypes;
  // One pattern per format QImageReader can read, e.g. "*.png *.jpg".
  for (const QByteArray& suffix : QImageReader::supportedImageFormats()) pictureTypes << "*." + QString(suffix);
  const QStringList chosen = ui::Questions().ChooseFilesToOpen(
      "Open", {"Bitmap files (*.bmp)", "Pictures (" + pictureTypes.join(' ') + ")"});
  // The dialog was cancelled: nothing is added, but the hook is still restored.
  if (chosen.isEmpty()) {
    m_player.SetHook(!m_closing);
    return;
  }
  // Only the first chosen file is used.
  const QString path = chosen.front();
  QImageReader reader(path);
  const QImage picture = reader.read();
  // An unreadable file adds nothing; the warning includes the reader's own error text.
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
  // Images take their opacity from the same transparency bar as text.
  item.ImageAlpha = trcTextTran->value();
  item.StartTime = 0;
  item.EndTime = WholeSeconds(m_fileDuration);
  AppendEntry(item);
  m_player.SetHook(!m_closing);
  EnableItemControls();
  SelectEntry(lsbox->count() - 1);
}

// Deletes the selected item. The view's selection is cleared first, so that it does not point at
// the layer being removed.
void TfrmWaterMark::btnDeleteClick() {
  const int index = Current();
  if (index < 0) return;
  edt1->hide();
  ImgView->Select(-1);
  {
    // Without the blocker, takeItem's currentRowChanged would run lsboxClick while the list
    // already has one row fewer than the view has layers.
    const QSignalBlocker quiet(lsbox);
    delete lsbox->takeItem(index);
  }
  ImgView->RemoveLayer(index);
  EnableItemControls();
  // The previous entry is selected, e.g. deleting index 3 selects 2, and deleting index 0 selects
  // the new first entry.
  if (lsbox->count() > 0)
    SelectEntry(std::max(index - 1, 0));
  else
    lsbox->setCurrentRow(-1);
}

void TfrmWaterMark::btnUpClick() {
  const int index = Current();
  // The top entry cannot move up, and -1 means nothing is selected.
  if (index <= 0) return;
  edt1->hide();
  {
    const QSignalBlocker quiet(lsbox);
    // List and view are reordered inside one blocked block, so no handler sees them out of step;
    // lsboxClick then refreshes the controls once, because the blocked setCurrentRow emitted
    // nothing.
    lsbox->insertItem(index - 1, lsbox->takeItem(index));
    ImgView->MoveLayer(index, index - 1);
    lsbox->setCurrentRow(index - 1);
  }
  lsboxClick();
}

void TfrmWaterMark::btnDownClick() {
  const int index = Current();
  // The last entry cannot move down.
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
  // Image entries have no text to edit.
  if (index < 0 || index >= lsbox->count() || ImgView->Layer(index).Kind == wkImage) return;
  // Remembered for InPlaceTextChanged, which writes each edit to this row.
  m_editedEntry = index;
  const QRect entry = lsbox->visualItemRect(lsbox->item(index));
  edt1->setGeometry(kEditorLeft, entry.top() + 2, lsbox->width() - 25, kEditorHeight);
  edt1->setText(lsbox->item(index)->text());
  edt1->show();
  // Everything is selected, so typing replaces the whole text.
  edt1->selectAll();
  edt1->setFocus();
}

// Runs on each user edit, renames the entry and re-measures the text's box. setText in
// OpenInPlaceEditor does not emit textEdited, so opening the editor changes nothing.
void TfrmWaterMark::InPlaceTextChanged(const QString& text) {
  const int index = m_editedEntry;
  // Guards against a row that a delete has since removed.
  if (index < 0 || index >= lsbox->count()) return;
  lsbox->item(index)->setText(text);
  TWmRec item = ImgView->Layer(index);
  item.Text = text.toStdString();
  FitTextBox(item);
  ImgView->SetLayer(index, item);
}

bool TfrmWaterMark::eventFilter(QObject* watched, QEvent* event) {
  // Losing focus hides the editor but still passes the event on; the text typed so far has already
  // been applied.
  if (watched == edt1 && event->type() == QEvent::FocusOut) edt1->hide();
  if (watched == edt1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Escape only closes the editor; the event is consumed so the key goes no further.
    edt1->hide();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// --- The item's controls ---------------------------------------------------------

void TfrmWaterMark::PositionBarChanged(Qt::Orientation bar, int value) {
  (bar == Qt::Horizontal ? edtTextHoriz : edtTextVert)->setText(QString::number(value));
  const int index = Current();
  // The edit always follows the bar; the layer moves only when the user changes the bar on a
  // selected item.
  if (m_loading || index < 0) return;
  QPoint place = ImgView->LayerBox(index).topLeft();
  // An edge outside the bar's range stays where it is.
  const ui::TTrackBar* slider = bar == Qt::Horizontal ? trcTextHoriz : trcTextVert;
  // Refers to whichever coordinate of place the bar controls; the other coordinate is kept.
  int& edge = bar == Qt::Horizontal ? place.rx() : place.ry();
  // For example, with a range of 0..100 and a layer left of 150, the bar shows 100, and moving it
  // leaves the layer where it is.
  if (edge < slider->minimum() || edge > slider->maximum()) return;
  edge = value;
  ImgView->SetLayerPosition(index, place);
}

// Called when a layer is dragged in the view; m_loading keeps the bar changes this causes from
// moving the layer again.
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

// The edit always shows the value; the layer's opacity changes only outside loading and only with
// a selection.
void TfrmWaterMark::TransparencyChanged(int value) {
  edtTextTran->setText(QString::number(value));
  const int index = Current();
  if (m_loading || index < 0) return;
  ImgView->SetLayerOpacity(index, value);
}

// Both thumbs are reset to the full span, e.g. a maximum of 90 gives 0..90.
void TfrmWaterMark::SetRangeMaximum(int maximum) {
  trcRange->SetRange(0, maximum);
  SetRangeThumbs(0, trcRange->Maximum());
}

// Sets the lower thumb before the upper one, then calls RangeChanged itself so that the edits and
// the selected layer take the new times.
void TfrmWaterMark::SetRangeThumbs(int lower, int upper) {
  trcRange->SetPositionL(lower);
  trcRange->SetPositionU(upper);
  RangeChanged();
}

// Moves one thumb by step seconds and calls nothing else; the edits and the layer follow through
// trcRange's Changed signal, which CreateControls connects to RangeChanged.
void TfrmWaterMark::StepRange(bool upper, int step) {
  if (upper)
    trcRange->SetPositionU(trcRange->PositionU() + step);
  else
    trcRange->SetPositionL(trcRange->PositionL() + step);
}

// Shows both thumbs through ui::FormatHMS, then copies them into the selected layer's start and
// end times.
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

// rb1 is disabled for an image item or an empty list, so the colour box is then disabled even if
// rb1 is checked.
void TfrmWaterMark::TextControlChanged() {
  suiColorBoxbackground->setEnabled(rb1->isChecked() && rb1->isEnabled());
  const int index = Current();
  if (m_loading || index < 0 || ImgView->Layer(index).Kind == wkImage) return;
  TWmRec item = ImgView->Layer(index);
  item.BackFilled = rb1->isChecked();
  item.BackColor = suiColorBoxbackground->Color();
  // The whole look is rebuilt from the controls, and the box is re-measured because the font, size
  // or style can change the text's size.
  item.Font = ChosenFont();
  FitTextBox(item);
  ImgView->SetLayer(index, item);
}

}  // namespace reelsmith::edit::windows
