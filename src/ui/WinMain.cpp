/*
 * Builds the main window and routes every user command to one handler per command. The constructor
 * creates the global object first, then the controls, the command connections and the conversion
 * run, whose host callbacks let it stop the preview, open the output folder, switch commands and
 * write to the log. Files reach the list through the file adder: Add, drops and AddFiles hand it
 * paths, and its RowAdded signal selects a row and informs the preview. The model's row signals
 * keep Remove, Clear and Start enabled only while rows exist. A confirmed close runs ShutDown, and
 * afterwards m_shutDown makes the add, start, settings and editing commands do nothing.
 */
#include "ui/WinMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/OutputNaming.h"
#include "app/ProfileFileInstaller.h"
#include "app/Settings.h"
#include "component/FFmpegLogger.h"
#include "edit/windows/WinCrop.h"
#include "edit/windows/WinTrim.h"
#include "edit/windows/WinWaterMark.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "ui/AddFilesFilter.h"
#include "ui/ConversionRun.h"
#include "ui/DrawnIcons.h"
#include "ui/FileAdder.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/PreviewPane.h"
#include "ui/Previewer.h"
#include "ui/ProfileBox.h"
#include "ui/Questions.h"
#include "ui/WebLinks.h"
#include "ui/ChosenFolder.h"
#include "ui/WinAbout.h"
#include "ui/WinFileInfo.h"
#include "ui/WinPreference.h"
#include "ui/WinSettings.h"

namespace reelsmith::ui {
namespace {

// Asked by closeEvent under the warning caption; No leaves the window open and everything running.
constexpr char kExitQuestion[] = "Do you really want to exit?";
// The log box's block limit: once it holds this many lines, the oldest are dropped as new ones
// arrive.
constexpr int kLogLines = 2000;
// A drive root ("C:\") or anything shorter is no output folder.
// "Open" needs more than a drive letter and its colon in the box.
constexpr int kShortestOpenable = 3;

// A toolbar button: a 24-pixel drawn glyph with the caption under it, and the caption reused as
// the accessible name.
QToolButton* ToolButton(QWidget* parent, const char* name, const char* caption, TGlyph glyph) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setAccessibleName(caption);
  button->setIcon(GlyphIcon(glyph));
  button->setIconSize(QSize(24, 24));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  return button;
}

// A title-strip button. With a menu, InstantPopup opens the menu on press instead of emitting
// clicked; without one (Preference, Website) it is a plain button wired in ConnectCommands.
QToolButton* MenuButton(QWidget* parent, const char* name, const char* caption, QMenu* menu) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setAccessibleName(caption);
  button->setAutoRaise(true);
  if (menu) {
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
  }
  return button;
}

// The accessible name drops '&' so that a mnemonic caption such as "&Open" is read as "Open".
QPushButton* PushButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAccessibleName(QString(caption).remove('&'));
  return button;
}

// The accessible name loses the colon, so "Output Format:" is read as "Output Format".
QLabel* Label(QWidget* parent, const char* caption) {
  auto* label = new QLabel(caption, parent);
  label->setAccessibleName(QString(caption).remove(':'));
  return label;
}

}  // namespace

// m_global is made in the initializer because CreateControls already reads its title and paths.
// CreateControls also makes m_files, which TConversionRun is given below.
TfrmMain::TfrmMain() : m_global(app::CreateGlobalObject()), m_opener(platform::OpenWithDesktop) {
  setObjectName("frmMain");
  CreateControls();
  ConnectCommands();
  m_converter.SetPreviewWindowFactory(PreviewerFactory());
  // The run reaches the window only through these callbacks; OpenOutputFolder takes the same path
  // as the Open button.
  m_run = std::make_unique<TConversionRun>(
      m_converter, *m_global, *m_files, this,
      TConversionRun::THost{.StopPreview = [this] { m_preview->Stop(); },
                            .OpenOutputFolder = [this] { btnOpenClick(); },
                            .EnableCommands = [this](bool enabled) { EnableCommands(enabled); },
                            .Log = [this](const QString& line) { AppendLog(line); }});

  using app::ProfileInstallResult;
  // Copies the shipped profile file into the data folder; of its outcomes, only the missing copy
  // and the failed write are logged.
  const ProfileInstallResult installed =
      app::InstallProfileFile(app::ShippedProfileFilePath(), m_global->ProfileIniPath());
  if (installed == ProfileInstallResult::NoShippedCopy)
    AppendLog("The program's profile file was not found; profiles use their defaults.");
  else if (installed == ProfileInstallResult::CopyFailed)
    AppendLog(QString::fromStdString("Cannot write " + m_global->ProfileIniPath() + "."));

  QApplication::setApplicationDisplayName(QString::fromStdString(m_global->ProductTitle()));
  setWindowTitle(QString::fromStdString(m_global->ProductTitle()));
  setAccessibleName(windowTitle());

  // Lines logged by other threads reach the log box through the main
  // thread; the handler goes with the window.
  component::FFLogger().SetTriggerEventInMainThread(true);
  // The message is appended as it stands; the other arguments are ignored. Because of the
  // main-thread setting above, the log widget is only touched on the main thread.
  component::FFLogger().SetOnLog(
      [this](const void*, std::uint32_t, component::TLogLevel, const std::string& message) {
        AppendLog(QString::fromStdString(message));
      });
  // The player's libraries are loaded only when they are not loaded yet. A failure is logged, and
  // the window is still built.
  if (!m_player.AVLibLoaded() && !m_player.LoadAVLib(platform::MediaLibraryFolder()))
    AppendLog(QString::fromStdString(m_player.LastErrMsg()));

  // The editing windows that are kept; the crop window is made for each use.
  m_trim = new edit::windows::TfrmTrim(*m_global, this);

  // Centres the window on the primary screen's available area. For a 1920x1040 area at the origin,
  // 959 minus 456 and 519 minus 282 place it at (503, 237). Without a primary screen it stays
  // where the system puts it.
  resize(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// Stopping waits while serving the event loop, so it is done here, while
// the window is still whole, and not by the members' destructors.
TfrmMain::~TfrmMain() {
  // The adder is cancelled first so no rows arrive during teardown. The run is released before the
  // converter stops, as in ShutDown.
  m_adder->Cancel();
  m_run.reset();
  m_converter.Stop(true);
  m_player.Stop(true);
  // The handler captures this, so it must not outlive the window.
  component::FFLogger().SetOnLog(nullptr);
}

// The model exists before the view and the preview that use it. The adder is made last.
// UpdateCommands then starts the empty list with Remove, Clear and Start off.
void TfrmMain::CreateControls() {
  m_menus = CreateMainMenus(this);

  m_files = new TFileListModel(this);
  lvFIles = new TFileListView(this);
  lvFIles->setObjectName("lvFIles");
  lvFIles->setAccessibleName("Files");
  lvFIles->setModel(m_files);
  lvFIles->setContextMenuPolicy(Qt::CustomContextMenu);
  // SettingsIniPath checks m_global because it is null after ShutDown; the pane then gets an empty
  // path.
  m_preview = new TPreviewPane(
      this, m_player,
      TPreviewPane::THost{.Files = m_files,
                          .List = lvFIles,
                          .SettingsIniPath = [this] { return m_global ? m_global->SettingsIniPath() : std::string(); },
                          .LibraryFolder = platform::MediaLibraryFolder(),
                          .RunAdd = [this] { btnAddClick(); },
                          .Log = [this](const QString& line) { AppendLog(line); },
                          .OpenFolder = [this](const std::string& folder) { return m_opener(folder); }});

  auto* body = new QHBoxLayout;
  body->setSpacing(8);
  body->addWidget(lvFIles, 1);
  body->addWidget(m_preview);

  // Hidden, so lines are collected (at most kLogLines) without taking space.
  mmoLog = new QPlainTextEdit(this);
  mmoLog->setObjectName("mmoLog");
  mmoLog->setAccessibleName("Log");
  mmoLog->setReadOnly(true);
  mmoLog->setMaximumBlockCount(kLogLines);
  mmoLog->hide();

  // From top to bottom: the title strip, the toolbar, the list and preview (which take the extra
  // height), the output area and the hidden log.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 8);
  layout->setSpacing(6);
  layout->addWidget(CreateTitleStrip());
  layout->addWidget(CreateToolbar());
  layout->addLayout(body, 1);
  layout->addWidget(CreateOutputArea());
  layout->addWidget(mmoLog);

  // The adder shares the converter, global object and model with the run.
  m_adder = new TFileAdder(m_converter, *m_global, *m_files, this);
  UpdateCommands();
}

QWidget* TfrmMain::CreateTitleStrip() {
  auto* strip = new QWidget(this);
  // Shows the product title with the version text as known now; the first show sets it again after
  // reading the file's version.
  lbl_appname = new QLabel(QString::fromStdString(m_global->ProductTitle() + m_global->VersionText()), strip);
  lbl_appname->setObjectName("lbl_appname");
  QFont titleFont = lbl_appname->font();
  titleFont.setBold(true);
  // A quarter larger than the default size, e.g. 9 pt becomes 11.25 pt.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
  lbl_appname->setFont(titleFont);
  lbl_appname->setAccessibleName(lbl_appname->text().trimmed());

  btnMenuFile = MenuButton(strip, "btnMenuFile", "File", m_menus.file);
  btnMenuEdit = MenuButton(strip, "btnMenuEdit", "Edit", m_menus.edit);
  btnPreference = MenuButton(strip, "btnPreference", "Preference", nullptr);
  btnMenuHelp = MenuButton(strip, "btnMenuHelp", "Help", m_menus.help);
  btnWebsite = MenuButton(strip, "btnWebsite", "Website", nullptr);

  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lbl_appname);
  layout->addStretch(1);
  for (QToolButton* button : {btnMenuFile, btnMenuEdit, btnPreference, btnMenuHelp, btnWebsite})
    layout->addWidget(button);
  return strip;
}

QWidget* TfrmMain::CreateToolbar() {
  auto* toolbar = new QWidget(this);
  btnAdd = ToolButton(toolbar, "btnAdd", "Add", TGlyph::Add);
  btnRemove = ToolButton(toolbar, "btnRemove", "Remove", TGlyph::Remove);
  btnClear = ToolButton(toolbar, "btnClear", "Clear", TGlyph::Clear);
  btnSettings = ToolButton(toolbar, "btnSettings", "Settings", TGlyph::Settings);
  btnEdit = ToolButton(toolbar, "btnEdit", "Edit", TGlyph::Edit);
  // The toolbar's Edit, the strip's Edit and the list's context menu all share one menu, so
  // ApplyEditMenuRule governs all three.
  btnEdit->setMenu(m_menus.edit);
  btnEdit->setPopupMode(QToolButton::InstantPopup);
  btnStart = ToolButton(toolbar, "btnStart", "Start", TGlyph::Start);
  // Hidden, but still wired to close.
  btnExit = ToolButton(toolbar, "btnExit", "Exit", TGlyph::Clear);
  btnExit->hide();

  auto* layout = new QHBoxLayout(toolbar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  for (QToolButton* button : {btnAdd, btnRemove, btnClear, btnSettings, btnEdit, btnStart, btnExit})
    layout->addWidget(button);
  layout->addStretch(1);
  // One badge button per share site, with the site's letter and colour. A click builds the site's
  // address from the website URL at click time.
  for (const TShareSite& site : ShareSites()) {
    auto* share = new QToolButton(toolbar);
    share->setObjectName(QString("btnShare") + site.hint);
    share->setToolTip(site.hint);
    share->setAccessibleName(site.hint);
    share->setIcon(BadgeIcon(QChar(site.letter), site.colour));
    share->setIconSize(QSize(20, 20));
    share->setAutoRaise(true);
    connect(share, &QToolButton::clicked, this, [this, &site] { OpenPage(ShareAddress(site, m_global->WebsiteUrl())); });
    layout->addWidget(share, 0, Qt::AlignBottom);
  }
  return toolbar;
}

QWidget* TfrmMain::CreateOutputArea() {
  auto* area = new QWidget(this);
  m_profileBox = new TProfileBox(this, area);
  btnOptions = PushButton(area, "btnOptions", "Settings");
  edDirectory = new QLineEdit(area);
  edDirectory->setObjectName("edDirectory");
  edDirectory->setAccessibleName("Output Directory");
  // Read-only; only Browse changes the folder, and it writes the setting too.
  edDirectory->setReadOnly(true);
  btnBrowse = PushButton(area, "btnBrows", "Browse");
  btnOpen = PushButton(area, "btnOpen", "Open");
  btnStartBelow = PushButton(area, "btnStartBelow", "Start");
  btnStartBelow->setIcon(GlyphIcon(TGlyph::Start));
  btnStartBelow->setIconSize(QSize(32, 32));
  QFont startFont = btnStartBelow->font();
  startFont.setBold(true);
  startFont.setPointSizeF(startFont.pointSizeF() * 1.3);
  btnStartBelow->setFont(startFont);
  btnStartBelow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  btnStartBelow->setMinimumWidth(btnStartBelow->sizeHint().width() + 24);

  auto* grid = new QGridLayout(area);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  grid->addWidget(Label(area, "Output Format:"), 0, 0);
  grid->addWidget(m_profileBox, 0, 1);
  // Row 0 holds the profile box with Settings across columns 2 and 3. Row 1 holds the folder,
  // Browse and Open. Start spans both rows in column 4, and column 1 takes the extra width.
  grid->addWidget(btnOptions, 0, 2, 1, 2);
  grid->addWidget(Label(area, "Output Directory:"), 1, 0);
  grid->addWidget(edDirectory, 1, 1);
  grid->addWidget(btnBrowse, 1, 2);
  grid->addWidget(btnOpen, 1, 3);
  grid->addWidget(btnStartBelow, 0, 4, 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(4, 0);
  return area;
}

// Menu items, toolbar buttons and keys for the same command all go to one handler, so its guards
// apply to every route.
void TfrmMain::ConnectCommands() {
  for (QAction* add : {m_menus.fileAdd, m_menus.editAdd}) connect(add, &QAction::triggered, this, &TfrmMain::btnAddClick);
  for (QAction* remove : {m_menus.fileRemove, m_menus.editRemove})
    connect(remove, &QAction::triggered, this, &TfrmMain::btnRemoveClick);
  for (QAction* clear : {m_menus.fileClear, m_menus.editClear})
    connect(clear, &QAction::triggered, this, &TfrmMain::btnClearClick);
  connect(m_menus.fileSettings, &QAction::triggered, this, &TfrmMain::btnSettingsClick);
  for (QAction* start : {m_menus.fileStart, m_menus.editStart})
    connect(start, &QAction::triggered, this, &TfrmMain::btnStartClick);
  // Every exit route calls close, so closeEvent's question always comes first.
  connect(m_menus.fileExit, &QAction::triggered, this, &QWidget::close);
  connect(m_menus.editInformation, &QAction::triggered, this, &TfrmMain::ShowFileInfo);
  connect(m_menus.editCrop, &QAction::triggered, this, &TfrmMain::ShowCrop);
  connect(m_menus.editTrim, &QAction::triggered, this, &TfrmMain::ShowTrim);
  connect(m_menus.editWaterMark, &QAction::triggered, this, &TfrmMain::ShowWaterMark);
  connect(m_menus.helpHelp, &QAction::triggered, this, [this] { OpenPage(m_global->HelpUrl()); });
  connect(m_menus.helpSupport, &QAction::triggered, this, [this] { OpenPage(SupportUrl(m_global->WebsiteUrl())); });
  connect(m_menus.helpAbout, &QAction::triggered, this, &TfrmMain::ShowAbout);
  // The Edit menu's items are decided each time it opens: they need rows and a selected row.
  connect(m_menus.edit, &QMenu::aboutToShow, this,
          [this] { ApplyEditMenuRule(m_menus, m_files->rowCount() > 0 && lvFIles->SelectedRow() >= 0); });

  connect(btnAdd, &QToolButton::clicked, this, &TfrmMain::btnAddClick);
  connect(btnRemove, &QToolButton::clicked, this, &TfrmMain::btnRemoveClick);
  connect(btnClear, &QToolButton::clicked, this, &TfrmMain::btnClearClick);
  connect(btnSettings, &QToolButton::clicked, this, &TfrmMain::btnSettingsClick);
  connect(btnStart, &QToolButton::clicked, this, &TfrmMain::btnStartClick);
  connect(btnStartBelow, &QPushButton::clicked, this, &TfrmMain::btnStartClick);
  connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
  connect(btnPreference, &QToolButton::clicked, this, &TfrmMain::ShowPreferences);
  connect(btnWebsite, &QToolButton::clicked, this, [this] { OpenPage(m_global->WebsiteUrl()); });
  connect(btnOptions, &QPushButton::clicked, this, &TfrmMain::btnOptionsClick);
  connect(btnBrowse, &QPushButton::clicked, this, &TfrmMain::btnBrowsClick);
  connect(btnOpen, &QPushButton::clicked, this, &TfrmMain::btnOpenClick);

  connect(lvFIles, &TFileListView::FilesDropped, this, &TfrmMain::AddDroppedFiles);
  // The point arrives in viewport coordinates and is mapped to the screen for popup.
  connect(lvFIles, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { m_menus.edit->popup(lvFIles->viewport()->mapToGlobal(at)); });
  // Insertions, removals and resets all re-run the rows rule for Remove, Clear and Start.
  connect(m_files, &QAbstractItemModel::rowsInserted, this, &TfrmMain::UpdateCommands);
  connect(m_files, &QAbstractItemModel::rowsRemoved, this, &TfrmMain::UpdateCommands);
  connect(m_files, &QAbstractItemModel::modelReset, this, &TfrmMain::UpdateCommands);
  connect(m_adder, &TFileAdder::RowAdded, this, &TfrmMain::RowAdded);

  auto* addKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
  connect(addKey, &QShortcut::activated, this, &TfrmMain::btnAddClick);
  // Limited to the list and its children, so Delete in another control removes no file.
  auto* removeKey = new QShortcut(QKeySequence(Qt::Key_Delete), lvFIles);
  removeKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(removeKey, &QShortcut::activated, this, &TfrmMain::btnRemoveClick);
  auto* exitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  connect(exitKey, &QShortcut::activated, this, &QWidget::close);

  // The preview's keys. Enter belongs to the list (it plays the selected
  // row); Space stays the list's check box key.
  for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* playKey = new QShortcut(QKeySequence(enter), lvFIles);
    playKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(playKey, &QShortcut::activated, m_preview, &TPreviewPane::Play);
  }
  // These keys work anywhere in the window, unlike Enter, which works only in the list.
  const auto previewKey = [this](Qt::Key key, auto command) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, m_preview, command);
  };
  previewKey(Qt::Key_K, [this] { m_preview->PauseOrPlay(); });
  previewKey(Qt::Key_M, [this] { m_preview->ToggleMute(); });
  previewKey(Qt::Key_Left, [this] { m_preview->SeekBy(-TPreviewPane::kKeySeekStep); });
  previewKey(Qt::Key_Right, [this] { m_preview->SeekBy(TPreviewPane::kKeySeekStep); });
}

// Runs once: m_shown skips later shows, and a null m_global skips a window already shut down.
void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_shown || !m_global) return;
  m_shown = true;
  // The output folder comes from the settings check made on show, not from the constructor.
  edDirectory->setText(QString::fromStdString(app::CheckOutputFoldersOnShow(m_global->SettingsIniPath())));
  m_global->SetVersionText(app::TGlobalObject::GetFileVersionText());
  lbl_appname->setText(QString::fromStdString(m_global->ProductTitle() + m_global->VersionText()));
  lbl_appname->setAccessibleName(lbl_appname->text().trimmed());
  // Fills the profile box from the settings file, then the preview reads its stored volume and
  // mute.
  m_profileBox->Fill(m_global->SettingsIniPath());
  m_preview->ReadVolumeAndMute();
}

// Once shut down, any further close is accepted without asking.
void TfrmMain::closeEvent(QCloseEvent* event) {
  if (m_shutDown) {
    event->accept();
    return;
  }
  if (!Questions().AskYesNo(app::kWarningCaption, kExitQuestion)) {
    event->ignore();
    return;
  }
  ShutDown();
  event->accept();
}

// Adder and profile box first, while the global object still exists. Then the run, the converter,
// the player and the logger handler. The global object is freed last.
void TfrmMain::ShutDown() {
  m_adder->Cancel();
  m_profileBox->HideList();
  m_profileBox->SaveState();
  m_run.reset();  // disconnects the conversion events and stops the run
  m_converter.Stop(true);
  m_player.Stop(true);
  component::FFLogger().SetOnLog(nullptr);
  m_shutDown = true;
  // From here on, GlobalObject() returns null.
  m_global.reset();
}

bool TfrmMain::LoadConverterLibraries() { return m_converter.LoadAVLib(platform::MediaLibraryFolder()); }

void TfrmMain::btnAddClick() {
  // The converter's libraries must load before the file dialog opens; if they fail, no dialog
  // appears.
  if (m_shutDown || !LoadConverterLibraries()) return;
  const QStringList chosen = Questions().ChooseFilesToOpen("Open", AddFilesNameFilters());
  // Returns at once; rows arrive later through RowAdded.
  m_adder->Add(chosen);
}

void TfrmMain::AddFiles(const QStringList& paths) {
  if (m_shutDown || !LoadConverterLibraries()) return;
  m_adder->Add(paths);
}

// Folders are replaced by the files inside them, then the path is the same as AddFiles.
void TfrmMain::AddDroppedFiles(const QStringList& paths) { AddFiles(TFileAdder::ExpandFolders(paths)); }

// Each added row selects the first row (the row number is ignored) and lets the preview react.
void TfrmMain::RowAdded(int) {
  lvFIles->SelectRow(0);
  lvFIles->viewport()->update();
  m_preview->RowsAdded();
}

// The preview stops first, since it may be playing the row being removed. The selection moves to
// the same index or the new last row: removing index 4 of 5 rows selects min(4, 3) = 3.
void TfrmMain::btnRemoveClick() {
  const int selected = lvFIles->SelectedRow();
  if (selected < 0) return;
  m_preview->Stop();
  m_files->RemoveRow(selected);
  if (m_files->rowCount() > 0) lvFIles->SelectRow(std::min(selected, m_files->rowCount() - 1));
  lvFIles->viewport()->update();
}

// Clears the converter's tasks as well as the model's rows; an empty list does nothing.
void TfrmMain::btnClearClick() {
  if (m_files->rowCount() == 0) return;
  m_preview->Stop();
  m_converter.ClearTasks();
  m_files->Clear();
}

void TfrmMain::UpdateCommands() {
  const bool rows = m_files->rowCount() > 0;
  for (QWidget* button : std::initializer_list<QWidget*>{btnRemove, btnClear, btnStart, btnStartBelow})
    button->setEnabled(rows);
  for (QAction* action : {m_menus.fileRemove, m_menus.fileClear, m_menus.fileStart}) action->setEnabled(rows);
}

// The dialog is made once and kept. The profile box is refilled only after Ok.
void TfrmMain::btnSettingsClick() {
  if (m_shutDown) return;
  if (!m_settings) m_settings = new TfrmSettings(*m_global, this);
  if (m_settings->exec() == QDialog::Accepted) m_profileBox->Fill(m_global->SettingsIniPath());
}

void TfrmMain::btnOptionsClick() {
  m_profileBox->SaveState();
  btnSettingsClick();
}

void TfrmMain::btnStartClick() {
  if (m_shutDown || !LoadConverterLibraries()) return;
  m_run->Start();
}

// Off turns Add off as well. On brings Add back and lets the rows rule decide the rest, so an
// empty list keeps Remove, Clear and Start off.
void TfrmMain::EnableCommands(bool enabled) {
  btnAdd->setEnabled(enabled);
  for (QAction* add : {m_menus.fileAdd, m_menus.editAdd}) add->setEnabled(enabled);
  if (enabled) {
    UpdateCommands();
    return;
  }
  for (QWidget* button : std::initializer_list<QWidget*>{btnRemove, btnClear, btnStart, btnStartBelow})
    button->setEnabled(false);
  for (QAction* action : {m_menus.fileRemove, m_menus.fileClear, m_menus.fileStart}) action->setEnabled(false);
}

void TfrmMain::btnBrowsClick() {
  // The folder dialog starts at the current folder; an empty result from AcceptChosenFolder leaves
  // the setting and box untouched.
  const std::optional<QString> folder = AcceptChosenFolder(Questions().ChooseFolder(edDirectory->text()), edDirectory->text());
  if (!folder) return;
  // Written to settings before the box changes, because Open reads the folder from the settings
  // file.
  app::WriteSetting(m_global->SettingsIniPath(), app::settings::kOutputDir, folder->toStdString());
  edDirectory->setText(*folder);
}

void TfrmMain::btnOpenClick() {
  const std::string folder = app::ReadSetting(m_global->SettingsIniPath(), app::settings::kOutputDir);
  // The box's length only decides whether to open; the folder opened is the stored setting. "C:"
  // (2 characters) opens nothing, "C:\Videos" does.
  if (edDirectory->text().size() >= kShortestOpenable) m_opener(folder);
}

void TfrmMain::ShowPreferences() {
  if (!m_preference) m_preference = new TfrmPreference(*m_global, this);
  m_preference->exec();
}

void TfrmMain::ShowFileInfo() {
  if (!m_fileInfo) m_fileInfo = new TfrmFileInfo(*m_global, this);
  // The selected row; the menu item is enabled only when there is one.
  const int row = lvFIles->SelectedRow();
  // With no selection the dialog gets an empty path.
  m_fileInfo->SetSourceFile(row >= 0 ? QString::fromStdString(m_files->Record(row).SourceFile) : QString());
  m_fileInfo->exec();
}

int TfrmMain::RowToEdit() {
  if (m_shutDown || m_files->rowCount() == 0) return -1;
  if (lvFIles->SelectedRow() < 0) lvFIles->SelectRow(0);
  m_preview->Stop();
  return lvFIles->SelectedRow();
}

void TfrmMain::ShowCrop() {
  const int row = RowToEdit();
  if (row < 0) return;
  {
    // Scoped so the crop dialog is destroyed before the volume and mute are read again.
    edit::windows::TfrmCrop crop(*m_global, m_files->Record(row), this);
    crop.exec();
  }
  m_preview->ReadVolumeAndMute();
}

void TfrmMain::ShowTrim() {
  const int row = RowToEdit();
  if (row < 0) return;
  // The kept dialog holds a pointer into the model only while it runs; clearing it afterwards
  // leaves no stale pointer.
  m_trim->SetRecord(&m_files->Record(row));
  const bool accepted = m_trim->exec() == QDialog::Accepted;
  m_trim->SetRecord(nullptr);
  if (!accepted) return;
  // The list's length changes only after Ok, and only when the dialog reports trimmed seconds.
  if (const std::optional<std::int64_t> seconds = m_trim->TrimmedSeconds()) m_files->SetTrimmedLength(row, *seconds);
}

void TfrmMain::ShowWaterMark() {
  const int row = RowToEdit();
  if (row < 0) return;
  // Its help address is the help URL followed by the watermark page.
  edit::windows::TfrmWaterMark dialog(this, m_files->Record(row),
                                      {.SettingsIniPath = m_global->SettingsIniPath(),
                                       .LibraryFolder = platform::MediaLibraryFolder(),
                                       .OpenPage = [this](const std::string& address) { OpenPage(address); },
                                       .HelpAddress = m_global->HelpUrl() + "watermark.html"});
  dialog.exec();
}

void TfrmMain::ShowAbout() {
  if (!m_about) m_about = new TfrmAbout(*m_global, this);
  m_about->exec();
}

void TfrmMain::OpenPage(const std::string& address) { m_opener(address); }

void TfrmMain::AppendLog(const QString& line) {
  QString text = line;
  while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
  mmoLog->appendPlainText(text);
}

}  // namespace reelsmith::ui
