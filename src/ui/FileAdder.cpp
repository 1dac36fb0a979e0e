/*
 * Add feeds a queue of (path, position in its batch) items, and Step reads one item per zero-delay
 * timer turn. m_stepQueued keeps at most one step waiting at a time. A batch's first item clears
 * the converter's tasks and reads the adding settings, which the rest of the batch reuses. The
 * progress dialog is made on the first Add after the queue was empty, and its maximum grows as
 * more batches join. It is removed when the queue empties or Cancel empties it.
 */
#include "ui/FileAdder.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "component/VAvudaZOZ.h"
#include "ui/FileListModel.h"
#include "ui/Questions.h"

namespace reelsmith::ui {
namespace {

constexpr int kProgressDelayMs = 1000;

}  // namespace

TFileAdder::TFileAdder(component::TVAvudaZOZ& converter, const app::TGlobalObject& global, TFileListModel& model,
                       QWidget* window)
    : QObject(window), m_converter(converter), m_global(global), m_model(model), m_window(window) {}

void TFileAdder::Add(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // Batch positions restart at 0 on every call; Step treats 0 as the start of a new batch.
  for (int i = 0; i < paths.size(); ++i) m_queue.push_back({paths[i], i});
  m_total += static_cast<int>(paths.size());
  if (!m_progress) {
    m_progress = new QProgressDialog(m_window);
    m_progress->setObjectName("dlgAdding");
    auto* label = new QLabel("Adding files...", m_progress);
    label->setAccessibleName("Adding files");
    m_progress->setLabel(label);
    auto* cancel = new QPushButton("Cancel", m_progress);
    cancel->setAccessibleName("Cancel");
    m_progress->setCancelButton(cancel);
    // Example: Add of 3 paths, then Add of 2 before the first batch is done, gives a maximum of 5.
    m_progress->setRange(0, m_total);
    m_progress->setWindowTitle("Adding files");
    m_progress->setAccessibleName("Adding files");
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(kProgressDelayMs);
    connect(m_progress, &QProgressDialog::canceled, this, &TFileAdder::Cancel);
  }
  m_progress->setMaximum(m_total);
  ScheduleStep();
}

void TFileAdder::Cancel() {
  m_queue.clear();
  EndProgress();
}

QStringList TFileAdder::ExpandFolders(const QStringList& paths) {
  QStringList files;
  for (const QString& path : paths) {
    if (!QFileInfo(path).isDir()) {
      files << path;
      continue;
    }
    const QDir folder(path);
    // QDir::Files takes only the files directly inside the folder; subfolders are left out.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) files << folder.filePath(name);
  }
  return files;
}

void TFileAdder::ScheduleStep() {
  if (m_stepQueued || m_queue.empty()) return;
  m_stepQueued = true;
  // With this as the context, the step is dropped if the adder is destroyed first.
  QTimer::singleShot(0, this, &TFileAdder::Step);
}

void TFileAdder::Step() {
  m_stepQueued = false;
  if (m_queue.empty()) return;
  const TItem item = m_queue.front();
  m_queue.pop_front();
  // Items leave the queue in the order they were added, so index 0 comes before the rest of its
  // batch and m_adding is set before it is used.
  if (item.batchIndex == 0) {
    // Each batch starts from an empty task list and the profile chosen now.
    m_converter.ClearTasks();
    m_adding = app::ReadFileAdding(m_global);
  }
  // A path that is now a folder, or whose caption is already in the list, is skipped.
  if (!QFileInfo(item.path).isDir() && m_model.FindCaption(item.path) < 0) {
    const app::TAddedFile added =
        app::CreateFileRecord(m_converter, m_global, *m_adding, item.path.toStdString(), item.batchIndex, Questions());
    // With no record, the converter could not open the file, and no row is added.
    if (added.Record) emit RowAdded(m_model.AppendRow(*added.Record));
  }
  ++m_done;
  if (m_queue.empty()) {
    EndProgress();
    return;
  }
  // A shown modal progress dialog serves the event loop here, so a press
  // on its Cancel may empty the queue before the next step is planned.
  if (m_progress) m_progress->setValue(m_done);
  ScheduleStep();
}

void TFileAdder::EndProgress() {
  // The counters reset, so the next Add starts a fresh range.
  m_done = 0;
  m_total = 0;
  if (m_progress) {
    m_progress->hide();
    // EndProgress can run inside the dialog's own canceled signal (through Cancel), so the dialog
    // is deleted later rather than at once.
    m_progress->deleteLater();
    m_progress = nullptr;
  }
}

}  // namespace reelsmith::ui
