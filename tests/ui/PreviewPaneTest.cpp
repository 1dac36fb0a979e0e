// The preview pane of the main window on the offscreen platform, playing
// clips made here with SDL's dummy sound driver.
#include <QApplication>
#include <QLabel>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "app/IniFile.h"
#include "app/Settings.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"
#include "ui/ExceptionHandler.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/PlayerPanel.h"
#include "ui/PreviewPane.h"
#include "ui/QtDispatcher.h"
#include "ui/ScriptedQuestions.h"
#include "ui/TrackBar.h"
#include "ui/WinMain.h"

namespace reelsmith::test {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Text that both the time and the length labels show when nothing is playing; the tests compare
// against it after Stop and after a clip ends by itself.
constexpr char kIdle[] = "00:00:00";
// Every wait that depends on playback actually starting or moving uses this long limit instead of
// the QTRY default.
constexpr int kPlayTimeoutMs = 15000;

}  // namespace

// Drives the main window through its preview buttons, keys and bars. Each test function gets a new
// window from init, while the clips are made once for the whole run.
class PreviewPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // MakeClip reports success with an empty string. The 1.2 s clip ends quickly on its own, and
    // the 8 s clip leaves time to pause and seek.
    QVERIFY(MakeClip(m_clips.File("short.mp4"), {.seconds = 1.2, .width = 160, .height = 120}).empty());
    QVERIFY(MakeClip(m_clips.File("long.mp4"), {.seconds = 8.0, .width = 160, .height = 120}).empty());
    // A sample aspect of 2:1 on 160 by 120 pixels gives this clip a display shape of 320:120,
    // which is 8:3, for the aspect test.
    QVERIFY(MakeClip(m_clips.File("wide.mp4"),
                     {.seconds = 1.0, .width = 160, .height = 120, .sampleAspectNum = 2, .sampleAspectDen = 1})
                .empty());
  }

  void init() {
    // The home and the scripted questions are made before the window is built, and cleanup
    // destroys them after it.
    m_home = std::make_unique<ScopedHome>();
    m_questions = std::make_unique<ScriptedQuestions>();
    m_window = std::make_unique<ui::TfrmMain>();
    // The opener only records its target and reports success, so the snapshot test can check which
    // folder would have been opened.
    m_window->SetDesktopOpener([this](const std::string& target) {
      m_opened.push_back(target);
      return true;
    });
    // Clears the targets recorded during the previous test function.
    m_opened.clear();
    m_view = m_window->findChild<ui::TFileListView*>("lvFIles");
    m_files = qobject_cast<ui::TFileListModel*>(m_view->model());
    m_pane = m_window->findChild<ui::TPreviewPane*>();
    m_bar = m_window->findChild<QSlider*>("trcPreview");
    m_volume = m_window->findChild<QSlider*>("trcVolume");
    m_time = m_window->findChild<QLabel*>("lblTime");
    m_length = m_window->findChild<QLabel*>("lblPTS");
    // A failed check here stops init, and QtTest then counts the test function as failed.
    QVERIFY(m_view && m_files && m_pane && m_bar && m_volume && m_time && m_length);
  }

  void cleanup() {
    // Destroys in the reverse order of init, so the window goes first, before what was made ahead
    // of it.
    m_window.reset();
    m_questions.reset();
    m_home.reset();
  }

  // Play on an empty list runs Add and plays the first file added.
  void PlayOnAnEmptyListAddsAndPlaysTheFirstFile() {
    Show();
    // With an empty list, Play is the only preview button enabled.
    QCOMPARE(Enabled(), QStringList{"imgbtnPlay"});
    // These are the answers to the open dialog that Play brings up. The order matters: long.mp4
    // becomes row 0.
    m_questions->filesToOpen = {Q(m_clips.File("long.mp4")), Q(m_clips.File("short.mp4"))};
    Button("imgbtnPlay")->click();
    QTRY_COMPARE(m_files->rowCount(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!m_pane->Stopped(), kPlayTimeoutMs);
    QCOMPARE(m_view->SelectedRow(), 0);
    // Row 0 holds the 8 s clip, so the length label reads 0:00:08.
    QCOMPARE(m_length->text(), QString("0:00:08"));
    QVERIFY(m_bar->isEnabled());
    // Previous stays off because row 0 is the first row. Next is on because a second row follows.
    QCOMPARE(Enabled(), (QStringList{"imgbtnPause", "imgbtnStop", "imgbtnNext", "imgbtnSnap"}));
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->value() > 0, kPlayTimeoutMs);
  }

  // Pause then Play goes on from where it paused; Stop then Play starts
  // from the beginning.
  void PauseResumesAndStopStartsOver() {
    Show();
    AddAndWait({Q(m_clips.File("long.mp4"))});
    Button("imgbtnPlay")->click();
    // Waiting for an eighth of the bar makes the paused position clearly above 0.
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->value() > m_bar->maximum() / 8, kPlayTimeoutMs);
    Button("imgbtnPause")->click();
    QVERIFY(m_pane->Paused());
    QCOMPARE(Enabled(), (QStringList{"imgbtnPlay", "imgbtnStop", "imgbtnSnap"}));
    const int paused = m_bar->value();

    Button("imgbtnPlay")->click();
    QVERIFY(!m_pane->Paused());
    // Right after Play the bar may not have moved yet, so this check accepts equality. The next
    // line waits for it to move strictly forward.
    QVERIFY(m_bar->value() >= paused);
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->value() > paused, kPlayTimeoutMs);

    Button("imgbtnStop")->click();
    QVERIFY(m_pane->Stopped());
    // Stop resets the bar, both labels, the buttons and the shown picture.
    QCOMPARE(m_bar->value(), 0);
    QVERIFY(!m_bar->isEnabled());
    QCOMPARE(m_time->text(), QString(kIdle));
    QCOMPARE(m_length->text(), QString(kIdle));
    QCOMPARE(Enabled(), QStringList{"imgbtnPlay"});
    QVERIFY(m_window->findChild<ui::TPlayerPanel*>()->ShownPicture().isNull());

    Button("imgbtnPlay")->click();
    // After Stop, Play starts at 0 rather than at the old position.
    QCOMPARE(m_bar->value(), 0);
    QVERIFY(!m_pane->Stopped());
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->value() > 0, kPlayTimeoutMs);
  }

  // At the end the bar goes back to 0 and Play plays the file again.
  void EndOfFileReturnsToTheStart() {
    Show();
    AddAndWait({Q(m_clips.File("short.mp4"))});
    Button("imgbtnPlay")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->value() > 0, kPlayTimeoutMs);
    // The 1.2 s clip reaches its end with no action from the test.
    QTRY_VERIFY_WITH_TIMEOUT(m_pane->Stopped(), kPlayTimeoutMs);
    QCOMPARE(m_bar->value(), 0);
    QVERIFY(!m_bar->isEnabled());
    QCOMPARE(m_time->text(), QString(kIdle));
    QCOMPARE(Enabled(), QStringList{"imgbtnPlay"});

    Button("imgbtnPlay")->click();
    QVERIFY(!m_pane->Stopped());
    // With a single file, Next stays off even while playing.
    QCOMPARE(Enabled(), (QStringList{"imgbtnPause", "imgbtnStop", "imgbtnSnap"}));
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->value() > 0, kPlayTimeoutMs);
  }

  // A press on the bar holds the position reports off; the release seeks
  // to the bar's share of the duration.
  void SeekingWithThePositionBar() {
    Show();
    AddAndWait({Q(m_clips.File("long.mp4"))});
    Button("imgbtnPlay")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->value() > 0, kPlayTimeoutMs);
    Button("imgbtnPause")->click();
    // The bar's maximum equals its width, so each step is one pixel.
    QCOMPARE(m_bar->maximum(), m_bar->width());

    const QPoint at(m_bar->width() * 3 / 4, m_bar->height() / 2);
    QTest::mousePress(m_bar, Qt::LeftButton, Qt::NoModifier, at);
    // The press alone already puts the pane into seeking, before any release.
    QVERIFY(m_pane->Seeking());
    const int chosen = static_cast<ui::TTrackBar*>(m_bar)->PositionAt(at.x());
    QCOMPARE(m_bar->value(), chosen);
    QVERIFY(chosen > m_bar->maximum() * 3 / 4);  // the thumb's half width is taken off
    QTest::mouseRelease(m_bar, Qt::LeftButton, Qt::NoModifier, at);
    // Seeking is still reported right after the release and only clears once the seek is done,
    // which is why the next line polls.
    QVERIFY(m_pane->Seeking());
    QTRY_VERIFY(!m_pane->Seeking());

    // 3/4 and more of 8 s: the position shown after the seek.
    Button("imgbtnPlay")->click();
    // Three quarters of 8 s is 6 s, and the thumb offset adds a little more. Playing may have
    // moved on to the next second by the time the label is read, so 0:00:07 is also accepted.
    QTRY_VERIFY_WITH_TIMEOUT(m_time->text() == "0:00:06" || m_time->text() == "0:00:07", kPlayTimeoutMs);
    // The two-step margin leaves room for rounding between the bar and the seek position.
    QVERIFY(m_bar->value() >= m_bar->maximum() * 3 / 4 - 2);
  }

  // Previous and Next follow the selected row; Next plays the next row.
  void PreviousAndNextFollowTheSelection_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    // At row 0 only Next is on, at row 1 both are on, and at row 2 of three only Previous is on.
    QTest::newRow("first") << 0 << false << true;
    QTest::newRow("middle") << 1 << true << true;
    QTest::newRow("last") << 2 << true << false;
  }
  void PreviousAndNextFollowTheSelection() {
    QFETCH(int, row);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    Show();
    AddAndWait({Q(m_clips.File("short.mp4")), Q(m_clips.File("long.mp4")), Q(m_clips.File("wide.mp4"))});
    m_view->SelectRow(row);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      m_view->visualRect(m_files->index(row, 1)).center());
    QCOMPARE(Button("imgbtnPre")->isEnabled(), previous);
    QCOMPARE(Button("imgbtnNext")->isEnabled(), next);
    // The last row has no Next to press, so that case ends here.
    if (!next) return;
    Button("imgbtnNext")->click();
    QCOMPARE(m_view->SelectedRow(), row + 1);
    QVERIFY(!m_pane->Stopped());
    QCOMPARE(Button("imgbtnPre")->isEnabled(), true);
    // Next stays on only while the new row is not the last of the three. For example, from row 0
    // the new row is 1, and 1 + 2 < 3 is false.
    QCOMPARE(Button("imgbtnNext")->isEnabled(), row + 2 < 3);
    Button("imgbtnPre")->click();
    QCOMPARE(m_view->SelectedRow(), row);
  }

  // The volume bar shows "volume" (64 for a value out of range, 0 without
  // the key); a moved bar is written at once.
  void VolumeComesFromTheSettingsAndIsWrittenAtOnce_data() {
    QTest::addColumn<int>("stored");  // -1: no key
    QTest::addColumn<int>("shown");
    QTest::newRow("no key") << -1 << 0;
    QTest::newRow("out of range") << 300 << 64;
    QTest::newRow("in range") << 100 << 100;
  }
  void VolumeComesFromTheSettingsAndIsWrittenAtOnce() {
    QFETCH(int, stored);
    QFETCH(int, shown);
    // The "no key" case writes nothing, so the window starts without a stored volume.
    if (stored >= 0) app::WriteSetting(Ini(), app::settings::kVolume, stored);
    Show();
    QCOMPARE(m_volume->value(), shown);
    // Showing the window does not rewrite the key. An out-of-range 300 is shown as 64, but 300 is
    // still read back, and a missing key reads as 0.
    QCOMPARE(app::ReadSetting(Ini(), app::settings::kVolume), stored >= 0 ? stored : 0);

    // A point a third of the way along the bar, which PositionAt turns into the value the press
    // should choose.
    const QPoint at(m_volume->width() / 3, m_volume->height() / 2);
    QTest::mousePress(m_volume, Qt::LeftButton, Qt::NoModifier, at);
    const int moved = static_cast<ui::TTrackBar*>(m_volume)->PositionAt(at.x());
    QCOMPARE(m_volume->value(), moved);
    // The new value is already stored at the press, before the release.
    QCOMPARE(app::ReadSetting(Ini(), app::settings::kVolume), moved);
    QTest::mouseRelease(m_volume, Qt::LeftButton, Qt::NoModifier, at);
  }

  // The mute button and M toggle "mute"; the button shows the state.
  void MuteTogglesTheStoredState() {
    // Starts muted, so the first toggle must clear the key and change the tooltip.
    app::WriteSetting(Ini(), app::settings::kMute, 1);
    Show();
    QToolButton* mute = Button("imgbtnMute");
    QCOMPARE(mute->toolTip(), QString("Muted"));
    QTest::mousePress(mute, Qt::LeftButton);
    QTest::mouseRelease(mute, Qt::LeftButton);
    QCOMPARE(app::ReadSetting(Ini(), app::settings::kMute), 0);
    QCOMPARE(mute->toolTip(), QString("Mute"));
    // The M key goes to the window itself and sets the stored state back to 1.
    QTest::keyClick(m_window.get(), Qt::Key_M);
    QCOMPARE(app::ReadSetting(Ini(), app::settings::kMute), 1);
  }

  // Enter plays the selected row, K pauses and resumes, Right seeks ahead;
  // Space stays the check box's.
  void KeysDriveThePreview() {
    Show();
    AddAndWait({Q(m_clips.File("short.mp4")), Q(m_clips.File("long.mp4"))});
    // Gives the list the focus so the key clicks reach it.
    m_view->setFocus();
    m_view->SelectRow(1);
    // Return plays row 1, which is the 8 s clip, as its length label confirms.
    QTest::keyClick(m_view, Qt::Key_Return);
    QVERIFY(!m_pane->Stopped());
    QCOMPARE(m_length->text(), QString("0:00:08"));
    QTest::keyClick(m_view, Qt::Key_K);
    QVERIFY(m_pane->Paused());
    // Right moves the position ahead even while paused. The check waits for the bar to pass the
    // middle.
    QTest::keyClick(m_view, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->value() > m_bar->maximum() / 2, kPlayTimeoutMs);
    QTest::keyClick(m_view, Qt::Key_K);
    QVERIFY(!m_pane->Paused() && !m_pane->Stopped());
    QTest::keyClick(m_view, Qt::Key_Space);
    QVERIFY(!m_files->IsChecked(1));
    // Space must not toggle the preview's pause.
    QVERIFY(!m_pane->Paused());
  }

  // The panel keeps the picture's display aspect, black around it.
  void PanelKeepsTheDisplayAspect_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QSize>("picture");
    // 160 by 120 square pixels keep 4:3 at 320 by 240. The wide clip's 8:3 fits as 370 by 138.
    QTest::newRow("square pixels, 4:3") << "short.mp4" << QSize(320, 240);
    QTest::newRow("wide pixels, 8:3") << "wide.mp4" << QSize(370, 138);
  }
  void PanelKeepsTheDisplayAspect() {
    QFETCH(QString, clip);
    QFETCH(QSize, picture);
    Show();
    AddAndWait({Q(m_clips.File(clip.toStdString()))});
    Button("imgbtnPlay")->click();
    auto* panel = m_window->findChild<ui::TPlayerPanel*>();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->ShownPicture().isNull(), kPlayTimeoutMs);
    Button("imgbtnPause")->click();
    // Pausing first keeps the picture fixed while it is measured.
    QCOMPARE(panel->ShownPicture().size(), picture);
    const QImage shown = panel->grab().toImage();
    // Corner pixels lie outside the picture rectangle, so they show the black surround.
    QCOMPARE(shown.pixelColor(1, 1), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor(Qt::black));
    // The picture itself is drawn where the rectangle says.
    const int left = (panel->width() - picture.width()) / 2;
    const int top = (panel->height() - picture.height()) / 2;
    // A point at half the width and three quarters of the height of the centred picture must not
    // be black.
    QVERIFY(shown.pixelColor(left + picture.width() / 2, top + picture.height() * 3 / 4) != QColor(Qt::black));
  }

  // The snapshot keys choose the files; the full picture has the video's
  // size, the small one the panel's; the folder is opened afterwards.
  void SnapshotWritesTheChosenFiles_data() {
    QTest::addColumn<int>("small");
    QTest::addColumn<int>("jpg");
    QTest::addColumn<QStringList>("files");
    // With small size and JPEG off, only the full BMP is written. With both on, the BMP and JPEG
    // of each size are written.
    QTest::newRow("full BMP only") << 0 << 0 << QStringList{"Snapshot_full.bmp"};
    QTest::newRow("everything") << 1 << 1
                                << QStringList{"Snapshot_full.bmp", "Snapshot_full.jpg", "Snapshot_small.bmp",
                                               "Snapshot_small.jpg"};
  }
  void SnapshotWritesTheChosenFiles() {
    QFETCH(int, small);
    QFETCH(int, jpg);
    QFETCH(QStringList, files);
    const std::string folder = m_home->dir().File("snaps");
    std::filesystem::create_directory(folder);
    // The folder and the choices are stored before the window is shown.
    app::WriteSetting(Ini(), app::settings::kSnapOutputDir, folder);
    app::WriteSetting(Ini(), app::settings::kSnapSmallSize, small);
    app::WriteSetting(Ini(), app::settings::kSnapJpg, jpg);
    Show();
    AddAndWait({Q(m_clips.File("long.mp4"))});
    Button("imgbtnPlay")->click();
    auto* panel = m_window->findChild<ui::TPlayerPanel*>();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->ShownPicture().isNull(), kPlayTimeoutMs);
    Button("imgbtnPause")->click();
    // The snapshot is taken while paused, after a frame has been shown.
    Button("imgbtnSnap")->click();

    QStringList written;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      written << Q(entry.path().filename().string());
    // The directory's listing order is not specified, so it is sorted before comparing.
    written.sort();
    QCOMPARE(written, files);
    QCOMPARE(m_opened.size(), std::size_t{1});
    // Compared as paths, so the trailing slash added to the folder is part of the expected target.
    QCOMPARE(std::filesystem::path(m_opened[0]), std::filesystem::path(folder + "/"));

    const QImage full(Q(folder + "/Snapshot_full.bmp"));
    // The full picture keeps the clip's own 160 by 120 size.
    QCOMPARE(full.size(), QSize(160, 120));
    // The marker cell of bit 7 stays black in the clip's first 128 frames.
    QVERIFY(qGray(full.pixel(160 * 15 / 16, 2)) < 40);
    // The small picture has the panel's 370 by 240 size, not the clip's size.
    if (small) QCOMPARE(QImage(Q(folder + "/Snapshot_small.jpg")).size(), QSize(370, 240));
  }

 private:
  // The settings file that the window's global object reads and writes.
  std::string Ini() const { return m_window->GlobalObject()->SettingsIniPath(); }

  void Show() {
    m_window->show();
    // Waits until the offscreen window is exposed, so that widget sizes and drawing are final.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  void AddAndWait(const QStringList& paths) {
    m_window->AddFiles(paths);
    // Rows can appear after AddFiles returns, so this waits until all of them are in the model.
    QTRY_COMPARE(m_files->rowCount(), paths.size());
  }

  QToolButton* Button(const char* name) const { return m_window->findChild<QToolButton*>(name); }

  // The enabled preview buttons, in their order.
  QStringList Enabled() const {
    QStringList names;
    // The fixed order lets tests compare the result with a literal list.
    for (const char* name : {"imgbtnPre", "imgbtnPlay", "imgbtnPause", "imgbtnStop", "imgbtnNext", "imgbtnSnap"})
      if (Button(name)->isEnabled()) names << name;
    return names;
  }

  // Lives as long as the test object, so the clips made in initTestCase last through every test
  // function.
  TempDir m_clips;
  // Held for the whole run alongside the windows.
  ui::TQtDispatcher m_dispatcher;
  std::unique_ptr<ScopedHome> m_home;
  std::unique_ptr<ScriptedQuestions> m_questions;
  std::unique_ptr<ui::TfrmMain> m_window;
  ui::TFileListView* m_view = nullptr;
  ui::TFileListModel* m_files = nullptr;
  ui::TPreviewPane* m_pane = nullptr;
  QSlider* m_bar = nullptr;
  QSlider* m_volume = nullptr;
  QLabel* m_time = nullptr;
  QLabel* m_length = nullptr;
  std::vector<std::string> m_opened;
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  // Set before the application starts, so SDL plays sound through its dummy driver instead of a
  // real device.
  qputenv("SDL_AUDIODRIVER", "dummy");
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::PreviewPaneTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PreviewPaneTest.moc"
