// The questions of the desktop program: real message boxes, the file
// dialog and the program's folder chooser, each modal over the active
// window.
#pragma once

#include <memory>

#include "ui/Questions.h"

namespace reelsmith::ui {

class TfmDirectory;

class TWidgetQuestions final : public TQuestions {
 public:
  TWidgetQuestions();
  ~TWidgetQuestions() override;

  void Tell(TMessageIcon icon, const std::string& caption, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  // The patterns of each filter are given in the form of the filter table
  // and matched in any letter case; the dialog shows the descriptions only.
  QStringList ChooseFilesToOpen(const QString& caption, const QStringList& filters) override;
  QString ChooseFolder(const QString& start) override;

 private:
  std::unique_ptr<TfmDirectory> m_folderChooser;  // made on first use, then kept
};

}  // namespace reelsmith::ui
