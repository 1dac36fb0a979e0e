// Every message box and file dialog of the windows goes through one
// replaceable object, so that tests answer what a person would answer
// instead of leaving a modal box waiting. The desktop program installs
// TWidgetQuestions; tests install a scripted one. Main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

#include "app/UserPrompt.h"

class QWidget;

namespace reelsmith::ui {

enum class TMessageIcon { Information, Warning, Error };

class TQuestions : public app::TUserPrompt {
 public:
  // A message with an OK button and the icon.
  virtual void Tell(TMessageIcon icon, const std::string& caption, const std::string& text) = 0;
  // Existing files to open, in the order chosen; empty when cancelled.
  // Filters in Qt's form, "Description (*.a *.b)", the first selected.
  virtual QStringList ChooseFilesToOpen(const QString& caption, const QStringList& filters) = 0;
  // A folder (the output-folder chooser), starting at `start`; empty when
  // cancelled.
  virtual QString ChooseFolder(const QString& start) = 0;

  // app::TUserPrompt: the core's messages carry the caption "Warning".
  void ShowMessage(const std::string& caption, const std::string& text) override {
    Tell(TMessageIcon::Warning, caption, text);
  }
};

// The questions the windows use: the program installs its TWidgetQuestions
// right after the application object, tests their own. Throws
// std::logic_error when none is installed.
TQuestions& Questions();
// Installs `questions` (not owned; nullptr removes it).
void SetQuestions(TQuestions* questions);

}  // namespace reelsmith::ui
