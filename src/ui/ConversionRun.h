// The main window's conversion run: the Start command, the handlers of the
// converter's events, and the progress window that follows the batch.
//
// Start builds one task per checked row (app::BuildConversionTasks) and
// shows the progress window, whose showing starts the run; the command
// returns at once, and the window, application-modal, keeps the rest of
// the program out of reach until the run has ended. The converter's events
// arrive in its threads, which never wait for the main thread: progress
// reports and task ends are posted to it as copies, in the order they
// happened, and preview frames go through a one-picture mailbox that the
// main thread empties. The run ends when the converter reports it (task
// position -1): the commands come back, the task list is cleared and the
// window closes.
//
// Main thread only, apart from the event handlers' first steps, which run
// in the converter's threads as noted beside them. The converter, the
// global object and the rows outlive the run object; destroying it stops a
// run still going.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/GlobalUnit.h"
#include "component/VAvudaZOZ.h"
#include "edit/FilesRecord.h"
#include "ui/DesktopSession.h"

class QWidget;

namespace reelsmith::ui {

class TFileListModel;
class TfrmProgress;

inline constexpr char kNoCheckedRow[] = "Please select a file by clicking the check box!";
// Why the machine is kept awake, as the login manager shows it.
inline constexpr char kInhibitReason[] = "Converting videos";

class TConversionRun : public QObject {
  Q_OBJECT

 public:
  // What the run needs of the main window.
  struct THost {
    std::function<void()> StopPreview;
    // Opens the output folder exactly as the window's "Open" button does.
    std::function<void()> OpenOutputFolder;
    // Add, Remove, Clear and Start (buttons and menu items): false while a
    // run lasts, true when it has ended.
    std::function<void(bool)> EnableCommands;
    std::function<void(const QString&)> Log;
  };

  // Connects the converter's events (frame hook, preview frames, progress,
  // task end), asks for preview frames and has the events raised in the
  // converter's own threads.
  // `mainWindow` becomes the progress window's parent.
  TConversionRun(component::TVAvudaZOZ& converter, const app::TGlobalObject& global, TFileListModel& files,
                 QWidget* mainWindow, THost host);
  // Disconnects the events and stops a run still going (serving the event
  // loop while it waits); nothing posted by the run runs afterwards.
  ~TConversionRun() override;
  TConversionRun(const TConversionRun&) = delete;
  TConversionRun& operator=(const TConversionRun&) = delete;

  // The Start command (btnStartClick).
  void Start();

  // Task position -> row of the file list, for the last Start.
  const std::vector<int>& TaskRows() const { return m_taskRows; }
  // Null until the first run.
  TfrmProgress* ProgressWindow() const { return m_progress.get(); }

 private:
  // Event handlers, in the main thread unless noted.
  void CCAVCCustomHook(component::PHookInfo hook);  // in the task's worker
  void MailPreviewFrame(const component::TPreviewInfo& info, const std::weak_ptr<bool>& alive);  // in the task's worker
  void CCAVCPreviewBitmap();  // takes the mailbox's frame
  void CCAVCProgress(const component::TProgressInfo& info);
  void CCAVCTerminate(const component::TTerminateInfo& info);
  void TaskEnded(const component::TTerminateInfo& info);
  void RunEnded();
  // The progress window's close: stops the run and waits for it.
  void StopAndWait();
  void SaveSnapshot();
  void MakeProgressWindow();

  component::TVAvudaZOZ& m_converter;
  const app::TGlobalObject& m_global;
  TFileListModel& m_files;
  QWidget* m_mainWindow;
  THost m_host;
  // Every call the run posts to the main thread holds a weak reference and
  // does nothing once the run object is gone.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

  std::vector<int> m_taskRows;  // TaskRows; replaced by Start only
  // Task position -> the row's record; read by the frame hook in the
  // workers, so replaced only while no run goes.
  std::vector<const edit::TlvFilesRecord*> m_taskRecords;
  int m_converted = 0;  // tasks of this run that finished
  int m_failed = 0;     // tasks that failed and checked rows that got no task
  bool m_cancelled = false;      // the progress window closed before the run's end
  bool m_stopping = false;       // inside StopAndWait
  bool m_runEndWaiting = false;  // the run end arrived inside StopAndWait; handled after it
  std::unique_ptr<TSleepInhibition> m_inhibition;  // held from the run's start to its end
  std::unique_ptr<TfrmProgress> m_progress;        // child of the main window; made by the first run

  // The newest preview frame, dropped in by the worker; an older one not
  // taken yet is replaced.
  std::mutex m_frameLock;
  QImage m_mailedFrame;          // guarded by m_frameLock
  bool m_frameCallPosted = false;  // guarded by m_frameLock: a call that takes m_mailedFrame is queued
};

}  // namespace reelsmith::ui
