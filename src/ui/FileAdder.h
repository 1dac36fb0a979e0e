// Adds files to the file list the way the "Add" command does, one file
// per turn of the event loop so that the window keeps drawing and reacting
// while many files are read. For each file the converter opens it only to
// read its facts; folders, files already in the list (same caption) and
// files the converter cannot open are skipped without a message. Once the
// work has taken longer than a second a cancellable progress dialog shows.
//
// Main thread only, like the converter it uses, which is idle between two
// files.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <optional>

#include "app/FileAdding.h"

class QProgressDialog;
class QWidget;

namespace reelsmith::app {
class TGlobalObject;
}
namespace reelsmith::component {
class TVAvudaZOZ;
}

namespace reelsmith::ui {

class TFileListModel;

class TFileAdder : public QObject {
  Q_OBJECT

 public:
  // The converter, the global object and the model must outlive the
  // adder's work: Cancel before any of them goes. `window` owns the
  // progress dialog.
  TFileAdder(component::TVAvudaZOZ& converter, const app::TGlobalObject& global, TFileListModel& model,
             QWidget* window);

  // Queues the paths as one batch (the files chosen together), after any
  // batch still being added, and returns at once.
  void Add(const QStringList& paths);
  // Drops every file not read yet.
  void Cancel();
  bool Busy() const { return !m_queue.empty(); }

  // The files of a drop: a folder stands for the files directly inside it,
  // in name order; other paths stay as they are.
  static QStringList ExpandFolders(const QStringList& paths);

 signals:
  void RowAdded(int row);

 private:
  struct TItem {
    QString path;
    int batchIndex;  // position among the files chosen together
  };
  void ScheduleStep();
  void Step();
  void EndProgress();

  component::TVAvudaZOZ& m_converter;
  const app::TGlobalObject& m_global;
  TFileListModel& m_model;
  QWidget* m_window;

  std::deque<TItem> m_queue;
  // What the files of the batch being read share; read again when the
  // next batch starts (at batch index 0).
  std::optional<app::TFileAdding> m_adding;
  bool m_stepQueued = false;
  int m_done = 0;   // files read since the queue was last empty
  int m_total = 0;  // files queued since then
  QPointer<QProgressDialog> m_progress;  // child of m_window while files are queued
};

}  // namespace reelsmith::ui
