// The trim dialog opened from the main window's Trim command on the
// offscreen platform, playing a one-minute clip made here with SDL's dummy
// sound driver: the range bar under the mouse and the keyboard, "Ok" with
// its record values and "Trimmed Length" column, "&Default", reopening.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "edit/FilesRecord.h"
#include "edit/windows/WinTrim.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"
#include "ui/ExceptionHandler.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/NamedControls.h"
#include "ui/PreviewPane.h"
#include "ui/QtDispatcher.h"
#include "ui/ModalSteps.h"
#include "ui/ScriptedQuestions.h"
#include "ui/TrackBar.h"
#include "ui/TrackBar2.h"
#include "ui/WinMain.h"

namespace reelsmith::test {
namespace {

using edit::windows::TfrmTrim;

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kOpenTimeoutMs = 15000;
constexpr std::int64_t kSecond = 1'000'000;
constexpr int kHalfThumb = ui::TTrackBar2::kThumbWidth / 2;

// The press x that puts the start thumb on `second` of a 60 s file (the
// start is measured over the whole bar), and the end thumb (over the
// usable width).
int StartXFor(int second) {
  return static_cast<int>(std::ceil(second * TfrmTrim::kRangeBarWidth / 60.0)) + kHalfThumb;
}
int EndXFor(int second, const TfrmTrim& trim) {
  return static_cast<int>(std::ceil(second * trim.UsableWidth() / 60.0)) + kHalfThumb;
}

}  // namespace

class TrimDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(MakeClip(m_clips.File("minute.mp4"),
                     {.seconds = 60.0, .width = 160, .height = 120, .frameRateNum = 10, .channels = 1})
                .empty());
  }

  void init() {
    m_home = std::make_unique<ScopedHome>();
    m_questions = std::make_unique<ScriptedQuestions>();
    m_window = std::make_unique<ui::TfrmMain>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view = m_window->findChild<ui::TFileListView*>("lvFIles");
    m_files = qobject_cast<ui::TFileListModel*>(m_view->model());
    m_trim = m_window->findChild<TfrmTrim*>();
    QVERIFY(m_files && m_trim);
    m_window->AddFiles({Q(m_clips.File("minute.mp4"))});
    QTRY_COMPARE(m_files->rowCount(), 1);
    QCOMPARE(m_files->data(m_files->index(0, ui::kTrimmedLengthColumn), Qt::DisplayRole).toString(), QString("60"));
  }

  void cleanup() {
    m_window.reset();
    m_questions.reset();
    m_home.reset();
  }

  // Ranges chosen with the mouse; "Ok" stores them in microseconds and
  // shows the kept seconds. -1: that thumb is not touched.
  void OkStoresTheRangeChosenWithTheMouse_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<qint64>("trimStart");
    QTest::addColumn<qint64>("trimLength");
    QTest::addColumn<QString>("column");
    QTest::newRow("untouched") << -1 << -1 << qint64{0} << qint64{0} << QString("60");
    QTest::newRow("10 to 20") << 10 << 20 << qint64{10 * kSecond} << qint64{10 * kSecond} << QString("10");
    QTest::newRow("10 to 60") << 10 << -1 << qint64{10 * kSecond} << qint64{50 * kSecond} << QString("50");
    QTest::newRow("0 to 60, the start moved there and back") << 0 << -1 << qint64{0} << qint64{0} << QString("60");
  }
  void OkStoresTheRangeChosenWithTheMouse() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(qint64, trimStart);
    QFETCH(qint64, trimLength);
    QFETCH(QString, column);
    RunTrim([&](TfrmTrim& trim) {
      QCOMPARE(trim.LengthSec(), std::int64_t{60});
      QCOMPARE(trim.StartX(), 0);
      QCOMPARE(trim.EndX(), trim.UsableWidth());
      if (start >= 0) {
        // From the bar's left end, so that the start thumb is the one taken.
        Drag(3, StartXFor(std::max(start, 10)));
        QCOMPARE(trim.TrimStartSec(), std::int64_t{std::max(start, 10)});
        QCOMPARE(trim.StartX(), StartXFor(std::max(start, 10)) - kHalfThumb);
        if (start == 0) Drag(StartXFor(10), 3);
        QCOMPARE(trim.TrimStartSec(), std::int64_t{start});
      }
      if (end >= 0) {
        Drag(trim.UsableWidth() - 6, EndXFor(end, trim));
        QCOMPARE(trim.TrimEndSec(), std::int64_t{end});
      }
      // The moved thumb's second is shown: the picture went there.
      if (start > 0 && end < 0)
        QTRY_VERIFY_WITH_TIMEOUT(Label("lblTime") == "0:00:10" || Label("lblTime") == "0:00:11", kOpenTimeoutMs);
      QCOMPARE(Edit("edtStart"), ui::FormatHMS(trim.TrimStartSec()));
      QCOMPARE(Edit("edtTrimLength"), ui::FormatHMS(trim.TrimEndSec()));
      Click("btnOk");
    });
    QCOMPARE(Record().TrimStart, std::int64_t{trimStart});
    QCOMPARE(Record().TrimLength, std::int64_t{trimLength});
    QCOMPARE(Column(), column);
  }

  // Trim stops the main window's preview first, and with no row selected
  // it works on the first one, which it selects; the start thumb is not
  // pushed off the bar's left end for it.
  void TrimStopsThePreviewAndTakesTheFirstRow() {
    auto* pane = m_window->findChild<ui::TPreviewPane*>();
    m_window->findChild<QToolButton*>("imgbtnPlay")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!pane->Stopped(), kOpenTimeoutMs);
    m_view->clearSelection();
    m_view->setCurrentIndex({});
    QCOMPARE(m_view->SelectedRow(), -1);
    RunTrim([&](TfrmTrim& trim) {
      QVERIFY(pane->Stopped());
      QCOMPARE(m_view->SelectedRow(), 0);
      QVERIFY(trim.Opened());
      // The thumbs sit at the bar's ends, however the row became current.
      QCOMPARE(trim.StartX(), 0);
      QCOMPARE(trim.EndX(), trim.UsableWidth());
      Click("btnCancel");
    });
  }

  // Once the range is shorter than two seconds a drag no longer moves a
  // thumb; a press still does.
  void DraggingStopsBelowTwoSeconds() {
    m_files->Record(0).TrimStart = 30 * kSecond;
    m_files->Record(0).TrimLength = 1 * kSecond;
    RunTrim([&](TfrmTrim& trim) {
      auto* bar = trim.findChild<ui::TTrackBar2*>("trcPosition");
      const int y = bar->height() / 2;
      const int startX = trim.StartX();
      QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(startX - 20, y));
      QCOMPARE(trim.StartX(), startX - 20 - kHalfThumb);  // the press moved it: 3 seconds now
      QTest::mouseMove(bar, QPoint(startX - 200, y));
      QVERIFY(trim.StartX() < startX - 100);  // the range is long enough to drag
      QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(startX - 200, y));

      bar->setFocus();
      bar->SetActiveThumb(ui::TTrackBar2::TThumb::Lower);
      for (int i = 0; i < 4; ++i) QTest::keyClick(bar, Qt::Key_Right, Qt::ShiftModifier);
      QCOMPARE(trim.TrimEndSec() - trim.TrimStartSec(), std::int64_t{0});
      const int held = trim.StartX();
      QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(held + kHalfThumb, y));
      QTest::mouseMove(bar, QPoint(held - 150, y));
      QCOMPARE(trim.StartX(), held);
      QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(held + kHalfThumb, y));
      Click("btnCancel");
    });
  }

  // Reopening shows the stored range; Cancel keeps the record as it is.
  void ReopeningShowsTheStoredRange() {
    m_files->Record(0).TrimStart = 10 * kSecond;
    m_files->Record(0).TrimLength = 10 * kSecond;
    RunTrim([&](TfrmTrim& trim) {
      QCOMPARE(trim.TrimStartSec(), std::int64_t{10});
      QCOMPARE(trim.TrimEndSec(), std::int64_t{20});
      QCOMPARE(trim.StartX(), static_cast<int>(std::lround(10 / 60.0 * trim.UsableWidth())));
      QCOMPARE(trim.EndX(), static_cast<int>(std::lround(20 / 60.0 * trim.UsableWidth())));
      QCOMPARE(Edit("edtStart"), QString("0:00:10"));
      QCOMPARE(Edit("edtTrimLength"), QString("0:00:20"));
      Drag(3, StartXFor(5) - 40);
      QVERIFY(trim.TrimStartSec() < 10);
      Click("btnCancel");
    });
    QCOMPARE(Record().TrimStart, 10 * kSecond);
    QCOMPARE(Record().TrimLength, 10 * kSecond);
    QCOMPARE(Column(), QString("60"));
  }

  // The keys move the focused thumb (Shift by ten seconds; Tab goes to the
  // end thumb). A start equal to the end keeps the file from the start on:
  // TrimLength 0, and the column shows the seconds from the start to the
  // end of the file.
  void KeysMoveTheThumbsAndAStartAtTheEndKeepsTheRest() {
    RunTrim([&](TfrmTrim& trim) {
      auto* bar = trim.findChild<ui::TTrackBar2*>("trcPosition");
      bar->setFocus();
      bar->SetActiveThumb(ui::TTrackBar2::TThumb::Lower);
      for (int i = 0; i < 3; ++i) QTest::keyClick(bar, Qt::Key_Right, Qt::ShiftModifier);
      QTest::keyClick(bar, Qt::Key_Right);
      QCOMPARE(trim.TrimStartSec(), std::int64_t{31});
      QCOMPARE(trim.StartX(), static_cast<int>(std::lround(31 / 60.0 * trim.UsableWidth())));
      QTest::keyClick(bar, Qt::Key_Tab);
      QCOMPARE(bar->ActiveThumb(), ui::TTrackBar2::TThumb::Upper);
      for (int i = 0; i < 4; ++i) QTest::keyClick(bar, Qt::Key_Left, Qt::ShiftModifier);
      QCOMPARE(trim.TrimEndSec(), std::int64_t{31});  // stopped at the start
      Click("btnOk");
    });
    QCOMPARE(Record().TrimStart, 31 * kSecond);
    QCOMPARE(Record().TrimLength, std::int64_t{0});
    QCOMPARE(Column(), QString("29"));
  }

  // Mark in at the position bar's end cannot put the start on the file's
  // end: the stored start stays inside the file. Mark out takes the end.
  void MarksKeepTheRangeInsideTheFile() {
    RunTrim([&](TfrmTrim& trim) {
      auto* position = trim.findChild<ui::TTrackBar*>("trcPreview");
      QTest::keyClick(&trim, Qt::Key_Period);  // a frame step pauses
      QTRY_VERIFY(trim.findChild<QToolButton*>("imgbtnPlay")->isEnabled());
      position->setSliderDown(true);  // holds the position reports off
      position->setValue(position->maximum());
      QTest::keyClick(&trim, Qt::Key_I);
      QCOMPARE(trim.TrimStartSec(), std::int64_t{59});
      position->setValue(45);
      QTest::keyClick(&trim, Qt::Key_O);
      QCOMPARE(trim.TrimEndSec(), std::int64_t{45});
      QCOMPARE(trim.EndX(), static_cast<int>(std::lround(45 / 60.0 * trim.UsableWidth())));
      position->setSliderDown(false);
      Click("btnOk");
    });
    QCOMPARE(Record().TrimStart, 59 * kSecond);
    QCOMPARE(Record().TrimLength, std::int64_t{0});
    QVERIFY(Record().TrimStart < 60 * kSecond);
    QCOMPARE(Column(), QString("1"));
  }

  // "&Default" shows the whole file, its length with milliseconds, and
  // brings the thumbs back to the ends.
  void DefaultTakesTheWholeFile() {
    m_files->Record(0).TrimStart = 10 * kSecond;
    m_files->Record(0).TrimLength = 10 * kSecond;
    RunTrim([&](TfrmTrim& trim) {
      Click("btnDefault");
      QCOMPARE(trim.TrimStartSec(), std::int64_t{0});
      QCOMPARE(trim.TrimEndSec(), std::int64_t{60});
      QCOMPARE(Edit("edtStart"), QString("00:00:00"));
      QVERIFY2(QRegularExpression("^00:01:00\\.\\d{3}$").match(Edit("edtTrimLength")).hasMatch(),
               qPrintable(Edit("edtTrimLength")));
      QCOMPARE(trim.StartX(), 0);
      QCOMPARE(trim.EndX(), trim.UsableWidth());
      Click("btnOk");
    });
    QCOMPARE(Record().TrimStart, std::int64_t{0});
    QCOMPARE(Record().TrimLength, std::int64_t{0});
    QCOMPARE(Column(), QString("60"));
  }

  // A file that cannot be opened shows nothing to choose: "Ok" leaves the
  // record and the column as they were.
  void AFileThatCannotBeOpenedKeepsTheRecord() {
    const std::string gone = m_clips.File("gone.mp4");
    std::filesystem::copy_file(m_clips.File("minute.mp4"), gone);
    m_window->AddFiles({Q(gone)});
    QTRY_COMPARE(m_files->rowCount(), 2);
    std::filesystem::remove(gone);
    m_files->Record(1).TrimStart = 5 * kSecond;
    m_files->Record(1).TrimLength = 7 * kSecond;
    m_view->SelectRow(1);
    RunTrim([&](TfrmTrim& trim) {
      QVERIFY(!trim.Opened());
      Click("btnOk");
    });
    QCOMPARE(m_files->Record(1).TrimStart, 5 * kSecond);
    QCOMPARE(m_files->Record(1).TrimLength, 7 * kSecond);
  }

 private:
  // Runs the Trim command; `steps` run inside the modal dialog once its
  // file has opened, and must close it. A failed check closes it too.
  void RunTrim(const std::function<void(TfrmTrim&)>& steps) {
    const bool ran = RunInModal(
        [this] { m_window->findChild<QAction*>("miTrim")->trigger(); },
        [this]() -> QDialog* {
          if (!m_trim->isVisible() || (!m_trim->Opened() && Label("lblTime").isEmpty())) return nullptr;
          return m_trim;
        },
        [&](QDialog& dialog) {
          QVERIFY(QTest::qWaitForWindowExposed(&dialog));
          steps(*m_trim);
        });
    QVERIFY(ran);
    QVERIFY(!m_trim->isVisible());
  }


  // Press, moves in steps of at most 10 pixels, release: as a hand drags.
  void Drag(int from, int to) {
    auto* bar = m_trim->findChild<ui::TTrackBar2*>("trcPosition");
    const int y = bar->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
    for (int x = from; x != to;) {
      x = from < to ? std::min(x + 10, to) : std::max(x - 10, to);
      QTest::mouseMove(bar, QPoint(x, y));
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(to, y));
  }

  void Click(const char* name) { m_trim->findChild<QPushButton*>(name)->click(); }
  QString Edit(const char* name) const { return m_trim->findChild<QLineEdit*>(name)->text(); }
  QString Label(const char* name) const { return m_trim->findChild<QLabel*>(name)->text(); }
  const edit::TlvFilesRecord& Record() const { return m_files->Record(0); }
  QString Column() const {
    return m_files->data(m_files->index(0, ui::kTrimmedLengthColumn), Qt::DisplayRole).toString();
  }

  TempDir m_clips;
  ui::TQtDispatcher m_dispatcher;
  std::unique_ptr<ScopedHome> m_home;
  std::unique_ptr<ScriptedQuestions> m_questions;
  std::unique_ptr<ui::TfrmMain> m_window;
  ui::TFileListView* m_view = nullptr;
  ui::TFileListModel* m_files = nullptr;
  TfrmTrim* m_trim = nullptr;
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  qputenv("SDL_AUDIODRIVER", "dummy");
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::TrimDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TrimDialogTest.moc"
