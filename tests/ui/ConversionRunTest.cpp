// Conversions started from the main window on the offscreen platform, with
// clips made here, a scratch home, questions answered by the test, and
// recorders in place of the desktop session, the power-off call and the
// folder opener.
#include <QImageReader>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>

#include "app/GlobalUnit.h"
#include "app/Settings.h"
#include "platform/Power.h"
#include "probe/AVProbe.h"
#include "support/FileSizeLimit.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"
#include "ui/DesktopSession.h"
#include "ui/ExceptionHandler.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/QtDispatcher.h"
#include "ui/ScriptedQuestions.h"
#include "ui/WinMain.h"
#include "ui/WinProgress.h"

namespace reelsmith::test {
namespace {

using namespace std::chrono_literals;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The session's services, recorded.
class RecordingSession final : public ui::TDesktopSession {
 public:
  std::unique_ptr<ui::TSleepInhibition> InhibitSleep(const QString& why) override {
    reasons << why;
    ++held;
    return std::make_unique<Hold>(*this);
  }
  void NotifyBatchEnded(int converted, int failed) override { notified << QString("%1/%2").arg(converted).arg(failed); }

  int held = 0;  // inhibitions not released yet
  QStringList reasons;
  QStringList notified;  // "converted/failed"

 private:
  struct Hold final : ui::TSleepInhibition {
    explicit Hold(RecordingSession& session) : session(session) {}
    ~Hold() override { --session.held; }
    RecordingSession& session;
  };
};


}  // namespace

class ConversionRunTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    for (const char* name : {"one.mp4", "two.mp4", "three.mp4"})
      QVERIFY(MakeClip(m_clips.File(name), {.seconds = 1.0, .width = 160, .height = 120}).empty());
    // Long enough for several progress reports while it converts.
    QVERIFY(MakeClip(m_clips.File("long.mp4"), {.seconds = kLongSeconds, .width = 640, .height = 480}).empty());
  }

  void init() {
    m_home = std::make_unique<ScopedHome>();
    m_questions = std::make_unique<ScriptedQuestions>();
    m_session = std::make_unique<RecordingSession>();
    ui::SetDesktopSession(m_session.get());
    m_powerOffs.clear();
    m_previousPowerOff = platform::SetPowerOffFunction([this] {
      m_powerOffs << m_files->Progress(m_files->rowCount() - 1);
      return true;
    });
    m_opened.clear();
    m_window = std::make_unique<ui::TfrmMain>();
    m_window->SetDesktopOpener([this](const std::string& target) {
      m_opened << Q(target) + " at " + m_files->Progress(m_files->rowCount() - 1);
      return true;
    });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_files = qobject_cast<ui::TFileListModel*>(m_window->findChild<ui::TFileListView*>("lvFIles")->model());
    QVERIFY(m_files);
  }

  void cleanup() {
    m_window.reset();
    ui::SetDesktopSession(nullptr);
    platform::SetPowerOffFunction(m_previousPowerOff);
    m_session.reset();
    m_questions.reset();
    m_home.reset();
  }

  // Three rows, the second unchecked: two tasks in list order, the second
  // reporting into the third row; the folder opens and the machine powers
  // off once, after the last task; the machine is kept awake meanwhile; the
  // user was looking, so no notification.
  void CheckedRowsConvertAndTheEndActionsFollowTheLastTask() {
    const Watchdog watchdog(180s);
    AddAndWait({"one.mp4", "two.mp4", "three.mp4"});
    m_files->SetChecked(1, false);
    QStringList changes;  // "row:text" of the Progress column, in order
    connect(m_files, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from) {
      if (from.column() == ui::kProgressColumn) changes << QString("%1:%2").arg(from.row()).arg(m_files->Progress(from.row()));
    });

    Button("btnStart")->click();
    ui::TfrmProgress* progress = ProgressWindow();
    QVERIFY(progress && progress->isVisible());
    QCOMPARE(m_session->held, 1);
    QCOMPARE(m_session->reasons, QStringList{"Converting videos"});
    for (const char* name : {"btnAdd", "btnRemove", "btnClear", "btnStart"}) QVERIFY(!Button(name)->isEnabled());
    QVERIFY(progress->findChild<QCheckBox*>("ckOpen")->isChecked());
    progress->findChild<QCheckBox*>("ckShutDown")->setChecked(true);

    QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 60000);
    QCOMPARE(m_files->Progress(0), QString("100%"));
    QCOMPARE(m_files->Progress(1), QString());
    QCOMPARE(m_files->Progress(2), QString("100%"));
    QVERIFY2(changes.filter(QRegularExpression("^1:")).isEmpty(), qPrintable(changes.join(' ')));
    const qsizetype firstOfRow2 = changes.indexOf(changes.filter(QRegularExpression("^2:")).value(0));
    QVERIFY2(changes.indexOf("0:100%") < firstOfRow2, qPrintable(changes.join(' ')));
    const QString folder = Q(app::ReadSetting(m_window->GlobalObject()->SettingsIniPath(), app::settings::kOutputDir));
    QCOMPARE(m_opened, QStringList{folder + " at 100%"});
    QCOMPARE(m_powerOffs, QStringList{"100%"});
    QCOMPARE(m_session->held, 0);
    QVERIFY(m_session->notified.isEmpty());
    for (const char* name : {"btnAdd", "btnRemove", "btnClear", "btnStart"}) QVERIFY(Button(name)->isEnabled());
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"one_(new).mp4", "three_(new).mp4"}));
  }

  // While a task converts, the main thread keeps running the progress
  // window's timer and painting its preview: between the task's first and
  // last report in the middle of its run, both went on.
  void TheWindowKeepsDrawingWhileATaskRuns() {
    const Watchdog watchdog(180s);
    AddAndWait({"long.mp4"});
    struct Seen {
      int ticks, paints;
    };
    std::vector<Seen> atReports;
    int ticks = 0, paints = 0;
    PaintCounter counter(paints);
    connect(m_files, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from) {
      const QString text = m_files->Progress(0);
      if (from.column() == ui::kProgressColumn && !text.isEmpty() && text != "100%") atReports.push_back({ticks, paints});
    });
    Button("btnStart")->click();
    ui::TfrmProgress* progress = ProgressWindow();
    connect(progress->findChild<QTimer*>("Timer1"), &QTimer::timeout, this, [&] { ++ticks; });
    progress->findChild<QWidget*>("imgPreview")->installEventFilter(&counter);
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 120000);
    QCOMPARE(m_files->Progress(0), QString("100%"));
    QVERIFY2(atReports.size() >= 2, qPrintable(QString::number(atReports.size())));
    QVERIFY2(atReports.back().ticks - atReports.front().ticks >= 3,
             qPrintable(QString("%1 -> %2").arg(atReports.front().ticks).arg(atReports.back().ticks)));
    QVERIFY2(atReports.back().paints - atReports.front().paints >= 2,
             qPrintable(QString("%1 -> %2").arg(atReports.front().paints).arg(atReports.back().paints)));
  }

  // Cancel during the first of two tasks: Pause and Resume swap on the
  // way, the snapshot button saves the preview without opening the folder;
  // the window closes at once, the sleep hold goes, the second task never
  // runs, the commands come back, and the stopped output plays.
  void CancelDuringTheFirstTaskKeepsAPlayableOutput() {
    const Watchdog watchdog(180s);
    AddAndWait({"long.mp4", "one.mp4"});
    PauseAtTheFirstReport();
    Button("btnStart")->click();
    ui::TfrmProgress* progress = ProgressWindow();
    auto* pause = progress->findChild<QPushButton*>("btnPause");
    auto* resume = progress->findChild<QPushButton*>("btnResume");
    QTRY_VERIFY_WITH_TIMEOUT(resume->isEnabled(), 60000);
    QVERIFY(!pause->isEnabled());
    resume->click();
    QVERIFY(pause->isEnabled());
    QVERIFY(!resume->isEnabled());
    pause->click();
    QVERIFY(!pause->isEnabled());
    QVERIFY(resume->isEnabled());

    QTRY_VERIFY(!progress->PreviewFrame().isNull());
    progress->findChild<QToolButton*>("imgbtnSnap")->click();
    const QString snapshots =
        Q(app::ReadSetting(m_window->GlobalObject()->SettingsIniPath(), app::settings::kSnapOutputDir));
    QCOMPARE(QDir(snapshots).entryList({"Snapshot_*"}, QDir::Files, QDir::Name),
             (QStringList{"Snapshot_full.bmp", "Snapshot_full.jpg", "Snapshot_small.bmp", "Snapshot_small.jpg"}));
    QCOMPARE(QImageReader(snapshots + "/Snapshot_full.bmp").size(), progress->PreviewFrame().size());
    QVERIFY(m_opened.isEmpty());

    const int reached = m_files->Progress(0).chopped(1).toInt();
    QCOMPARE(m_session->held, 1);
    progress->findChild<QPushButton*>("btnCancel")->click();
    QVERIFY(!progress->isVisible());
    QCOMPARE(m_session->held, 0);
    QTRY_VERIFY(Button("btnStart")->isEnabled());
    QVERIFY(Button("btnAdd")->isEnabled());
    // The stopped task's last report counts; nothing marks it failed.
    const QRegularExpressionMatch stoppedAt = QRegularExpression("^(\\d+)%$").match(m_files->Progress(0));
    QVERIFY2(stoppedAt.hasMatch(), qPrintable(m_files->Progress(0)));
    QVERIFY(stoppedAt.captured(1).toInt() >= reached && stoppedAt.captured(1).toInt() < 100);
    QCOMPARE(m_files->Progress(1), QString());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_powerOffs.isEmpty());
    QVERIFY(m_session->notified.isEmpty());

    const QString folder = Q(app::ReadSetting(m_window->GlobalObject()->SettingsIniPath(), app::settings::kOutputDir));
    QCOMPARE(QDir(folder).entryList({"one*", "long*"}, QDir::Files), QStringList{"long_(new).mp4"});
    probe::TAVProbe stopped;
    QVERIFY2(stopped.LoadFile((folder + "/long_(new).mp4").toStdString(), ""), stopped.LastErrMsg().c_str());
    QCOMPARE(stopped.VideoStreamCount(), 1);
    const std::int64_t length = stopped.GetFileStreamInfo().Duration;
    QVERIFY2(length > 0 && length < kLongSeconds * 1'000'000, qPrintable(QString::number(length)));
  }

  // Cancel pressed while the last task's end is being shown, with the
  // run's end already on its way: the stop and the run's end both complete,
  // and the next Start works.
  void CancelAsTheRunEnds() {
    const Watchdog watchdog(180s);
    AddAndWait({"one.mp4"});
    connect(m_files, &QAbstractItemModel::dataChanged, this, [this] {
      if (m_files->Progress(0) == "100%" && ProgressWindow()->isVisible())
        ProgressWindow()->findChild<QPushButton*>("btnCancel")->click();
    });
    Button("btnStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressWindow()->isVisible(), 60000);
    QTRY_VERIFY(Button("btnStart")->isEnabled());
    QCOMPARE(m_session->held, 0);
    Button("btnStart")->click();
    QVERIFY(ProgressWindow()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressWindow()->isVisible(), 60000);
    QCOMPARE(m_files->Progress(0), QString("100%"));
  }

  // The program going away in the middle of a run stops the run and lets
  // the machine sleep again; what the run had posted meanwhile does nothing.
  void TheProgramGoesWhileARunIsUnderWay() {
    const Watchdog watchdog(180s);
    AddAndWait({"long.mp4", "one.mp4"});
    PauseAtTheFirstReport();
    Button("btnStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(ProgressWindow()->findChild<QPushButton*>("btnResume")->isEnabled(), 60000);
    QCOMPARE(m_session->held, 1);
    m_window.reset();
    QCOMPARE(m_session->held, 0);
    for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
    QVERIFY(m_session->notified.isEmpty());
  }

  // A task that fails on the way keeps the percentage it reached, marked
  // as failed, with the reason in the row's tooltip and the log; the end
  // actions do not run after a failed last task.
  void AFailedTaskShowsWhyInItsRow() {
    const Watchdog watchdog(180s);
    AddAndWait({"long.mp4"});
    PauseAtTheFirstReport();
    Button("btnStart")->click();
    ui::TfrmProgress* progress = ProgressWindow();
    QTRY_VERIFY_WITH_TIMEOUT(progress->findChild<QPushButton*>("btnResume")->isEnabled(), 60000);
    const int reached = m_files->Progress(0).chopped(1).toInt();
    const QString output =
        Q(app::ReadSetting(m_window->GlobalObject()->SettingsIniPath(), app::settings::kOutputDir)) +
        "/long_(new).mp4";
    {
      const FileSizeLimit full(static_cast<rlim_t>(QFileInfo(output).size()) + 1);
      progress->findChild<QPushButton*>("btnResume")->click();
      QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 60000);
    }
    const QRegularExpressionMatch failed = QRegularExpression("^(\\d+)% failed$").match(m_files->Progress(0));
    QVERIFY2(failed.hasMatch(), qPrintable(m_files->Progress(0)));
    QVERIFY(failed.captured(1).toInt() >= reached);
    const QString why = m_files->Note(0);
    QVERIFY2(why.contains("File too large"), qPrintable(why));
    QCOMPARE(m_files->index(0, 3).data(Qt::ToolTipRole).toString(), why);
    QVERIFY(m_window->findChild<QPlainTextEdit*>("mmoLog")->toPlainText().contains(m_files->Caption(0) + ": " + why));
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_session->held, 0);
  }

  // Start with nothing checked warns and does nothing else. A row whose
  // file went away gets no task: "failed" and the reason in its row. The
  // batch's end is told to the desktop when the user looks elsewhere.
  void StartNeedsCheckedRowsAndTellsTheDesktopWhenNobodyLooks() {
    const Watchdog watchdog(180s);
    TempDir gone;
    const std::string vanishing = gone.File("vanishing.mp4");
    std::filesystem::copy_file(m_clips.File("two.mp4"), vanishing);
    AddAndWait({"one.mp4", Q(vanishing)});
    m_files->SetChecked(0, false);
    m_files->SetChecked(1, false);
    Button("btnStart")->click();
    QVERIFY(!ProgressWindow());
    QCOMPARE(m_questions->told.size(), std::size_t{1});
    QCOMPARE(Q(m_questions->told[0].message), QString("Warning|Please select a file by clicking the check box!"));

    m_files->SetChecked(0, true);
    m_files->SetChecked(1, true);
    std::filesystem::remove(vanishing);
    QWidget elsewhere;
    Button("btnStart")->click();
    QCOMPARE(m_files->Progress(1), QString("failed"));
    QVERIFY(!m_files->Note(1).isEmpty());
    QVERIFY(m_window->findChild<QPlainTextEdit*>("mmoLog")->toPlainText().contains(Q(vanishing) + ": "));
    ui::TfrmProgress* progress = ProgressWindow();
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 60000);
    QCOMPARE(m_session->notified, QStringList{"1/1"});
    QCOMPARE(m_files->Progress(0), QString("100%"));
  }

 private:
  static constexpr double kLongSeconds = 20.0;

  // Counts the paint events of the widgets it watches.
  class PaintCounter : public QObject {
   public:
    explicit PaintCounter(int& paints) : m_paints(paints) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++m_paints;
      return QObject::eventFilter(watched, event);
    }

   private:
    int& m_paints;
  };

  QToolButton* Button(const char* name) { return m_window->findChild<QToolButton*>(name); }
  ui::TfrmProgress* ProgressWindow() { return m_window->findChild<ui::TfrmProgress*>(); }

  // Clip names are those made here; other paths are taken as they are.
  void AddAndWait(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) paths << (name.contains('/') ? name : Q(m_clips.File(name.toStdString())));
    m_window->AddFiles(paths);
    QTRY_COMPARE(m_files->rowCount(), paths.size());
  }

  // Presses Pause as soon as the first row shows a percentage short of 100.
  void PauseAtTheFirstReport() {
    connect(m_files, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from) {
      const QString text = m_files->Progress(0);
      if (from.row() != 0 || from.column() != ui::kProgressColumn || text.isEmpty() || text == "100%") return;
      auto* pause = ProgressWindow()->findChild<QPushButton*>("btnPause");
      if (pause->isEnabled() && !m_pausedOnce) pause->click();
      m_pausedOnce = true;
    });
    m_pausedOnce = false;
  }

  TempDir m_clips;
  ui::TQtDispatcher m_dispatcher;
  std::unique_ptr<ScopedHome> m_home;
  std::unique_ptr<ScriptedQuestions> m_questions;
  std::unique_ptr<RecordingSession> m_session;
  platform::PowerOffFunction m_previousPowerOff;
  std::unique_ptr<ui::TfrmMain> m_window;
  ui::TFileListModel* m_files = nullptr;
  QStringList m_opened;     // "target at <last row's Progress>"
  QStringList m_powerOffs;  // the last row's Progress at each power-off
  bool m_pausedOnce = false;
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::ConversionRunTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ConversionRunTest.moc"
