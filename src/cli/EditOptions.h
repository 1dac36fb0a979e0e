// The convert command's picture edits: the four picture values and the
// watermark items, each item started by --text or --image and shaped by the
// options that follow it. Every file of the run gets the same edits.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/FilesRecord.h"

namespace reelsmith::cli {

struct FileEdits {
  std::optional<std::array<int, 4>> effects;  // brightness, contrast, saturation, exposure
  std::vector<edit::TWmRec> waterMarks;        // in the order given
  std::vector<bool> sizeGiven;                 // per item: --size was given (text boxes are measured otherwise)
};

// Reads one edit option. `value` hands out the option's argument (nullptr
// when the command line ends). Returns nullopt when `option` is not an
// edit option, else an error text ("" when it was read).
std::optional<std::string> ReadEditOption(const std::string& option, const std::function<const std::string*()>& value,
                                          FileEdits& edits);

// True when an item is text, which is measured and drawn through the
// toolkit's font system: a TextRendering must live meanwhile.
bool HasTextItem(const FileEdits& edits);
// Gives every text item without --size the box its text needs.
void MeasureTextBoxes(FileEdits& edits);

// The toolkit's GUI application object, on the off-screen platform unless
// QT_QPA_PLATFORM names another; one at a time, in the main thread.
class TextRendering {
 public:
  TextRendering();
  ~TextRendering();
  TextRendering(const TextRendering&) = delete;
  TextRendering& operator=(const TextRendering&) = delete;

 private:
  struct Application;
  std::unique_ptr<Application> m_application;
};

void ApplyEdits(const FileEdits& edits, edit::TlvFilesRecord& record);

// The edit options for the usage text.
extern const char kEditOptionsUsage[];

}  // namespace reelsmith::cli
