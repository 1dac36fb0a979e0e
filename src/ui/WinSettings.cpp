/*
 * Builds the profile dialog: a profile picker above two grouped grids of choice lists, one for
 * video and one for audio. The lists' entries come from the profile file section of the profile
 * code m_code, and their selections come from the settings file. Each showing runs FormShow, which
 * reads the current code and name, fills the lists, selects the stored entries and enables the
 * groups. A pick in the profile box runs the same steps through edt1Change for the picked code,
 * but without showing stored typed texts. Default selects the profile file's factory choices, and
 * Ok writes the choices, the name and the code to the settings file before closing. Four lists
 * accept typed values, which the dialog's event filter checks key by key and again when the focus
 * leaves them.
 */
#include "ui/WinSettings.h"
#include "ui/NamedControls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "app/ChoiceList.h"
#include "app/GlobalUnit.h"
#include "app/Settings.h"
#include "app/UserPrompt.h"
#include "ui/ChoiceCombo.h"
#include "ui/ProfileBox.h"
#include "ui/Questions.h"

namespace reelsmith::ui {
namespace {

namespace settings = app::settings;
namespace params = settings::params;
namespace entries = settings::entries;
namespace profile = settings::profile;

// What the dialog shows for a list whose stored entry is below 0 (a typed
// value), when the typed value itself is absent; and the zoom it shows when
// none is stored. The job builder reads the same keys with its own defaults.
constexpr app::ProfileSetting kTypedVideoSize{params::kVideoSize.key, "320x240"};
constexpr app::ProfileSetting kTypedVideoBitRate{params::kVideoBitRate.key, "800"};
constexpr app::ProfileSetting kTypedFrameRate{params::kFrameRate.key, "25"};
constexpr app::ProfileSetting kTypedSampleRate{params::kSampleRate.key, "44100"};
constexpr app::ProfileSetting kTypedAudioBitRate{params::kAudioBitRate.key, "96"};
// With no zoom stored, the name "full" is used, which ZoomEntry turns into entry 0, "Full screen".
constexpr app::ProfileSetting kShownZoom{params::kZoom.key, "full"};

// The stored zoom names by entry; the list offers the first three, so a
// stored "center" selects nothing.
constexpr std::array<std::string_view, 4> kZoomNames{"full", "lbox", "pan", "center"};
// Captions by entry, matching the first three kZoomNames; the dialog hands the selected index, not
// a name, to its caller through Choices().
const char* const kZoomEntries[] = {"Full screen", "Letterbox", "Pan and Scan"};

// A group's grid: caption, list, gap, caption, list.
constexpr int kCaptionColumn = 0;
constexpr int kListColumn = 1;
// A pair's caption goes to grid column kCaptionColumn + column * kPairColumns, so the left pair
// uses grid columns 0 and 1, column 2 is the gap, and the right pair uses columns 3 and 4.
constexpr int kPairColumns = 3;
constexpr int kGroupColumnGap = 12;

// Exact, case-sensitive match: "lbox" gives 1 and "center" gives 3; any other text, the empty one
// included, gives app::zeNone.
int ZoomEntry(std::string_view name) {
  for (std::size_t entry = 0; entry < kZoomNames.size(); ++entry)
    if (kZoomNames[entry] == name) return static_cast<int>(entry);
  return app::zeNone;
}

// A caption and its list in one of a group's two columns.
void AddPair(QGridLayout* grid, int row, int column, const QString& caption, TChoiceCombo* combo) {
  // The label is parented to the list's own parent, the group box, so the group owns the caption
  // as well.
  auto* label = new QLabel(caption, combo->parentWidget());
  // Every colon is removed for the accessible name: "BitRate (Kbps):" becomes "BitRate (Kbps)".
  label->setAccessibleName(QString(caption).remove(':'));
  label->setBuddy(combo);
  grid->addWidget(label, row, kCaptionColumn + column * kPairColumns);
  grid->addWidget(combo, row, kListColumn + column * kPairColumns);
}

QGridLayout* PairGrid(QGroupBox* group) {
  // Constructing the layout with the group installs it as the group's layout, which AlignColumns
  // later reads back.
  auto* grid = new QGridLayout(group);
  // Only the two list columns (1 and 4) stretch, and equally, so extra width goes to the lists;
  // the gap column 2 keeps at least kGroupColumnGap pixels even though nothing is placed in it.
  grid->setColumnStretch(kListColumn, 1);
  grid->setColumnMinimumWidth(kListColumn + 1, kGroupColumnGap);
  grid->setColumnStretch(kListColumn + kPairColumns, 1);
  return grid;
}

// The two groups' columns line up: each of `columns` is as wide as the
// widest control in it in either group.
void AlignColumns(QGroupBox* first, QGroupBox* second, std::initializer_list<int> columns) {
  // The static_cast relies on both groups already carrying the QGridLayout made by PairGrid.
  const std::array<QGridLayout*, 2> grids{static_cast<QGridLayout*>(first->layout()),
                                          static_cast<QGridLayout*>(second->layout())};
  for (const int column : columns) {
    int width = 0;
    // The width is the widest size hint over all rows of both grids, skipping cells with no item
    // in that column. For caption column 0, for example, "FrameRate (Fps):" and "SampleRate (Hz):"
    // compete, and the wider one sets the minimum in both groups.
    for (QGridLayout* grid : grids)
      for (int row = 0; row < grid->rowCount(); ++row)
        if (QLayoutItem* item = grid->itemAtPosition(row, column)) width = std::max(width, item->sizeHint().width());
    // Giving both grids the same minimum is what lines the columns up; the groups' other columns
    // keep their own widths.
    for (QGridLayout* grid : grids) grid->setColumnMinimumWidth(column, width);
  }
}

// A key that types a character into a list: its text, or backspace.
// Empty for keys that type nothing (moves, Delete, Tab, Return, Escape)
// and for shortcuts, which keep their usual meaning.
QString TypedCharacters(const QKeyEvent& key) {
  // Backspace is passed on as the character '\b', so the key check sees deletions too.
  if (key.key() == Qt::Key_Backspace) return QString(QChar(u'\b'));
  // With Ctrl or Meta held, nothing is checked; Shift and Alt do not count as shortcuts here.
  if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return {};
  const QString text = key.text();
  // One non-printing character empties the whole result, as with Tab ("\t") or Return ("\r"), so
  // such keys reach the list unchecked.
  for (const QChar c : text)
    if (!c.isPrint()) return {};
  return text;
}

}  // namespace

// Members are built in their header order, and each group box is declared before its lists, so
// grpVideo and grpAudio already exist when the lists are made with them as parent. The four lists
// made with TEditing::Typed are the ones the event filter watches.
TfrmSettings::TfrmSettings(const app::TGlobalObject& global, QWidget* parent)
    : QDialog(parent),
      m_global(global),
      m_profileBox(new TProfileBox(this, this, TProfileBox::TPickStore::Memory)),
      grpVideo(NamedGroup(this, "grpVideo", "Video Options")),
      cmbVideoSize(new TChoiceCombo("cmbVideoSize", "Frame Size", TChoiceCombo::TEditing::Typed, grpVideo)),
      cmbVideoEncoder(new TChoiceCombo("cmbVideoEncoder", "Encoder", TChoiceCombo::TEditing::ListOnly, grpVideo)),
      cmbVideoBitRate(
          new TChoiceCombo("cmbVideoBitRate", "BitRate (Kbps)", TChoiceCombo::TEditing::Typed, grpVideo)),
      cmbFrameRate(new TChoiceCombo("cmbFrameRate", "FrameRate (Fps)", TChoiceCombo::TEditing::ListOnly, grpVideo)),
      cmbZoom(new TChoiceCombo("cmbZoom", "Zoom", TChoiceCombo::TEditing::ListOnly, grpVideo)),
      grpAudio(NamedGroup(this, "grpAudio", "Audio Options")),
      cmbSamplerate(
          new TChoiceCombo("cmbSamplerate", "SampleRate (Hz)", TChoiceCombo::TEditing::Typed, grpAudio)),
      cmbAudioEncoder(new TChoiceCombo("cmbAudioEncoder", "Encoder", TChoiceCombo::TEditing::ListOnly, grpAudio)),
      cmbChannel(new TChoiceCombo("cmbChannel", "Channel", TChoiceCombo::TEditing::ListOnly, grpAudio)),
      cmbAudioBitRate(
          new TChoiceCombo("cmbAudioBitRate", "BitRate (Kbps)", TChoiceCombo::TEditing::Typed, grpAudio)),
      cmbVolume(new TChoiceCombo("cmbVolume", "Volume", TChoiceCombo::TEditing::ListOnly, grpAudio)),
      btnDefault(NamedButton(this, "btnDefault", "&Default")),
      btnOk(NamedButton(this, "btnOk", "&Ok")),
      btnCancel(NamedButton(this, "btnCancel", "&Cancel")) {
  setObjectName("frmSettings");
  setWindowTitle("Settings");
  setAccessibleName("Settings");
  // Starts at the design size; FormShow resizes again on every showing.
  resize(kWidth, kHeight);

  auto* formatLabel = new QLabel("Output Format:", this);
  formatLabel->setAccessibleName("Output Format");
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(formatLabel);
  formatRow->addWidget(m_profileBox, 1);

  // The zoom list gets its fixed captions once, here; FillCombos leaves it out, so a new profile
  // never changes its entries.
  app::TChoiceItems zoomEntries(std::begin(kZoomEntries), std::end(kZoomEntries));
  cmbZoom->SetItems(zoomEntries);

  // Numbers on the left, named choices (with longer entries and shorter
  // captions) on the right, so that both fit the design's width.
  QGridLayout* video = PairGrid(grpVideo);
  // The left column holds the number lists in three rows; the right column holds the encoder plus
  // zoom or channel in two rows, so its third row stays empty.
  AddPair(video, 0, 0, "Frame Size:", cmbVideoSize);
  AddPair(video, 1, 0, "BitRate (Kbps):", cmbVideoBitRate);
  AddPair(video, 2, 0, "FrameRate (Fps):", cmbFrameRate);
  AddPair(video, 0, 1, "Encoder:", cmbVideoEncoder);
  AddPair(video, 1, 1, "Zoom:", cmbZoom);

  QGridLayout* audio = PairGrid(grpAudio);
  AddPair(audio, 0, 0, "SampleRate (Hz):", cmbSamplerate);
  AddPair(audio, 1, 0, "BitRate (Kbps):", cmbAudioBitRate);
  AddPair(audio, 2, 0, "Volume:", cmbVolume);
  AddPair(audio, 0, 1, "Encoder:", cmbAudioEncoder);
  AddPair(audio, 1, 1, "Channel:", cmbChannel);
  // The caption columns are aligned once, since the captions never change; the list columns are
  // aligned in FillCombos, after the items that set their widths.
  AlignColumns(grpVideo, grpAudio, {kCaptionColumn, kCaptionColumn + kPairColumns});

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDefault);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(formatRow);
  layout->addWidget(grpVideo);
  layout->addWidget(grpAudio);
  // The stretch keeps the groups at the top and the buttons at the bottom when the dialog is
  // taller than its contents.
  layout->addStretch(1);
  layout->addLayout(buttons);

  // Tab goes down each column of a group, then to the next group.
  QWidget* previous = m_profileBox;
  // Each setTabOrder call places `next` right after `previous`. This chains the profile box, the
  // left then right column of the video group, the same for the audio group, and then the buttons.
  for (QWidget* next : std::initializer_list<QWidget*>{
           cmbVideoSize, cmbVideoBitRate, cmbFrameRate, cmbVideoEncoder, cmbZoom, cmbSamplerate, cmbAudioBitRate,
           cmbVolume, cmbAudioEncoder, cmbChannel, btnDefault, btnOk, btnCancel}) {
    setTabOrder(previous, next);
    previous = next;
  }

  // These four lists must match the table in TypedCombo; a list filtered here but missing there
  // has its events passed through unchecked.
  for (TChoiceCombo* typed : {cmbVideoSize, cmbVideoBitRate, cmbSamplerate, cmbAudioBitRate})
    typed->installEventFilter(this);

  btnOk->setDefault(true);
  // A pick only changes m_code and m_name and refreshes the lists; nothing is written until Ok.
  connect(m_profileBox, &TProfileBox::ProfilePicked, this, &TfrmSettings::edt1Change);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmSettings::btnDefaultClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmSettings::btnOkClick);
  // Cancel writes nothing; the next showing re-reads the code and name from the settings file,
  // dropping any pick.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSettings::showEvent(QShowEvent* event) {
  // Filling runs before the base class shows the dialog, so the dialog never appears with the
  // previous profile's values.
  FormShow();
  QDialog::showEvent(event);
}

// A list left open goes with the dialog, and so does its watch on the
// application's mouse presses.
void TfrmSettings::hideEvent(QHideEvent* event) {
  m_profileBox->HideList();
  QDialog::hideEvent(event);
}

void TfrmSettings::FormShow() {
  // Restores the design size, undoing any resizing done during the previous showing.
  resize(kWidth, kHeight);
  const std::string& ini = m_global.SettingsIniPath();
  m_profileBox->Fill(ini);
  // The code and name are taken from the settings file here, not from the profile box.
  m_code = app::ReadSetting(ini, settings::kFormatCode);
  m_name = app::ReadSetting(ini, settings::kFormatNameInDialog);
  // The order matters: entries are selected into the freshly filled lists, and EnableGroups then
  // tests whether the encoder lists got any items.
  FillCombos();
  SelectStored(true);
  EnableGroups();
}

void TfrmSettings::edt1Change(const QString& name, int code) {
  // Runs SelectStored(false) for the picked profile: a stored entry below 0 goes to SelectEntry
  // instead of showing the stored typed text.
  m_name = name.toStdString();
  m_code = code;
  FillCombos();
  SelectStored(false);
  EnableGroups();
}

void TfrmSettings::FillCombos() {
  // Each list is read from key list->key in m_code's section of the profile file; cmbZoom is not
  // among them and keeps its fixed captions.
  const std::pair<TChoiceCombo*, const app::ProfileSetting*> lists[] = {
      {cmbVideoSize, &profile::kVideoSizeList},       {cmbVideoBitRate, &profile::kVideoBitRateList},
      {cmbFrameRate, &profile::kFrameRateList},       {cmbVideoEncoder, &profile::kVideoEncoderList},
      {cmbAudioBitRate, &profile::kAudioBitRateList}, {cmbSamplerate, &profile::kSampleRateList},
      {cmbAudioEncoder, &profile::kAudioEncoderList}, {cmbChannel, &profile::kChannelList},
      {cmbVolume, &profile::kVolumeList},
  };
  for (const auto& [combo, list] : lists)
    combo->SetItems(app::ReadChoiceList(m_global.ProfileIniPath(), m_code, list->key));
  // The item texts change the lists' size hints, so the list columns are re-aligned after each
  // fill.
  AlignColumns(grpVideo, grpAudio, {kListColumn, kListColumn + kPairColumns});
}

void TfrmSettings::SelectStored(bool typedTexts) {
  const std::string& ini = m_global.SettingsIniPath();
  // A list that does not apply to the profile stays empty.
  auto select = [&](TChoiceCombo* combo, const app::ProfileIntSetting& entry, const app::ProfileSetting* typed) {
    // A list whose profile entry marks it as not applying is neither selected nor given text.
    if (!combo->Applies()) return;
    const int stored = app::ReadProfileSetting(ini, m_code, entry);
    // Example: a stored video size entry of -1 on showing displays the stored typed frame size, or
    // "320x240" when none is stored; after a pick, the same -1 goes to SelectEntry instead.
    if (stored < 0 && typed && typedTexts)
      combo->ShowText(QString::fromStdString(app::ReadProfileSetting(ini, m_code, *typed)));
    else
      combo->SelectEntry(stored);
  };
  select(cmbVideoSize, entries::kVideoSize, &kTypedVideoSize);
  select(cmbVideoBitRate, entries::kVideoBitRate, &kTypedVideoBitRate);
  select(cmbFrameRate, entries::kFrameRate, &kTypedFrameRate);
  select(cmbSamplerate, entries::kSampleRate, &kTypedSampleRate);
  select(cmbAudioBitRate, entries::kAudioBitRate, &kTypedAudioBitRate);
  // The encoders, channel and volume pass no typed setting, so they only ever select an entry.
  select(cmbVideoEncoder, entries::kVideoEncoder, nullptr);
  select(cmbChannel, entries::kChannel, nullptr);
  select(cmbVolume, entries::kVolume, nullptr);
  select(cmbAudioEncoder, entries::kAudioEncoder, nullptr);
  // Zoom is stored by name rather than by entry, and it is selected whether or not the other lists
  // apply.
  cmbZoom->SelectEntry(ZoomEntry(app::ReadProfileSetting(ini, m_code, kShownZoom)));
}

void TfrmSettings::SelectChoices(const app::TProfileChoices& choices) {
  // Sets every list, including lists that do not apply; Zoom here is an entry index, in the same
  // form Choices() returns it.
  cmbVideoSize->SelectEntry(choices.VideoSize.Entry);
  cmbVideoBitRate->SelectEntry(choices.VideoBitRate.Entry);
  cmbFrameRate->SelectEntry(choices.FrameRate.Entry);
  cmbVideoEncoder->SelectEntry(choices.VideoEncoder.Entry);
  cmbSamplerate->SelectEntry(choices.SampleRate.Entry);
  cmbAudioBitRate->SelectEntry(choices.AudioBitRate.Entry);
  cmbChannel->SelectEntry(choices.Channel.Entry);
  cmbVolume->SelectEntry(choices.Volume.Entry);
  cmbAudioEncoder->SelectEntry(choices.AudioEncoder.Entry);
  cmbZoom->SelectEntry(choices.Zoom);
}

app::TProfileChoices TfrmSettings::Choices() const {
  app::TProfileChoices choices;
  // Each list's Choice() is taken as it is; for the typed lists, this is what StoreProfileChoices
  // later writes.
  choices.VideoSize = cmbVideoSize->Choice();
  choices.VideoBitRate = cmbVideoBitRate->Choice();
  choices.FrameRate = cmbFrameRate->Choice();
  choices.VideoEncoder = cmbVideoEncoder->Choice();
  choices.SampleRate = cmbSamplerate->Choice();
  choices.AudioBitRate = cmbAudioBitRate->Choice();
  choices.Channel = cmbChannel->Choice();
  choices.Volume = cmbVolume->Choice();
  choices.AudioEncoder = cmbAudioEncoder->Choice();
  // currentIndex() is -1 when no zoom entry is selected.
  choices.Zoom = cmbZoom->currentIndex();
  return choices;
}

// A disabled list shows its text grey (the palette's disabled colours).
void TfrmSettings::EnableGroups() {
  // The video group follows its encoder list alone: with encoder entries, all five video lists are
  // enabled; without them, all five are disabled.
  const bool video = cmbVideoEncoder->HasItems();
  for (TChoiceCombo* combo : {cmbVideoSize, cmbVideoBitRate, cmbFrameRate, cmbVideoEncoder, cmbZoom})
    combo->EnableWithGroup(video);
  const bool audio = cmbAudioEncoder->HasItems();
  for (TChoiceCombo* combo : {cmbSamplerate, cmbChannel, cmbVolume, cmbAudioEncoder})
    combo->EnableWithGroup(audio);
  // The audio bit rate also needs entries of its own, since an empty audio bit rate list means
  // that parameter does not apply.
  cmbAudioBitRate->EnableWithGroup(audio && cmbAudioBitRate->HasItems());
}

// Only the selections change; the factory choices are stored only if Ok follows.
void TfrmSettings::btnDefaultClick() { SelectChoices(app::FactoryChoices(m_global.ProfileIniPath(), m_code)); }

void TfrmSettings::btnOkClick() {
  const std::string& ini = m_global.SettingsIniPath();
  // The choices go to the profile's section first; then the profile box state, the name and the
  // code are written, so the profile becomes the current one before the dialog is accepted.
  app::StoreProfileChoices(ini, m_global.ProfileIniPath(), m_code, m_name, Choices());
  m_profileBox->SaveState();
  app::WriteSetting(ini, settings::kFormatName, m_name);
  app::WriteSetting(ini, settings::kFormatCode, m_code);
  accept();
}

TChoiceCombo* TfrmSettings::TypedCombo(QObject* watched, TTypedField& field) const {
  // The same four lists the constructor filters; `field` is written only on a match.
  const std::pair<TChoiceCombo*, TTypedField> typed[] = {
      {cmbVideoSize, TTypedField::FrameSize},
      {cmbVideoBitRate, TTypedField::VideoBitRate},
      {cmbSamplerate, TTypedField::SampleRate},
      {cmbAudioBitRate, TTypedField::AudioBitRate},
  };
  for (const auto& [combo, kind] : typed)
    if (watched == combo) {
      field = kind;
      return combo;
    }
  return nullptr;
}

bool TfrmSettings::eventFilter(QObject* watched, QEvent* event) {
  TTypedField field{};
  TChoiceCombo* combo = TypedCombo(watched, field);
  // Events of any other watched object go to the base class untouched.
  if (!combo) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    // Characters are checked in order against the text as it was before the key. The first refused
    // character swallows the whole key event, so a text of several characters goes in fully or not
    // at all.
    for (const QChar key : TypedCharacters(*static_cast<QKeyEvent*>(event)))
      if (!ComboKeyPress(field, combo, key)) return true;
  } else if (event->type() == QEvent::FocusOut) {
    // Leaving means the person moved the focus to another control of the
    // dialog: not to the list's own drop-down, a message box or another
    // window, and not away from a list disabled by a new profile. The check
    // may show a modal box, so it runs once the focus change is complete.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      QMetaObject::invokeMethod(
          this,
          [this, field, combo] {
            if (isVisible() && combo->isEnabled()) ComboExit(field, combo);
          },
          Qt::QueuedConnection);
  }
  // Accepted keys and focus events still reach the list itself.
  return QDialog::eventFilter(watched, event);
}

bool TfrmSettings::ComboKeyPress(TTypedField field, TChoiceCombo* combo, QChar key) {
  // TypedKey judges the character against the list's current text.
  switch (TypedKey(field, combo->currentText(), key)) {
    case TKeyVerdict::Accept:
      // Accepted keys go on without a sound.
      return true;
    case TKeyVerdict::RefuseWithMessage:
      Questions().Tell(TMessageIcon::Warning, app::kWarningCaption, kNumbersOnlyMessage);
      break;
    case TKeyVerdict::Refuse:
      break;
  }
  // Both refusals beep; only RefuseWithMessage also shows kNumbersOnlyMessage first.
  QApplication::beep();
  return false;
}

void TfrmSettings::ComboExit(TTypedField field, TChoiceCombo* combo) {
  // CheckLeaving sees the text as typed, converted to std::string.
  const TLeaveVerdict verdict = CheckLeaving(field, combo->currentText().toStdString());
  switch (verdict.action) {
    case TLeaveVerdict::Keep:
      return;
    case TLeaveVerdict::Reset:
      Questions().Tell(TMessageIcon::Warning, app::kWarningCaption, verdict.message);
      // Reset selects entry 1, the second entry, only when the list has at least two entries; with
      // fewer, the text stays as it is after the warning.
      if (combo->count() > 1) combo->SelectEntry(1);
      return;
    case TLeaveVerdict::Correct:
      Questions().Tell(TMessageIcon::Warning, kCorrectionCaption, verdict.message);
      // Correct replaces the edit text with the corrected value without selecting an entry.
      combo->setEditText(QString::fromStdString(verdict.corrected));
      return;
  }
}

}  // namespace reelsmith::ui
