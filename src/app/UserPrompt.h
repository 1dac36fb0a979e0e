// How core rules talk to the person at the machine: the desktop windows
// answer with message boxes, the command line prints and answers from its
// flags, tests record. Calls come from the main thread only.
#pragma once

#include <string>

namespace reelsmith::app {

class TUserPrompt {
 public:
  virtual ~TUserPrompt() = default;
  // A message with an OK button only.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
};

inline constexpr char kWarningCaption[] = "Warning";

}  // namespace reelsmith::app
