/*
 * Edits the snapshot, priority and thread settings kept in the settings file that the global
 * object names. Each showEvent reads every value into the controls. An unwritable snapshot folder
 * is replaced with the user fallback folder, which is stored at once. "Ok" writes all controls
 * back and accepts, "Cancel" rejects without writing, "Default" changes only the controls, and
 * "Brows" stores a chosen folder immediately. Click handlers keep one box of each size pair and
 * each format pair checked, and the quality spin box and slider mirror each other.
 */
#include "ui/WinPreference.h"
#include "ui/NamedControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <thread>

#include "app/GlobalUnit.h"
#include "app/Settings.h"
#include "app/UserPrompt.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "ui/ChosenFolder.h"
#include "ui/Questions.h"

namespace reelsmith::ui {
namespace {

namespace settings = app::settings;

// The range of both quality controls; a stored value outside it is pulled to the nearest end when
// shown.
constexpr int kLowestQuality = 1;
constexpr int kHighestQuality = 100;
// The slider's tick spacing and its PageUp/PageDown step.
constexpr int kQualityTickStep = 10;
// What "Default" puts in the quality controls; the file keeps its old value until "Ok".
constexpr int kDefaultButtonQuality = 20;
// Stored as the "threads" value and carried as the data of the "Automatic" entry.
constexpr int kAutomaticThreads = 0;  // the libraries choose: one per core

// Entries "Automatic" and 1 up to this count.
int CoreCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

// A chosen folder shorter than this is a file-system root or a folder right
// under it with a one- or two-letter name; such places never take snapshots.
// "Open" does nothing while the folder box holds no real path.
constexpr qsizetype kShortestOpenablePath = 3;

constexpr char kQualityHint[] =
    "Use Compression Quality to set the compression quality of the JPG snapshots. The higher the value, the "
    "clearer the picture and the larger the file; the lower the value, the smaller the resulting file size, but "
    "at the expense of picture quality.";

// A spin box that the arrows, the arrow keys and the wheel change, but
// typing does not.
class TStepOnlySpinBox final : public QSpinBox {
 public:
  // Only the line edit is read-only, so the value can change only by steps and always stays within
  // the spin box's range.
  explicit TStepOnlySpinBox(QWidget* parent) : QSpinBox(parent) { lineEdit()->setReadOnly(true); }
};

// The label's accessible name is its caption as shown, colon included.
QLabel* CaptionLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAccessibleName(text);
  return label;
}

}  // namespace

// Every widget is created with the dialog as parent, so Qt deletes them with it. They all exist
// before the body lays them out and connects them.
TfrmPreference::TfrmPreference(const app::TGlobalObject& global, QWidget* parent)
    : QDialog(parent),
      m_global(global),
      edtSnapDirectory(new QLineEdit(this)),
      btnBrows(NamedButton(this, "btnBrows", "&Brows")),
      btnOpen(NamedButton(this, "btnOpen", "&Open")),
      ckSmallSize(NamedCheckBox(this, "ckSmallSize", "Small Size")),
      ckFullSize(NamedCheckBox(this, "ckFullSize", "Full Size")),
      ckBmp(NamedCheckBox(this, "ckBmp", "BMP")),
      ckJpg(NamedCheckBox(this, "ckJpg", "JPG")),
      spedCmp(new TStepOnlySpinBox(this)),
      trcCmp(new QSlider(Qt::Horizontal, this)),
      rdGrpPriority(new QButtonGroup(this)),
      cbThreads(new QComboBox(this)),
      btnDefault(NamedButton(this, "btnDefault", "&Default")),
      btnOk(NamedButton(this, "btnOk", "&Ok")),
      btnCancel(NamedButton(this, "btnCancel", "&Cancel")) {
  setWindowTitle("Preference");
  setAccessibleName("Preference");
  resize(480, 390);

  QLabel* folderLabel = CaptionLabel("Snapshot folder:", this);
  folderLabel->setBuddy(edtSnapDirectory);
  edtSnapDirectory->setObjectName("edtSnapDirectory");
  // The folder can change only through "Brows", "Default" or loading, so the box always holds a
  // stored or chosen path, or the default.
  edtSnapDirectory->setReadOnly(true);
  edtSnapDirectory->setAccessibleName("Snapshot folder");

  QLabel* sizeLabel = CaptionLabel("Snapshot size:", this);
  QLabel* formatLabel = CaptionLabel("Snapshot format:", this);

  QLabel* qualityLabel = CaptionLabel("Jpg Compression Quality:", this);
  qualityLabel->setBuddy(spedCmp);
  QLabel* qualityNote = CaptionLabel("(The higher the value, the better the image quality.)", this);
  spedCmp->setObjectName("spedCmp");
  // Both controls share 1..100, so mirroring one into the other never clamps either.
  spedCmp->setRange(kLowestQuality, kHighestQuality);
  spedCmp->setToolTip(kQualityHint);
  spedCmp->setAccessibleName("Jpg Compression Quality");
  spedCmp->setAccessibleDescription(kQualityHint);
  trcCmp->setObjectName("trcCmp");
  trcCmp->setRange(kLowestQuality, kHighestQuality);
  trcCmp->setTickInterval(kQualityTickStep);
  trcCmp->setTickPosition(QSlider::TicksBelow);
  trcCmp->setPageStep(kQualityTickStep);
  trcCmp->setAccessibleName("Jpg Compression Quality");

  rdGrpPriority->setObjectName("rdGrpPriority");
  auto* priorityBox = new QGroupBox("Work priority", this);
  priorityBox->setAccessibleName("Work priority");
  auto* priorityLayout = new QHBoxLayout(priorityBox);
  const char* const priorityCaptions[] = {"Idle", "Normal", "Lower", "Lowest"};
  // Each button's id is its index in priorityCaptions, which is the value written as "priority" on
  // "Ok".
  for (int id = 0; id < 4; ++id) {
    auto* radio = new QRadioButton(priorityCaptions[id], priorityBox);
    radio->setAccessibleName(priorityCaptions[id]);
    rdGrpPriority->addButton(radio, id);
    priorityLayout->addWidget(radio, 1);
  }

  QLabel* threadsLabel = CaptionLabel("Threads:", this);
  threadsLabel->setBuddy(cbThreads);
  cbThreads->setObjectName("cbThreads");
  cbThreads->setAccessibleName("Threads");
  // The lookups use item data, not positions, so SetThreads and "Ok" work by count whatever the
  // order of entries.
  cbThreads->addItem("Automatic", kAutomaticThreads);
  for (int count = 1; count <= CoreCount(); ++count) cbThreads->addItem(QString::number(count), count);

  // Layout: captions in the first column, their controls beside them.
  auto* form = new QGridLayout;
  // Only the control column grows when the dialog widens; the captions keep their width.
  form->setColumnStretch(1, 1);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(edtSnapDirectory, 1);
  folderRow->addWidget(btnBrows);
  folderRow->addWidget(btnOpen);
  form->addWidget(folderLabel, 0, 0);
  form->addLayout(folderRow, 0, 1);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(ckSmallSize, 1);
  sizeRow->addWidget(ckFullSize, 1);
  form->addWidget(sizeLabel, 1, 0);
  form->addLayout(sizeRow, 1, 1);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(ckBmp, 1);
  formatRow->addWidget(ckJpg, 1);
  form->addWidget(formatLabel, 2, 0);
  form->addLayout(formatRow, 2, 1);

  auto* qualityRow = new QHBoxLayout;
  qualityRow->addWidget(qualityLabel);
  qualityRow->addWidget(spedCmp);
  qualityRow->addWidget(trcCmp, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDefault);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addSpacing(6);
  layout->addLayout(qualityRow);
  layout->addWidget(qualityNote);
  layout->addSpacing(6);
  layout->addWidget(priorityBox);
  auto* threadsRow = new QHBoxLayout;
  threadsRow->addWidget(threadsLabel);
  threadsRow->addWidget(cbThreads);
  threadsRow->addStretch(1);
  layout->addLayout(threadsRow);
  layout->addStretch(1);
  layout->addLayout(buttons);

  // Only a person's click is held back by the pair rule: loading the
  // settings may show any pair as stored.
  connect(ckSmallSize, &QCheckBox::clicked, this, [this] { KeepOneOfPair(ckSmallSize, ckFullSize); });
  // clicked fires only for a person's action, after the box has changed, so KeepOneOfPair sees the
  // new state.
  connect(ckFullSize, &QCheckBox::clicked, this, [this] { KeepOneOfPair(ckFullSize, ckSmallSize); });
  connect(ckBmp, &QCheckBox::clicked, this, [this] { KeepOneOfPair(ckBmp, ckJpg); });
  connect(ckJpg, &QCheckBox::clicked, this, [this] { KeepOneOfPair(ckJpg, ckBmp); });
  // The quality matters for JPG snapshots only.
  connect(ckJpg, &QCheckBox::toggled, this, [this](bool jpg) {
    spedCmp->setEnabled(jpg);
    trcCmp->setEnabled(jpg);
  });
  // These two connections do not loop: setValue emits valueChanged only when the value differs, so
  // the second call stops the echo.
  connect(spedCmp, &QSpinBox::valueChanged, trcCmp, &QSlider::setValue);
  connect(trcCmp, &QSlider::valueChanged, spedCmp, &QSpinBox::setValue);

  // Enter in the dialog presses "Ok" and writes the settings.
  btnOk->setDefault(true);
  connect(btnBrows, &QPushButton::clicked, this, &TfrmPreference::btnBrowsClick);
  connect(btnOpen, &QPushButton::clicked, this, &TfrmPreference::btnOpenClick);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmPreference::btnDefaultClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmPreference::btnOkClick);
  // No settings are written; the controls keep their edits, but the next showEvent reloads
  // everything from the file.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPreference::showEvent(QShowEvent* event) {
  const std::string& ini = m_global.SettingsIniPath();
  std::string folder = app::ReadSetting(ini, settings::kSnapOutputDir);
  // The fallback is written even if the dialog is then cancelled, so the file never keeps a folder
  // that cannot be written.
  if (!app::TGlobalObject::IsDirectoryWritable(folder)) {
    folder = platform::UserFallbackOutputFolder();
    app::WriteSetting(ini, settings::kSnapOutputDir, folder);
  }
  ShowFolder(QString::fromStdString(folder));

  // Only a stored 1 checks a box; 0 or any other value leaves it clear, and the pair rule does not
  // act here.
  ckFullSize->setChecked(app::ReadSetting(ini, settings::kSnapFullSize) == 1);
  ckSmallSize->setChecked(app::ReadSetting(ini, settings::kSnapSmallSize) == 1);
  ckBmp->setChecked(app::ReadSetting(ini, settings::kSnapBmp) == 1);
  ckJpg->setChecked(app::ReadSetting(ini, settings::kSnapJpg) == 1);
  // Set explicitly because toggled does not fire when ckJpg already had the loaded state.
  spedCmp->setEnabled(ckJpg->isChecked());
  trcCmp->setEnabled(ckJpg->isChecked());
  // Values outside 1..100 show as the nearest end of the range.
  spedCmp->setValue(app::ReadSetting(ini, settings::kJpegQuality));
  SetPriority(app::ReadSetting(ini, settings::kPriority));
  SetThreads(app::ReadSetting(ini, settings::kThreads));
  // The base event runs last, so the window appears with the stored values already in place.
  QDialog::showEvent(event);
}

// A long path does not fit the box: the hint shows all of it.
void TfrmPreference::ShowFolder(const QString& folder) {
  edtSnapDirectory->setText(folder);
  edtSnapDirectory->setToolTip(folder);
}

void TfrmPreference::KeepOneOfPair(QCheckBox* cleared, const QCheckBox* other) {
  // For example, unticking "JPG" while "BMP" is clear ticks "JPG" again, while unticking it with
  // "BMP" ticked is allowed.
  if (!cleared->isChecked() && !other->isChecked()) cleared->setChecked(true);
}

// A stored value that names no entry selects the default one.
void TfrmPreference::SetPriority(int priority) {
  // button() returns null for an id with no button, such as 7 or -1, and the fallback priority
  // then applies.
  QAbstractButton* entry = rdGrpPriority->button(priority);
  if (!entry) entry = rdGrpPriority->button(settings::kPriority.fallback);
  entry->setChecked(true);
}

// A count of 0 or less is "Automatic"; one above the core count (a file
// from a larger machine) is kept as its own entry, so that "Ok" keeps it.
void TfrmPreference::SetThreads(int threads) {
  // "Automatic" plus one entry per core. Anything beyond them is a stored count added by an
  // earlier show, and it is removed first so at most one such entry exists.
  const int entries = CoreCount() + 1;
  while (cbThreads->count() > entries) cbThreads->removeItem(cbThreads->count() - 1);
  if (threads <= 0) threads = kAutomaticThreads;
  // With 8 cores and a stored 12, the list is trimmed to 9 entries, "12" is appended and selected.
  // A stored -3 becomes 0 and selects "Automatic".
  if (cbThreads->findData(threads) < 0) cbThreads->addItem(QString::number(threads), threads);
  cbThreads->setCurrentIndex(cbThreads->findData(threads));
}

void TfrmPreference::btnBrowsClick() {
  // The current box text seeds the folder picker. An empty optional leaves both the box and the
  // file unchanged.
  const std::optional<QString> folder =
      AcceptChosenFolder(Questions().ChooseFolder(edtSnapDirectory->text()), edtSnapDirectory->text());
  if (!folder) return;
  // Stored before "Ok", so "Cancel" does not undo a folder chosen here.
  app::WriteSetting(m_global.SettingsIniPath(), settings::kSnapOutputDir, folder->toStdString());
  ShowFolder(*folder);
}

// Opens the stored folder, which "Brows" keeps equal to the box's text.
void TfrmPreference::btnOpenClick() {
  if (edtSnapDirectory->text().size() < kShortestOpenablePath) return;
  // The path comes from the file, not the box.
  platform::OpenWithDesktop(app::ReadSetting(m_global.SettingsIniPath(), settings::kSnapOutputDir));
}

// The controls only: the file changes when "Ok" is pressed.
void TfrmPreference::btnDefaultClick() {
  // The default output folder appears in the box only; "Ok" writes it.
  ShowFolder(QString::fromStdString(platform::DefaultOutputFolder()));
  ckBmp->setChecked(true);
  // Clearing JPG disables the quality controls through the toggled connection.
  ckJpg->setChecked(false);
  ckFullSize->setChecked(true);
  ckSmallSize->setChecked(false);
  SetPriority(settings::kPriority.fallback);
  SetThreads(kAutomaticThreads);
  // setValue on the spin box moves the slider too, through the mirror connection.
  spedCmp->setValue(kDefaultButtonQuality);
}

void TfrmPreference::btnOkClick() {
  const std::string& ini = m_global.SettingsIniPath();
  const QString folder = edtSnapDirectory->text();
  app::WriteSetting(ini, settings::kSnapOutputDir,
                    folder.isEmpty() ? platform::DefaultOutputFolder() : folder.toStdString());
  app::WriteSetting(ini, settings::kSnapBmp, ckBmp->isChecked() ? 1 : 0);
  app::WriteSetting(ini, settings::kSnapJpg, ckJpg->isChecked() ? 1 : 0);
  app::WriteSetting(ini, settings::kSnapFullSize, ckFullSize->isChecked() ? 1 : 0);
  app::WriteSetting(ini, settings::kSnapSmallSize, ckSmallSize->isChecked() ? 1 : 0);
  app::WriteSetting(ini, settings::kJpegQuality, spedCmp->value());
  // The id of the checked radio button is the stored priority value.
  app::WriteSetting(ini, settings::kPriority, rdGrpPriority->checkedId());
  // The entry's data, not its text, is stored, so "Automatic" is written as 0.
  app::WriteSetting(ini, settings::kThreads, cbThreads->currentData().toInt());
  // Accepted only after every value is written.
  accept();
}

}  // namespace reelsmith::ui
