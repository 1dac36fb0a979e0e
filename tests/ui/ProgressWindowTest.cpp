// The progress window fed by hand, the letterbox arithmetic of its
// preview, the snapshot files, and the floating preview window of a real
// conversion, on the offscreen platform.
#include <QCheckBox>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/IniFile.h"
#include "app/Settings.h"
#include "component/FFmpegLogger.h"
#include "component/VAvudaZOZ.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Paths.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"
#include "ui/BgrColor.h"
#include "ui/ExceptionHandler.h"
#include "ui/LetterboxImage.h"
#include "ui/Previewer.h"
#include "ui/QtDispatcher.h"
#include "ui/ScriptedQuestions.h"
#include "ui/SnapshotFiles.h"
#include "ui/WinProgress.h"

namespace reelsmith::test {
namespace {

using namespace std::chrono_literals;

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString Value(const QWidget& window, const char* name) { return window.findChild<QLabel*>(name)->text(); }

const QColor kFill = ui::BgrColor(ui::TfrmProgress::kPreviewColour);

// A picture of one colour.
QImage Plain(QSize size, const QColor& colour) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(colour);
  return image;
}

}  // namespace

class ProgressWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    component::FFLogger().SetOnLog(nullptr);
    component::FFLogger().SetLogLevel(component::llQuiet);
    component::TVAvudaZOZ loader;
    QVERIFY2(loader.LoadAVLib(""), loader.LastErrMsg().c_str());
  }

  void init() {
    m_calls.clear();
    m_window = std::make_unique<ui::TfrmProgress>(
        ui::TfrmProgress::THandlers{.Pause = [this] { m_calls << "pause"; },
                                    .Resume = [this] { m_calls << "resume"; },
                                    .StopAndWait = [this] { m_calls << "stop"; },
                                    .Snapshot = [this] { m_calls << "snapshot"; }},
        nullptr);
  }

  void cleanup() { m_window.reset(); }

  void ReportsShowAsTheirLabels_data() {
    QTest::addColumn<qint64>("current");  // microseconds
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("size");  // bytes
    QTest::addColumn<int>("task");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("bar");  // -1: busy
    QTest::addColumn<QStringList>("labels");  // time, length, size, progress, output
    const QString twenty = "/videos/holiday.mp4x";
    const QString sixty = "/home/someone/videos/from-the-camera/holiday-at-the-sea1.mpg";
    QCOMPARE(twenty.size(), 20);
    QCOMPARE(sixty.size(), 60);
    QTest::newRow("a quarter") << qint64(30'000'000) << qint64(120'000'000) << qint64(1'234'567) << 0 << twenty << 25
                               << QStringList{"30 Second", "120 Second", "1234 kb", "[1/3]", twenty};
    QTest::newRow("long path") << qint64(119'999'999) << qint64(120'000'000) << qint64(999) << 2 << sixty << 99
                               << QStringList{"119 Second", "120 Second", "0 kb", "[3/3]", sixty.left(44) + "...mpg"};
    QTest::newRow("51 characters") << qint64(0) << qint64(1) << qint64(0) << 1 << sixty.right(51) << 0
                                   << QStringList{"0 Second", "0 Second", "0 kb", "[2/3]",
                                                  sixty.right(51).left(44) + "...mpg"};
    QTest::newRow("no extension") << qint64(0) << qint64(1) << qint64(0) << 0 << "/a.b/" + QString(55, 'x') << 0
                                  << QStringList{"0 Second", "0 Second", "0 kb", "[1/3]",
                                                 ("/a.b/" + QString(55, 'x')).left(44) + ".."};
    QTest::newRow("unknown total") << qint64(5'500'000) << qint64(-1) << qint64(2000) << 0 << twenty << -1
                                   << QStringList{"5 Second", "unknown", "2 kb", "[1/3]", twenty};
    QTest::newRow("zero total") << qint64(5'500'000) << qint64(0) << qint64(2000) << 0 << twenty << -1
                                << QStringList{"5 Second", "unknown", "2 kb", "[1/3]", twenty};
    // The sound can run past the expected length.
    QTest::newRow("past the end") << qint64(130'000'000) << qint64(120'000'000) << qint64(0) << 0 << twenty << 100
                                  << QStringList{"130 Second", "120 Second", "0 kb", "[1/3]", twenty};
    // 64-bit arithmetic: 30 hours in microseconds times 100 overflows 32 bits many times.
    QTest::newRow("long media") << qint64(54'000'000'000) << qint64(108'000'000'000) << qint64(5'000'000'000) << 0
                                << twenty << 50
                                << QStringList{"54000 Second", "108000 Second", "5000000 kb", "[1/3]", twenty};
  }

  // The labels and the bar of the report rules; a total that is not known
  // makes the bar busy and the length "unknown".
  void ReportsShowAsTheirLabels() {
    QFETCH(qint64, current);
    QFETCH(qint64, total);
    QFETCH(qint64, size);
    QFETCH(int, task);
    QFETCH(QString, source);
    QFETCH(int, bar);
    QFETCH(QStringList, labels);
    m_window->ShowForRun();
    component::TProgressInfo info;
    info.TaskIndex = task;
    info.CurrentDuration = current;
    info.TotalDuration = total;
    info.TotalSize = size;
    m_window->ShowProgress(info, 3, source);
    const QStringList shown{Value(*m_window, "lblTime"), Value(*m_window, "lblLength"), Value(*m_window, "lblSize"),
                            Value(*m_window, "lblProgress"), Value(*m_window, "lblOutput")};
    QCOMPARE(shown, labels);
    auto* progress = m_window->findChild<QProgressBar*>("progbarFile");
    if (bar < 0) {
      QCOMPARE(progress->maximum(), 0);
    } else {
      QCOMPARE(progress->maximum(), 100);
      QCOMPARE(progress->value(), bar);
    }
    // Read by a screen reader with its caption.
    QCOMPARE(m_window->findChild<QLabel*>("lblTime")->accessibleName(), "Current Time " + labels[0]);
  }

  // Speed and time left come from the media time reached and the time the
  // task has worked; before the first report they are empty.
  void SpeedAndTimeLeftFollowTheReports() {
    m_window->ShowForRun();
    QCOMPARE(Value(*m_window, "lblSpeed"), QString());
    QTest::qWait(50);
    component::TProgressInfo info;
    info.TaskIndex = 0;
    info.CurrentDuration = 10'000'000'000;  // far faster than real time
    info.TotalDuration = 20'000'000'000;
    m_window->ShowProgress(info, 1, "/a.mp4");
    QVERIFY(QRegularExpression("^\\d+\\.\\dx$").match(Value(*m_window, "lblSpeed")).hasMatch());
    const double speed = Value(*m_window, "lblSpeed").chopped(1).toDouble();
    QVERIFY2(speed > 10.0, qPrintable(Value(*m_window, "lblSpeed")));
    QVERIFY(QRegularExpression("^\\d+:\\d\\d:\\d\\d$").match(Value(*m_window, "lblRemaining")).hasMatch());
    info.TotalDuration = -1;
    m_window->ShowProgress(info, 1, "/a.mp4");
    QCOMPARE(Value(*m_window, "lblRemaining"), QString("unknown"));
  }

  // Every run starts clean: values cleared, "open the folder" ticked, the
  // shut-down box as the user left it, Pause on and Resume off, the
  // preview filled with the design's colour and no frame of the last run.
  void ShowingStartsClean() {
    m_window->ShowForRun();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->windowTitle(), QString("Progress"));
    QCOMPARE(m_window->size(), QSize(ui::TfrmProgress::kWidth, ui::TfrmProgress::kHeight));
    QVERIFY(m_window->isModal());
    auto* open = m_window->findChild<QCheckBox*>("ckOpen");
    auto* shutDown = m_window->findChild<QCheckBox*>("ckShutDown");
    QVERIFY(open->isChecked());
    QVERIFY(!shutDown->isChecked());
    component::TProgressInfo info;
    info.TotalDuration = 10;
    m_window->ShowProgress(info, 1, "/a.mp4");
    m_window->SetPreviewFrame(Plain({64, 48}, Qt::red));
    QTRY_COMPARE(m_window->PreviewPicture().pixelColor(m_window->PreviewPicture().rect().center()), QColor(Qt::red));
    open->setChecked(false);
    shutDown->setChecked(true);
    m_window->findChild<QPushButton*>("btnPause")->click();
    m_window->hide();

    m_window->ShowForRun();
    QVERIFY(open->isChecked());
    QVERIFY(shutDown->isChecked());
    QVERIFY(m_window->findChild<QPushButton*>("btnPause")->isEnabled());
    QVERIFY(!m_window->findChild<QPushButton*>("btnResume")->isEnabled());
    for (const char* name : {"lblTime", "lblLength", "lblSize", "lblProgress", "lblOutput", "lblSpeed", "lblRemaining"})
      QCOMPARE(Value(*m_window, name), QString());
    QVERIFY(m_window->PreviewFrame().isNull());
    const QImage& picture = m_window->PreviewPicture();
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.pixelColor(picture.rect().center()), QColor(0xA6, 0xCA, 0xF0));
    QCOMPARE(m_window->findChild<QProgressBar*>("progbarFile")->value(), 0);
  }

  // Pause and Resume call the run's and swap which of the two is enabled.
  void PauseAndResumeSwap() {
    m_window->ShowForRun();
    auto* pause = m_window->findChild<QPushButton*>("btnPause");
    auto* resume = m_window->findChild<QPushButton*>("btnResume");
    pause->click();
    QVERIFY(!pause->isEnabled());
    QVERIFY(resume->isEnabled());
    resume->click();
    QVERIFY(pause->isEnabled());
    QVERIFY(!resume->isEnabled());
    QCOMPARE(m_calls, (QStringList{"pause", "resume"}));
  }

  // Cancel, Escape and the close box each stop the run, waiting, before
  // the window closes; the preview's timer stops with it.
  void EveryCloseStopsTheRunFirst() {
    const std::function<void()> closes[] = {
        [this] { m_window->findChild<QPushButton*>("btnCancel")->click(); },
        [this] { QTest::keyClick(m_window.get(), Qt::Key_Escape); },
        [this] { m_window->close(); },
    };
    for (const auto& close : closes) {
      m_calls.clear();
      m_window->ShowForRun();
      QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
      close();
      QVERIFY(!m_window->isVisible());
      QCOMPARE(m_calls, QStringList{"stop"});
      QVERIFY(!m_window->findChild<QTimer*>("Timer1")->isActive());
    }
  }

  // Every control can be named by a screen reader; the snapshot button by
  // its hint.
  void EveryControlHasAnAccessibleName() {
    QStringList unnamed;
    for (QWidget* widget : m_window->findChildren<QWidget*>())
      if (widget->accessibleName().isEmpty()) unnamed << widget->metaObject()->className() + (" " + widget->objectName());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    auto* snap = m_window->findChild<QToolButton*>("imgbtnSnap");
    QCOMPARE(snap->toolTip(), QString("Save snapshot picture"));
    QCOMPARE(snap->accessibleName(), QString("Save snapshot picture"));
  }

  void LetterboxMargins_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("wide") << QSize(200, 100) << QSize(100, 100) << QRect(0, 25, 100, 50);
    QTest::newRow("tall") << QSize(50, 100) << QSize(100, 100) << QRect(25, 0, 50, 100);
    QTest::newRow("same shape") << QSize(640, 480) << QSize(320, 240) << QRect(0, 0, 320, 240);
    QTest::newRow("16:9 in 4:3") << QSize(1920, 1080) << QSize(320, 240) << QRect(0, 30, 320, 180);
    // Margins of exactly half a pixel and more round to the even neighbour.
    QTest::newRow("0.5 down") << QSize(100, 100) << QSize(100, 101) << QRect(0, 0, 100, 101);
    QTest::newRow("1.5 up") << QSize(100, 100) << QSize(100, 103) << QRect(0, 2, 100, 99);
    QTest::newRow("2.5 down") << QSize(100, 100) << QSize(100, 105) << QRect(0, 2, 100, 101);
    QTest::newRow("side 0.5 down") << QSize(100, 100) << QSize(101, 100) << QRect(0, 0, 101, 100);
    QTest::newRow("side 1.5 up") << QSize(100, 100) << QSize(103, 100) << QRect(2, 0, 99, 100);
    QTest::newRow("other fractions round") << QSize(300, 200) << QSize(100, 100) << QRect(0, 17, 100, 66);
    QTest::newRow("empty frame") << QSize(0, 10) << QSize(100, 100) << QRect();
  }

  void LetterboxMargins() {
    QFETCH(QSize, frame);
    QFETCH(QSize, area);
    QFETCH(QRect, placed);
    QCOMPARE(ui::LetterboxRect(frame, area), placed);
  }

  // The preview draws the latest frame at the timer's tick, letterboxed on
  // the fill colour.
  void PreviewDrawsTheLatestFrameLetterboxed() {
    m_window->ShowForRun();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->SetPreviewFrame(Plain({400, 100}, Qt::red));
    m_window->SetPreviewFrame(Plain({400, 100}, Qt::blue));
    const QImage& picture = m_window->PreviewPicture();
    QTRY_COMPARE(picture.pixelColor(picture.rect().center()), QColor(Qt::blue));
    const QRect placed = ui::LetterboxRect({400, 100}, picture.size());
    QVERIFY(placed.top() > 0);
    QCOMPARE(picture.pixelColor(placed.center().x(), placed.top() - 1), kFill);
    QCOMPARE(picture.pixelColor(placed.center().x(), placed.top() + 1), QColor(Qt::blue));
  }

  void SnapshotWritesTheChosenPictures_data() {
    QTest::addColumn<QStringList>("settings");  // key=value pairs written first
    QTest::addColumn<QStringList>("written");
    QTest::newRow("defaults") << QStringList{}
                              << QStringList{"Snapshot_full.bmp", "Snapshot_full.jpg", "Snapshot_small.bmp",
                                             "Snapshot_small.jpg"};
    QTest::newRow("full bmp only") << QStringList{"snapJpg=0", "snapSmallSize=0"} << QStringList{"Snapshot_full.bmp"};
    QTest::newRow("jpg only") << QStringList{"snapBmp=0"} << QStringList{"Snapshot_full.jpg", "Snapshot_small.jpg"};
  }

  // Into "SnapOutPutDir", created when missing: the full frame at its own
  // size and the small picture at its own, in the chosen formats,
  // replacing earlier snapshots.
  void SnapshotWritesTheChosenPictures() {
    QFETCH(QStringList, settings);
    QFETCH(QStringList, written);
    ScopedHome home;
    const std::string ini = home.DataDir() + "/settings.ini";
    const std::string folder = home.dir().File("snaps/new");
    app::WriteSetting(ini, app::settings::kSnapOutputDir, folder);
    for (const QString& setting : settings)
      app::IniWriteString(ini, app::settings::kSection, setting.section('=', 0, 0).toStdString(),
                          setting.section('=', 1).toStdString());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Snapshot_full.bmp") << "an older snapshot";

    ScriptedQuestions questions;
    const ui::TSnapshotSaving saving =
        ui::SaveSnapshotPictures(ini, Plain({64, 48}, Qt::green), Plain({32, 24}, Qt::yellow), questions);
    QCOMPARE(saving.Folder, folder + "/");
    QCOMPARE(saving.ErrorMessage, std::string());
    QVERIFY(questions.told.empty());
    QStringList files = QDir(Q(folder)).entryList(QDir::Files, QDir::Name);
    if (!written.contains("Snapshot_full.bmp")) files.removeAll("Snapshot_full.bmp");  // the older one
    QCOMPARE(files, written);
    for (const QString& name : written) {
      QImageReader reader(Q(folder) + "/" + name);
      QCOMPARE(reader.size(), name.contains("full") ? QSize(64, 48) : QSize(32, 24));
    }
  }

  // "jpgCmp" is the JPEG quality; a folder that cannot be made is replaced
  // by the default one, with the warning.
  void SnapshotQualityAndFolderFallback() {
    ScopedHome home;
    const std::string ini = home.DataDir() + "/settings.ini";
    app::WriteSetting(ini, app::settings::kSnapOutputDir, std::string("/proc/no/such/folder"));
    app::WriteSetting(ini, app::settings::kSnapBmp, 0);
    ScriptedQuestions questions;
    QImage noisy(160, 120, QImage::Format_RGB888);
    for (int y = 0; y < noisy.height(); ++y)
      for (int x = 0; x < noisy.width(); ++x) noisy.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    const auto sizeAt = [&](int quality) {
      app::WriteSetting(ini, app::settings::kJpegQuality, quality);
      const ui::TSnapshotSaving saving = ui::SaveSnapshotPictures(ini, noisy, noisy, questions);
      return QFileInfo(Q(saving.Folder) + "Snapshot_full.jpg").size();
    };
    const qint64 low = sizeAt(1);
    const qint64 high = sizeAt(100);
    QVERIFY2(low > 0 && high > 2 * low, qPrintable(QString("%1 %2").arg(low).arg(high)));
    const std::string fallback = platform::DefaultOutputFolder();
    QCOMPARE(Q(questions.told.at(0).message),
             Q("Warning|Cannot create output directory:/proc/no/such/folder.It will create default directory " +
               fallback + "!"));
    QCOMPARE(app::ReadSetting(ini, app::settings::kSnapOutputDir), fallback);
    QVERIFY(QFileInfo::exists(Q(fallback) + "/Snapshot_small.jpg"));
  }

  // Preview bit 0 without a preview handler: a floating window at the
  // picture's size, captioned with the picture's time, dragged from
  // anywhere inside; once the user closes it, the task's previews end and
  // the engine lets the window go while the task runs on.
  void FloatingPreviewFollowsTheTask() {
    const Watchdog watchdog(120s);
    TempDir dir;
    const std::string clip = dir.File("clip.mp4");
    QVERIFY(MakeClip(clip, {.seconds = 2.0, .width = 96, .height = 64, .audioCodec = ""}).empty());
    ui::TQtDispatcher dispatcher;
    component::TVAvudaZOZ converter;
    converter.SetPreviewWindowFactory(ui::PreviewerFactory());
    converter.SetPreview(true);
    converter.SetPreviewBitmap(false);
    // Held at the fifth frame, so that the window can be looked at and
    // closed while the task still runs.
    std::atomic<bool> held{false};
    converter.SetOnCustomHook([&](component::TFFBaseComponent*, component::PHookInfo hook) {
      if (hook->FrameNumber != 5) return;
      converter.Pause();
      held = true;
    });
    std::vector<component::TTerminateInfo> ends;
    converter.SetOnTerminate([&](component::TFFBaseComponent*, const component::TTerminateInfo& info) {
      platform::PostToMainThread([&ends, info] { ends.push_back(info); });
    });
    QCOMPARE(converter.AddTask(clip), 0);
    component::TOutputOptions out;
    component::InitOutputOptions(out);
    out.VideoCodec = "mpeg4";
    out.DisableAudio = true;
    out.CustomHook = true;
    QVERIFY(converter.SetOutputFile(0, dir.File("out.avi"), &out));
    converter.StartTask(1);

    const auto previewer = [] {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "frmPreviewer") return widget;
      return static_cast<QWidget*>(nullptr);
    };
    QTRY_VERIFY(held && previewer() && previewer()->isVisible());
    QPointer<QWidget> window = previewer();
    QCOMPARE(window->size(), QSize(96, 64));
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY2(QRegularExpression("^00:00:0\\d\\.\\d{3}$").match(window->windowTitle()).hasMatch(),
             qPrintable(window->windowTitle()));

    const QPoint before = window->pos();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(window, QPoint(40, 30));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 30));
    QCOMPARE(window->pos(), before + QPoint(30, 20));

    window->close();
    // Previews come at most every 100 ms of wall-clock time; after this
    // much of a pause the next picture is one.
    QTest::qWait(150);
    converter.Resume();
    QTRY_VERIFY(window.isNull());
    QCOMPARE(converter.Task(0).PreviewFlags() & engine::kPreviewWindow, 0);
    QTRY_COMPARE(ends.size(), std::size_t{2});
    QVERIFY2(ends[0].Finished, ends[0].ErrorMessage.c_str());
    converter.ClearTasks();
  }

 private:
  std::unique_ptr<ui::TfrmProgress> m_window;
  QStringList m_calls;
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::ProgressWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ProgressWindowTest.moc"
