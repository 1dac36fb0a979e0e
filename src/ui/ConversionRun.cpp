#include "ui/ConversionRun.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <utility>

#include "app/ConversionStart.h"
#include "edit/FileEditsHook.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Power.h"
#include "ui/FileListModel.h"
#include "ui/BitmapImage.h"
#include "ui/Questions.h"
#include "ui/SnapshotFiles.h"
#include "ui/WinProgress.h"

namespace reelsmith::ui {
namespace {

// The user is not looking at the program: neither the main window nor one
// of its dialogs (the progress window among them) is the active window.
bool ProgramInactive(const QWidget* mainWindow) {
  for (const QWidget* window = QApplication::activeWindow(); window; window = window->parentWidget())
    if (window == mainWindow) return false;
  return true;
}

}  // namespace

TConversionRun::TConversionRun(component::TVAvudaZOZ& converter, const app::TGlobalObject& global,
                               TFileListModel& files, QWidget* mainWindow, THost host)
    : m_converter(converter), m_global(global), m_files(files), m_mainWindow(mainWindow), m_host(std::move(host)) {
  const std::weak_ptr<bool> alive = m_alive;
  // The handlers run in the converter's threads and only post: a worker
  // that waited for the main thread would lose its time to whatever the
  // main thread is doing.
  m_converter.SetTriggerEventInMainThread(false);
  m_converter.SetPreviewBitmap(true);
  m_converter.SetOnCustomHook([this](component::TFFBaseComponent*, component::PHookInfo hook) {
    CCAVCCustomHook(hook);
  });
  m_converter.SetOnPreviewBitmap([this, alive](component::TFFBaseComponent*, const component::TPreviewInfo& info) {
    MailPreviewFrame(info, alive);
  });
  m_converter.SetOnProgress([this, alive](component::TFFBaseComponent*, component::PProgressInfo info) {
    platform::PostToMainThread([this, alive, report = *info] {
      if (!alive.expired()) CCAVCProgress(report);
    });
  });
  m_converter.SetOnTerminate([this, alive](component::TFFBaseComponent*, const component::TTerminateInfo& info) {
    platform::PostToMainThread([this, alive, info] {
      if (!alive.expired()) CCAVCTerminate(info);
    });
  });
}

TConversionRun::~TConversionRun() {
  m_alive.reset();
  m_converter.SetOnCustomHook(nullptr);
  m_converter.SetOnPreviewBitmap(nullptr);
  m_converter.SetOnProgress(nullptr);
  m_converter.SetOnTerminate(nullptr);
  // A handler may still be running in a worker with the copy it took.
  m_converter.Stop(true);
}

void TConversionRun::Start() {
  if (m_converter.Working()) return;
  std::vector<app::TConversionRow> rows;
  for (int row = 0; row < m_files.rowCount(); ++row) rows.push_back({&m_files.Record(row), m_files.IsChecked(row)});
  if (std::none_of(rows.begin(), rows.end(), [](const app::TConversionRow& row) { return row.Checked; })) {
    Questions().Tell(TMessageIcon::Warning, app::kWarningCaption, kNoCheckedRow);
    return;
  }
  m_host.StopPreview();
  // What a previous run said about these rows no longer holds.
  for (int row = 0; row < m_files.rowCount(); ++row) {
    if (!rows[static_cast<size_t>(row)].Checked) continue;
    m_files.SetProgress(row, QString());
    m_files.SetNote(row, QString());
  }

  app::TConversionTasks tasks = app::BuildConversionTasks(m_converter, m_global, rows, Questions());
  m_taskRows = std::move(tasks.TaskRows);
  m_taskRecords.clear();
  for (const int row : m_taskRows) m_taskRecords.push_back(&m_files.Record(row));
  m_converted = 0;
  m_failed = static_cast<int>(tasks.Failures.size());
  m_cancelled = false;
  for (const app::TRowFailure& failure : tasks.Failures) {
    const QString message = QString::fromStdString(failure.ErrorMessage);
    m_files.SetProgress(failure.Row, "failed");
    m_files.SetNote(failure.Row, message);
    m_host.Log(m_files.Caption(failure.Row) + ": " + message);
  }
  if (m_taskRows.empty()) {
    m_converter.ClearTasks();
    return;
  }

  m_host.EnableCommands(false);
  m_inhibition = DesktopSession().InhibitSleep(kInhibitReason);
  MakeProgressWindow();
  m_progress->ShowForRun();
  try {
    m_converter.StartTask(1);
  } catch (...) {
    // Nothing started: no run end will come.
    const std::exception_ptr failure = std::current_exception();
    m_converter.ClearTasks();
    m_inhibition.reset();
    m_host.EnableCommands(true);
    m_progress->close();
    std::rethrow_exception(failure);
  }
}

void TConversionRun::MakeProgressWindow() {
  if (m_progress) return;
  TfrmProgress::THandlers handlers;
  handlers.Pause = [this] { m_converter.Pause(); };
  handlers.Resume = [this] { m_converter.Resume(); };
  handlers.StopAndWait = [this] { StopAndWait(); };
  handlers.Snapshot = [this] { SaveSnapshot(); };
  m_progress = std::make_unique<TfrmProgress>(std::move(handlers), m_mainWindow);
}

// In the task's worker; the records stay in place while the run lasts.
void TConversionRun::CCAVCCustomHook(component::PHookInfo hook) {
  edit::ApplyFileEdits(*hook, *m_taskRecords.at(static_cast<size_t>(hook->TaskIndex)));
}

// In the task's worker: the frame is copied and left for the main thread.
void TConversionRun::MailPreviewFrame(const component::TPreviewInfo& info, const std::weak_ptr<bool>& alive) {
  if (!info.Bitmap) return;
  QImage frame = ImageFromBitmap(*info.Bitmap);
  if (frame.isNull()) return;
  {
    std::lock_guard<std::mutex> hold(m_frameLock);
    m_mailedFrame.swap(frame);
    if (std::exchange(m_frameCallPosted, true)) return;
  }
  platform::PostToMainThread([this, alive] {
    if (!alive.expired()) CCAVCPreviewBitmap();
  });
}

void TConversionRun::CCAVCPreviewBitmap() {
  QImage frame;
  {
    std::lock_guard<std::mutex> hold(m_frameLock);
    frame.swap(m_mailedFrame);
    m_frameCallPosted = false;
  }
  if (m_progress && !frame.isNull()) m_progress->SetPreviewFrame(std::move(frame));
}

void TConversionRun::CCAVCProgress(const component::TProgressInfo& info) {
  if (!m_progress || info.TaskIndex < 0 || info.TaskIndex >= static_cast<int>(m_taskRows.size())) return;
  const int row = m_taskRows[static_cast<size_t>(info.TaskIndex)];
  const int percent = TfrmProgress::Percent(info.CurrentDuration, info.TotalDuration);
  if (percent >= 0) m_files.SetProgress(row, QString::number(percent) + "%");
  m_progress->ShowProgress(info, static_cast<int>(m_taskRows.size()), m_files.Caption(row));
}

void TConversionRun::CCAVCTerminate(const component::TTerminateInfo& info) {
  if (info.TaskIndex < 0)
    RunEnded();
  else if (info.TaskIndex < static_cast<int>(m_taskRows.size()))
    TaskEnded(info);
}

// A finished task shows 100 %; a failed one keeps the percentage it reached,
// marked as failed, with its message in the row's tooltip and the log; a
// stopped or never started one shows nothing new. After the last task, when
// it finished, the end-of-batch choices of the progress window are carried out.
void TConversionRun::TaskEnded(const component::TTerminateInfo& info) {
  const int row = m_taskRows[static_cast<size_t>(info.TaskIndex)];
  if (m_progress) m_progress->TaskEnded(info.Finished);
  if (info.Finished) {
    ++m_converted;
    m_files.SetProgress(row, "100%");
  } else if (info.ErrorOccurred) {
    ++m_failed;
    const QString reached = m_files.Progress(row);
    const QString message = QString::fromStdString(info.ErrorMessage);
    m_files.SetProgress(row, reached.isEmpty() ? QString("failed") : reached + " failed");
    m_files.SetNote(row, message);
    m_host.Log(m_files.Caption(row) + ": " + message);
  }
  const bool lastTask = info.TaskIndex + 1 == static_cast<int>(m_taskRows.size());
  if (!lastTask || !info.Finished || !m_progress) return;
  if (m_progress->OpenFolderAfterConversion()) m_host.OpenOutputFolder();
  if (m_progress->ShutDownAfterConversion()) platform::PowerOff();
}

void TConversionRun::RunEnded() {
  // Clearing the list now would free the tasks the stop is still walking.
  if (m_stopping) {
    m_runEndWaiting = true;
    return;
  }
  m_host.EnableCommands(true);
  m_converter.ClearTasks();
  m_inhibition.reset();
  // A batch the user cancelled ended in front of them.
  if (!m_cancelled && ProgramInactive(m_mainWindow)) DesktopSession().NotifyBatchEnded(m_converted, m_failed);
  if (m_progress) m_progress->close();
}

void TConversionRun::StopAndWait() {
  if (m_stopping) return;
  m_stopping = true;
  m_cancelled = m_converter.Working() && !m_converter.AllTerminated();
  m_converter.Stop(true);
  m_stopping = false;
  // Nothing runs any more, whether or not the run's end has been reported.
  m_inhibition.reset();
  if (m_runEndWaiting) {
    m_runEndWaiting = false;
    RunEnded();
  }
}

void TConversionRun::SaveSnapshot() {
  if (!m_progress || m_progress->PreviewFrame().isNull()) return;
  const TSnapshotSaving saving = SaveSnapshotPictures(m_global.SettingsIniPath(), m_progress->PreviewFrame(),
                                                      m_progress->PreviewPicture(), Questions());
  if (!saving.ErrorMessage.empty()) Questions().Tell(TMessageIcon::Warning, app::kWarningCaption, saving.ErrorMessage);
}

}  // namespace reelsmith::ui
