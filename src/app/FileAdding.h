// Creating the record of a file the user adds to the file list: the
// component opens the file only to read its facts, the row gets its length
// and a destination name. Main thread only; the component must be idle,
// and it holds no tasks afterwards.
#pragma once

#include <optional>
#include <string>

#include "app/GlobalUnit.h"
#include "app/UserPrompt.h"
#include "component/VAvudaZOZ.h"
#include "edit/FilesRecord.h"

namespace reelsmith::app {

// What the files added by one command share, read once per command: the
// destination extension ("_ipod." + the current profile's "FileExt") and
// the profile's zoom mode ("parazoom", default "lbox").
struct TFileAdding {
  std::string DestinationExt;
  std::string ZoomMode;
};

TFileAdding ReadFileAdding(const TGlobalObject& global);

inline constexpr char kDestinationInfix[] = "_ipod.";

struct TAddedFile {
  std::optional<edit::TlvFilesRecord> Record;  // nullopt: the file is not added
  std::string ErrorMessage;  // the component's reason; empty when the path is a folder
};

// The record of `path`, the file at position `batchIndex` among the files
// chosen together: its destination name (MakeOutputFileName with
// DestinationExt), its length in whole seconds, the zoom mode and the
// defaults of a new row. A folder, or a file the component cannot open,
// gives no record. Checking for a row that already shows the path is the
// caller's part.
TAddedFile CreateFileRecord(component::TVAvudaZOZ& converter, const TGlobalObject& global,
                            const TFileAdding& adding, const std::string& path, int batchIndex,
                            TUserPrompt& prompt);

}  // namespace reelsmith::app
