// Questions answered by the test: every message and question is recorded
// as "caption|text"; Yes/No answers, chosen files and the chosen folder
// come from what the test set beforehand. Installs itself for its lifetime.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ui/Questions.h"

namespace reelsmith::test {

class ScriptedQuestions final : public ui::TQuestions {
 public:
  ScriptedQuestions();
  ~ScriptedQuestions() override;

  void Tell(ui::TMessageIcon icon, const std::string& caption, const std::string& text) override;
  // The next answer of `answers`; No when none is left.
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  QStringList ChooseFilesToOpen(const QString& caption, const QStringList& filters) override;
  QString ChooseFolder(const QString& start) override;

  struct Told {
    ui::TMessageIcon icon;
    std::string message;  // caption|text
  };
  std::vector<Told> told;
  std::vector<std::string> asked;  // caption|text
  std::deque<bool> answers;
  QStringList filesToOpen;  // answer of the next ChooseFilesToOpen
  QStringList lastFilters;  // what the last ChooseFilesToOpen offered
  QString folder;           // answer of ChooseFolder
  QString lastFolderStart;
};

}  // namespace reelsmith::test
