// The program's frame: the dispatcher on Qt's event loop, the exception
// handler, and the folder chooser.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine/FFmpegException.h"
#include "platform/MainThreadDispatcher.h"
#include "support/TempDir.h"
#include "ui/DirectoryChooser.h"
#include "ui/ExceptionHandler.h"
#include "ui/QtDispatcher.h"
#include "ui/ScriptedQuestions.h"

namespace reelsmith::test {

class FrameTest : public QObject {
  Q_OBJECT

 private slots:
  // A worker's waiting call runs in the main thread from the event loop;
  // posted calls keep their order; a main thread that waits serves both.
  void DispatcherRunsWorkerCallsInTheMainThread() {
    ui::TQtDispatcher dispatcher;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> order;  // main thread
    std::thread::id ranIn;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      for (int i = 0; i < 3; ++i) platform::PostToMainThread([&order, i] { order.push_back(i); });
      platform::RunInMainThread([&] { ranIn = std::this_thread::get_id(); });
      done = true;
    });
    QTRY_VERIFY(done.load());
    worker.join();
    QCOMPARE(ranIn, mainThread);
    QCOMPARE(order, (std::vector<int>{0, 1, 2}));

    // Served while the main thread waits outside Qt's loop.
    done = false;
    std::thread second([&] {
      platform::RunInMainThread([] {});
      done = true;
    });
    platform::WaitServingMainThread([&](std::chrono::milliseconds slice) {
      std::this_thread::sleep_for(std::min(slice, std::chrono::milliseconds(1)));
      return done.load();
    });
    second.join();
  }

  // What escapes an event handler is shown with a closing full stop, a
  // warning for the engine's errors and an error otherwise, and the event
  // loop goes on.
  void ExceptionsEscapingHandlersAreShownAndTheProgramGoesOn() {
    ScriptedQuestions questions;
    ui::TQtDispatcher dispatcher;
    QApplication::setApplicationDisplayName("Reelsmith");
    QTimer::singleShot(0, [] { throw std::runtime_error("Disk is full"); });
    QTimer::singleShot(0, [] { throw engine::FFmpegException("Invalid frame size!"); });
    std::thread([] { platform::PostToMainThread([] { throw std::runtime_error("Posted call failed."); }); }).join();
    QTRY_COMPARE(questions.told.size(), std::size_t{3});
    QCOMPARE(questions.told[0].message, std::string("Reelsmith|Disk is full."));
    QVERIFY(questions.told[0].icon == ui::TMessageIcon::Error);
    QCOMPARE(questions.told[1].message, std::string("Reelsmith|Invalid frame size!"));
    QVERIFY(questions.told[1].icon == ui::TMessageIcon::Warning);
    QCOMPARE(questions.told[2].message, std::string("Reelsmith|Posted call failed."));
    bool stillRunning = false;
    QTimer::singleShot(0, [&] { stillRunning = true; });
    QTRY_VERIFY(stillRunning);
  }

  // "Ok" takes the selected folder; "Cancel" leaves no result; the chooser
  // opens at the start folder, or the nearest one above it that exists.
  void FolderChooserReturnsTheSelectedFolder() {
    ScriptedQuestions questions;
    TempDir dir;
    const QString base = QString::fromStdString(dir.path());
    QVERIFY(QDir().mkpath(base + "/out"));
    ui::TfmDirectory chooser;
    chooser.SetStartFolder(base + "/out/missing/deeper");
    chooser.show();
    QTRY_COMPARE(QDir(chooser.SelectedFolder()).canonicalPath(), QDir(base + "/out").canonicalPath());
    // ...and shown in the tree, once the folders above it are read.
    auto* tree = chooser.findChild<QTreeView*>();
    QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()).center()));
    chooser.accept();
    QCOMPARE(QDir(chooser.Result()).canonicalPath(), QDir(base + "/out").canonicalPath());

    chooser.show();
    chooser.reject();
    QVERIFY(chooser.Result().isEmpty());
    QVERIFY(questions.told.empty());
  }
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::FrameTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "FrameTest.moc"
