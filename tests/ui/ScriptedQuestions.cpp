/*
 * Stands in for the program's questions during tests. Construction installs the object through
 * ui::SetQuestions and destruction installs nullptr, so calls reach it only while it lives. Each
 * message and question is logged as caption|text, and the answers come from fields the test filled
 * in beforehand.
 */
#include "ui/ScriptedQuestions.h"

namespace reelsmith::test {

ScriptedQuestions::ScriptedQuestions() { ui::SetQuestions(this); }

ScriptedQuestions::~ScriptedQuestions() { ui::SetQuestions(nullptr); }

void ScriptedQuestions::Tell(ui::TMessageIcon icon, const std::string& caption, const std::string& text) {
  told.push_back({icon, caption + "|" + text});
}

bool ScriptedQuestions::AskYesNo(const std::string& caption, const std::string& text) {
  asked.push_back(caption + "|" + text);
  // The question is logged above even when no answer is left; an empty queue answers No.
  if (answers.empty()) return false;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

QStringList ScriptedQuestions::ChooseFilesToOpen(const QString&, const QStringList& filters) {
  lastFilters = filters;
  return filesToOpen;
}

QString ScriptedQuestions::ChooseFolder(const QString& start) {
  lastFolderStart = start;
  return folder;
}

}  // namespace reelsmith::test
