// The main window on the offscreen platform, with a scratch home, clips
// made here and questions answered by the test.
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/FileAdding.h"
#include "app/GlobalUnit.h"
#include "app/IniFile.h"
#include "app/Settings.h"
#include "platform/Identity.h"
#include "platform/Paths.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"
#include "ui/AccessibleNames.h"
#include "ui/ExceptionHandler.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/ProfileBox.h"
#include "ui/ProfileItemModel.h"
#include "ui/ProfilePickList.h"
#include "ui/QtDispatcher.h"
#include "ui/ScriptedQuestions.h"
#include "ui/WinMain.h"
#include "ui/WinPreference.h"
#include "ui/WinSettings.h"

namespace reelsmith::test {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A row's cell text.
QString Cell(const ui::TFileListModel& files, int row, int column) {
  return files.index(row, column).data().toString();
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Whole seconds 1, 2 and 0.
    QVERIFY(MakeClip(m_clips.File("holiday.mp4"), {.seconds = 1.2, .width = 64, .height = 48}).empty());
    QVERIFY(MakeClip(m_clips.File("party.mkv"), {.container = "matroska", .seconds = 2.1, .width = 64, .height = 48})
                .empty());
    QVERIFY(MakeClip(m_clips.File("voice.wav"), {.seconds = 0.5, .videoCodec = "", .audioCodec = "pcm_s16le"}).empty());
    std::ofstream(m_clips.File("empty.mp4"));
    std::ofstream(m_clips.File("broken.mp4")) << "this is no media file at all";
    std::filesystem::create_directory(m_clips.File("folder.mp4"));
  }

  void init() {
    m_home = std::make_unique<ScopedHome>();
    m_questions = std::make_unique<ScriptedQuestions>();
    QApplication::setApplicationDisplayName(app::kStartupTitle);
    m_window = std::make_unique<ui::TfrmMain>();
    m_window->SetDesktopOpener([this](const std::string& target) {
      m_opened.push_back(target);
      return true;
    });
    m_opened.clear();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view = m_window->findChild<ui::TFileListView*>("lvFIles");
    QVERIFY(m_view);
    m_files = qobject_cast<ui::TFileListModel*>(m_view->model());
    QVERIFY(m_files);
  }

  void cleanup() {
    m_window.reset();
    m_questions.reset();
    m_home.reset();
  }

  // The display name is the product's once the window exists, although the
  // program starts under another; the title label adds the version text.
  void TitleIsTheProductsOnceTheWindowExists() {
    QCOMPARE(QApplication::applicationDisplayName(), QString("Reelsmith"));
    QCOMPARE(m_window->windowTitle(), QString("Reelsmith"));
    QCOMPARE(m_window->findChild<QLabel*>("lbl_appname")->text(),
             "Reelsmith" + Q(platform::GetFileVersionText()));
    QCOMPARE(m_window->size(), QSize(ui::TfrmMain::kWidth, ui::TfrmMain::kHeight));
  }

  // Every control, the progress dialog's included, can be named by a
  // screen reader.
  void EveryControlHasAnAccessibleName() {
    m_window->AddFiles({Q(m_clips.File("holiday.mp4"))});
    auto* progress = m_window->findChild<QProgressDialog*>();
    QVERIFY(progress);
    const QStringList unnamed = UnnamedControls(*m_window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    QTRY_COMPARE(m_files->rowCount(), 1);
  }

  // One selection with a repeated file, a folder, an empty, a broken and a
  // missing file: each readable file is added once, in the dialog's order,
  // checked, with its length and a destination name with one "_ipod." part.
  void AddingTakesEachReadableFileOnce() {
    const QString holiday = Q(m_clips.File("holiday.mp4"));
    const QString party = Q(m_clips.File("party.mkv"));
    const QString voice = Q(m_clips.File("voice.wav"));
    m_questions->filesToOpen = {holiday,
                                holiday,
                                Q(m_clips.File("folder.mp4")),
                                Q(m_clips.File("empty.mp4")),
                                Q(m_clips.File("broken.mp4")),
                                Q(m_clips.File("missing.mp4")),
                                party,
                                voice};
    QVERIFY(!Button("btnRemove")->isEnabled());
    QVERIFY(!Button("btnStart")->isEnabled());
    Button("btnAdd")->click();
    QTRY_COMPARE(m_files->rowCount(), 3);
    QVERIFY(m_questions->lastFilters.front().startsWith("All Supported Video Formats ("));
    QVERIFY(m_questions->told.empty());

    const QStringList captions{holiday, party, voice};
    const QStringList lengths{"1", "2", "0"};
    const QStringList destinations{"holiday_(new)_ipod.mp4", "party_(new)_ipod.mp4", "voice_(new)_ipod.mp4"};
    QCOMPARE(m_files->columnCount(), 5);
    for (int row = 0; row < 3; ++row) {
      QCOMPARE(Cell(*m_files, row, 0), captions[row]);
      QCOMPARE(Cell(*m_files, row, 1), lengths[row]);
      QCOMPARE(Cell(*m_files, row, 2), lengths[row]);
      QCOMPARE(Cell(*m_files, row, 3), destinations[row]);
      QCOMPARE(Cell(*m_files, row, 4), QString());
      QVERIFY(m_files->IsChecked(row));
    }
    // BatchIndex is the position in the dialog's list.
    QCOMPARE(m_files->Record(1).BatchIndex, 6);
    // The design's width, or the caption's when the font needs more.
    QCOMPARE(m_view->header()->sectionSize(2), std::max(90, m_view->header()->sectionSizeHint(2)));
    QVERIFY(!m_view->isHeaderHidden());
    QCOMPARE(m_view->SelectedRow(), 0);
    for (const char* name : {"btnRemove", "btnClear", "btnStart"}) QVERIFY(Button(name)->isEnabled());

    // The same file again in a later command is not added twice either.
    m_questions->filesToOpen = {party};
    Button("btnAdd")->click();
    QTest::qWait(0);
    QTRY_VERIFY(!m_window->findChild<QProgressDialog*>());
    QCOMPARE(m_files->rowCount(), 3);
  }

  // Rows take the design's colours (numbers in blue-green-red order): odd
  // rows light blue, even rows white, the selected row its own fill.
  void RowsShowTheDesignColours() {
    AddAndWait({Q(m_clips.File("holiday.mp4")), Q(m_clips.File("party.mkv")), Q(m_clips.File("voice.wav"))});
    m_view->clearFocus();
    const QImage picture = m_view->viewport()->grab().toImage();
    const int x = m_view->header()->sectionViewportPosition(1) + 5;
    const auto rowColour = [&](int row) {
      return QColor(picture.pixel(x, m_view->visualRect(m_files->index(row, 1)).center().y()));
    };
    QCOMPARE(rowColour(0), QColor(0xE5, 0xEC, 0xF8));  // 16313573, selected without focus
    QCOMPARE(rowColour(1), QColor(0xE2, 0xE6, 0xF6));  // 16180962
    QCOMPARE(rowColour(2), QColor(Qt::white));
  }

  // Removing the last row selects the new last row, removing one inside
  // selects the one that followed, and removing the only row takes the
  // columns away.
  void RemovingSelectsTheFollowingRowAndTheLastRowTakesTheColumns() {
    AddAndWait({Q(m_clips.File("holiday.mp4")), Q(m_clips.File("party.mkv")), Q(m_clips.File("voice.wav"))});
    m_view->SelectRow(2);
    Button("btnRemove")->click();
    QCOMPARE(m_files->rowCount(), 2);
    QCOMPARE(m_view->SelectedRow(), 1);
    m_view->SelectRow(0);
    Button("btnRemove")->click();
    QCOMPARE(Cell(*m_files, 0, 0), Q(m_clips.File("party.mkv")));
    QCOMPARE(m_view->SelectedRow(), 0);
    Button("btnRemove")->click();
    QCOMPARE(m_files->rowCount(), 0);
    QCOMPARE(m_files->columnCount(), 0);
    QVERIFY(m_view->isHeaderHidden());
    for (const char* name : {"btnRemove", "btnClear", "btnStart"}) QVERIFY(!Button(name)->isEnabled());
  }

  // On an empty list only "&Add" of the Edit menu is enabled; with a
  // selected row every item is.
  void EditMenuNeedsASelectedRow() {
    auto* edit = m_window->findChild<QMenu*>("pmEdit");
    const auto enabledItems = [&] {
      edit->popup(m_window->mapToGlobal(QPoint(10, 10)));
      QStringList enabled;
      for (QAction* action : edit->actions())
        if (!action->isSeparator() && action->isEnabled()) enabled << action->text();
      edit->close();
      return enabled;
    };
    QCOMPARE(enabledItems(), QStringList{"&Add"});
    AddAndWait({Q(m_clips.File("holiday.mp4"))});
    QCOMPARE(enabledItems(), (QStringList{"&Crop", "&Trim", "&Video Effect && Water Mark", "&Add", "&Remove",
                                          "&Clear", "&Start", "Video &Information"}));
  }

  // "Preference" and "Video &Information" open their dialogs, each made
  // once; the information is that of the selected row's file.
  void DialogsOpenFromTheWindow() {
    AddAndWait({Q(m_clips.File("holiday.mp4")), Q(m_clips.File("party.mkv"))});
    m_view->SelectRow(1);
    QStringList seen;
    const auto closeWhenShown = [&] {
      QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        seen << dialog->windowTitle();
        if (auto* name = dialog->findChild<QLabel*>("lblSourceName")) seen << name->text().trimmed();
        dialog->close();
      });
    };
    closeWhenShown();
    Button("btnPreference")->click();
    closeWhenShown();
    m_window->findChild<QMenu*>("pmEdit")->actions().last()->trigger();
    QCOMPARE(seen, (QStringList{"Preference", "File information", Q(m_clips.File("party.mkv"))}));
    closeWhenShown();
    Button("btnPreference")->click();
    QCOMPARE(m_window->findChildren<ui::TfrmPreference*>().size(), 1);
  }

  // No keeps the window; Yes saves the profile list's group states while
  // the global object still exists, then frees it and closes.
  void ExitQuestionDecidesTheClose() {
    const std::string settings = m_window->GlobalObject()->SettingsIniPath();
    auto* box = m_window->findChild<ui::TProfileBox*>();
    box->Model().Core().ToggleGroup(box->Model().Core().FindLine("General Video formates"));

    m_questions->answers = {false};
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->GlobalObject());
    QCOMPARE(m_questions->asked, std::vector<std::string>{"Warning|Do you really want to exit?"});
    QVERIFY2(app::ReadGroupCollapsed(settings, 4), "nothing is saved on No");

    m_questions->answers = {true};
    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->GlobalObject());
    QVERIFY(!app::ReadGroupCollapsed(settings, 4));
    QVERIFY(app::ReadGroupCollapsed(settings, 0));
    QVERIFY(app::IniHasSection(settings, "lstformat"));
  }

  void BrowseChecksTheChosenFolder_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");  // "" for none
    QTest::addColumn<QString>("stored");   // "" when the setting keeps its value
    const QString home = Q(platform::UserFallbackOutputFolder()).section('/', 0, -2);
    QTest::newRow("cancelled") << QString() << QString() << QString();
    QTest::newRow("root") << "/" << "Warning|The path / is not a valid directory." << QString();
    QTest::newRow("short") << "/ab" << "Warning|The path /ab is not a valid directory." << QString();
    QTest::newRow("not writable") << "@missing"
                                  << "Warning|You login as " + Q(platform::GetLoginName()).trimmed() +
                                         " .You don't have permission to write to directory:@missing"
                                  << "@fallback";
    QTest::newRow("writable") << "@writable" << QString() << "@writable";
  }

  // Browse: a drive root is refused, a folder that cannot be written is
  // replaced by the per-user fallback with the login-name message, a
  // writable one is stored and shown.
  void BrowseChecksTheChosenFolder() {
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    const auto resolve = [&](QString text) {
      text.replace("@missing", Q(m_home->dir().File("no/such/folder")));
      text.replace("@writable", Q(m_home->dir().path()));
      text.replace("@fallback", Q(platform::UserFallbackOutputFolder()));
      return text;
    };
    const std::string settings = m_window->GlobalObject()->SettingsIniPath();
    auto* directory = m_window->findChild<QLineEdit*>("edDirectory");
    const QString before = directory->text();
    QCOMPARE(before, Q(app::ReadSetting(settings, app::settings::kOutputDir)));

    m_questions->folder = resolve(chosen);
    m_window->findChild<QPushButton*>("btnBrows")->click();
    QCOMPARE(m_questions->lastFolderStart, before);
    if (message.isEmpty()) {
      QVERIFY(m_questions->told.empty());
    } else {
      QCOMPARE(m_questions->told.size(), std::size_t{1});
      QCOMPARE(Q(m_questions->told[0].message), resolve(message));
    }
    const QString expected = stored.isEmpty() ? before : resolve(stored);
    QCOMPARE(Q(app::ReadSetting(settings, app::settings::kOutputDir)), expected);
    QCOMPARE(directory->text(), expected);
  }

  // Files dropped from a file manager are added as "Add" adds them; a
  // dropped folder brings the files inside it, unreadable ones skipped.
  void DroppedFilesAndFoldersAreAdded() {
    TempDir dropped;
    std::filesystem::copy_file(m_clips.File("party.mkv"), dropped.File("b.mkv"));
    std::filesystem::copy_file(m_clips.File("holiday.mp4"), dropped.File("a.mp4"));
    std::ofstream(dropped.File("notes.txt")) << "not media";
    std::filesystem::create_directory(dropped.File("inner"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(m_clips.File("voice.wav"))), QUrl::fromLocalFile(Q(dropped.path()))});
    const QPoint at = m_view->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(m_files->rowCount(), 3);
    QTRY_VERIFY(!m_window->findChild<QProgressDialog*>());
    QCOMPARE(Cell(*m_files, 0, 0), Q(m_clips.File("voice.wav")));
    QCOMPARE(Cell(*m_files, 1, 0), Q(dropped.File("a.mp4")));
    QCOMPARE(Cell(*m_files, 2, 0), Q(dropped.File("b.mkv")));
  }

  // Ctrl+O adds, Space toggles the current row's check box, Delete removes
  // the selected row, Ctrl+Q asks the exit question.
  void KeyboardCommands() {
    m_questions->filesToOpen = {Q(m_clips.File("holiday.mp4")), Q(m_clips.File("party.mkv"))};
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(m_files->rowCount(), 2);

    m_view->setFocus();
    m_view->SelectRow(1);
    QTest::keyClick(m_view, Qt::Key_Space);
    QVERIFY(!m_files->IsChecked(1));
    QVERIFY(m_files->IsChecked(0));
    QTest::keyClick(m_view, Qt::Key_Space);
    QVERIFY(m_files->IsChecked(1));

    QTest::keyClick(m_view, Qt::Key_Delete);
    QCOMPARE(m_files->rowCount(), 1);
    QCOMPARE(Cell(*m_files, 0, 0), Q(m_clips.File("holiday.mp4")));

    m_questions->answers = {false};
    QTest::keyClick(m_window.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_questions->asked, std::vector<std::string>{"Warning|Do you really want to exit?"});
    QVERIFY(m_window->isVisible());
  }

  // Many files are read one per turn of the event loop: the loop keeps
  // running between them, and the progress dialog's Cancel drops the rest.
  void AddingManyFilesKeepsTheWindowServedAndCanBeCancelled() {
    TempDir many;
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
      const std::string path = many.File("clip" + std::to_string(i) + ".mp4");
      std::filesystem::copy_file(m_clips.File("holiday.mp4"), path);
      paths << Q(path);
    }
    int turns = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(0);
    std::vector<int> turnsAtRow;
    connect(m_files, &QAbstractItemModel::rowsInserted, [&] {
      turnsAtRow.push_back(turns);
      if (m_files->rowCount() == 5) {
        auto* progress = m_window->findChild<QProgressDialog*>();
        QVERIFY(progress);
        progress->findChild<QPushButton*>()->click();
      }
    });

    m_window->AddFiles(paths);
    QCOMPARE(m_files->rowCount(), 0);
    QTRY_VERIFY(!m_window->findChild<QProgressDialog*>());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCOMPARE(m_files->rowCount(), 5);
    for (size_t i = 1; i < turnsAtRow.size(); ++i) QVERIFY(turnsAtRow[i] > turnsAtRow[i - 1]);
  }

  // A settings file of garbage: the window opens with the defaults, and
  // adding still works.
  void GarbageSettingsOpenWithDefaults() {
    m_window.reset();
    const std::string data = m_home->DataDir();
    std::filesystem::create_directories(data);
    using namespace std::string_literals;
    std::ofstream(data + "/" + app::kSettingsFileName)
        << "[settings]\nOutPutDir=\x01\x02 ::garbage\nSnapOutPutDir=\nFormatCode=abc\nvolume=zzz\n"s
        << "[lstformat]\n0=maybe\n4=\n[formatInfo1]\nparaZoom=\xff\xfe\n\x00\x07 junk line without equals\n[[[\n"s;
    m_window = std::make_unique<ui::TfrmMain>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view = m_window->findChild<ui::TFileListView*>("lvFIles");
    m_files = qobject_cast<ui::TFileListModel*>(m_view->model());

    QCOMPARE(m_window->findChild<QLineEdit*>("edDirectory")->text(), Q(platform::UserFallbackOutputFolder()));
    auto* box = m_window->findChild<ui::TProfileBox*>();
    QCOMPARE(box->Model().rowCount(), 6);  // every group collapsed
    QCOMPARE(box->Edit()->text(), QString(app::settings::kFormatName.fallback));

    m_window->AddFiles({Q(m_clips.File("holiday.mp4"))});
    QTRY_COMPARE(m_files->rowCount(), 1);
    QCOMPARE(Cell(*m_files, 0, 3), QString("holiday_(new)_ipod.mp4"));
  }

  // The profile box opens the pick list above itself; a press on a header's
  // glyph opens the group, a press on a profile picks it, stores it and
  // closes the list; a press elsewhere closes it too.
  void PickListChoosesTheProfile() {
    auto* box = m_window->findChild<ui::TProfileBox*>();
    ui::TProfilePickList* list = box->List();
    QTest::mouseClick(box->Edit(), Qt::LeftButton);
    QVERIFY(list->isVisible());
    QCOMPARE(list->height(), 6 * 20 + 20);
    QCOMPARE(list->mapTo(m_window.get(), QPoint(0, list->height())).y(), box->mapTo(m_window.get(), QPoint(0, 0)).y());

    const int audio = box->Model().Core().FindLine("General Audio formates");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(8, list->visualRect(box->Model().index(audio)).center().y()));
    QCOMPARE(box->Model().rowCount(), 6 + 7);
    const int ac3 = box->Model().Core().FindLine("AC-3 Audio Codec (*.ac3)");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box->Model().index(ac3)).center());
    QVERIFY(!list->isVisible());
    QCOMPARE(box->Edit()->text(), QString("AC-3 Audio Codec (*.ac3)"));
    const std::string settings = m_window->GlobalObject()->SettingsIniPath();
    QCOMPARE(app::ReadSetting(settings, app::settings::kFormatCode), 506);

    QTest::mouseClick(box->DropButton(), Qt::LeftButton);
    QVERIFY(list->isVisible());
    QTest::mousePress(m_window->findChild<QPushButton*>("btnOpen"), Qt::LeftButton);
    QVERIFY(!list->isVisible());
  }

  // "Settings" on the toolbar, in the File menu and beside the profile box
  // open the one profile dialog. Only the button beside the box stores the
  // list's group states first, so that the dialog's list opens alike; after
  // the dialog's Ok the box shows the profile picked there.
  void SettingsCommandsOpenTheProfileDialog() {
    const std::string settings = m_window->GlobalObject()->SettingsIniPath();
    auto* box = m_window->findChild<ui::TProfileBox*>();
    box->Model().Core().ToggleGroup(box->Model().Core().FindLine("General Audio formates"));
    QStringList seen;
    const auto cancelWhenShown = [&] {
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ui::TfrmSettings*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen << dialog->windowTitle();
        dialog->reject();
      });
    };
    cancelWhenShown();
    Button("btnSettings")->click();
    cancelWhenShown();
    m_window->findChild<QAction*>("miFileSettings")->trigger();
    QCOMPARE(seen, (QStringList{"Settings", "Settings"}));
    QVERIFY2(app::ReadGroupCollapsed(settings, 5), "neither stores the group states");

    const QString ac3 = "AC-3 Audio Codec (*.ac3)";
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ui::TfrmSettings*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ui::TProfileBox& own = dialog->ProfileBox();
      QTest::mouseClick(own.DropButton(), Qt::LeftButton);
      const QModelIndex line = own.Model().index(own.Model().Core().FindLine(ac3.toStdString()));
      if (line.isValid()) {
        own.List()->scrollTo(line);
        QTest::mouseClick(own.List()->viewport(), Qt::LeftButton, {}, own.List()->visualRect(line).center());
      }
      dialog->findChild<QPushButton*>("btnOk")->click();
    });
    m_window->findChild<QPushButton*>("btnOptions")->click();
    QCOMPARE(box->Edit()->text(), ac3);
    QCOMPARE(app::ReadSetting(settings, app::settings::kFormatCode), 506);
    QVERIFY(!app::ReadGroupCollapsed(settings, 5));
    QCOMPARE(m_window->findChildren<ui::TfrmSettings*>().size(), 1);
  }

  // Open, Website, Help and the share buttons hand their targets to the
  // desktop.
  void PagesAndFoldersGoToTheDesktop() {
    const app::TGlobalObject& global = *m_window->GlobalObject();
    m_window->findChild<QPushButton*>("btnOpen")->click();
    Button("btnWebsite")->click();
    Button("btnShareFacebook")->click();
    m_window->findChild<QAction*>("miHelp")->trigger();
    const QString encoded = QUrl::toPercentEncoding(Q(global.WebsiteUrl()));
    QCOMPARE(m_opened, (std::vector<std::string>{
                           app::ReadSetting(global.SettingsIniPath(), app::settings::kOutputDir), global.WebsiteUrl(),
                           "https://www.facebook.com/sharer/sharer.php?u=" + encoded.toStdString(), global.HelpUrl()}));
  }

 private:
  QToolButton* Button(const char* name) { return m_window->findChild<QToolButton*>(name); }

  void AddAndWait(const QStringList& paths) {
    m_window->AddFiles(paths);
    QTRY_COMPARE(m_files->rowCount(), paths.size());
  }

  TempDir m_clips;
  ui::TQtDispatcher m_dispatcher;
  std::unique_ptr<ScopedHome> m_home;
  std::unique_ptr<ScriptedQuestions> m_questions;
  std::unique_ptr<ui::TfrmMain> m_window;
  ui::TFileListView* m_view = nullptr;
  ui::TFileListModel* m_files = nullptr;
  std::vector<std::string> m_opened;
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
