// The job part of a conversion start: one task of the conversion component
// per checked file row, in list order, each with the input and output
// records the job builder makes from the row's record, the current profile
// and the source's probed facts. Running the tasks (StartTask) is the
// caller's next step. Main thread only; the component must be idle.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/GlobalUnit.h"
#include "app/UserPrompt.h"
#include "component/VAvudaZOZ.h"
#include "edit/FilesRecord.h"

namespace reelsmith::app {

struct TRowTask {
  int TaskIndex = -1;        // the task's position in the component; -1 when the row got none
  std::string ErrorMessage;  // why it got none
  component::TInputOptions In;    // the records as handed to the component
  component::TOutputOptions Out;
};

// Builds and adds the task of one row: probes the source with the
// component's own probe, names the output (MakeOutputFileName with "." +
// the profile's extension), sets the row's zoom mode from the profile
// parameters, builds the records and adds the task with its output. A
// profile without a section in the settings file first gets its factory
// choices stored there (StoreFactoryChoicesWhenMissing).
// A source that cannot be opened, a task the component refuses and an
// output it cannot open leave no task behind; the result says why. Adding
// the output creates its file at once, so the next row's output name
// cannot take the same name.
TRowTask AddRowTask(component::TVAvudaZOZ& converter, const TGlobalObject& global, edit::TlvFilesRecord& rec,
                    TUserPrompt& prompt);

struct TConversionRow {
  edit::TlvFilesRecord* Record = nullptr;  // the row's record, owned by the row
  bool Checked = false;
};

struct TRowFailure {
  int Row = -1;
  std::string ErrorMessage;
};

struct TConversionTasks {
  // Task position -> row index; only rows that got a task appear, so the
  // positions match the component's list.
  std::vector<int> TaskRows;
  std::vector<std::string> OutputFiles;  // task position -> its output file
  std::vector<TRowFailure> Failures;  // checked rows without a task, in list order
};

// Sets the worker priority from the "priority" setting (values outside
// 0..3 leave it as it is), clears the component's task list, turns its
// preview on and adds one task per checked row in list order.
TConversionTasks BuildConversionTasks(component::TVAvudaZOZ& converter, const TGlobalObject& global,
                                      std::span<const TConversionRow> rows, TUserPrompt& prompt);

}  // namespace reelsmith::app
