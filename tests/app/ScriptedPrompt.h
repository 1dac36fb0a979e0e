// A user prompt for the tests: answers every question the same way and
// records what was asked and shown.
#pragma once

#include <string>
#include <vector>

#include "app/UserPrompt.h"

namespace reelsmith::test {

class ScriptedPrompt : public app::TUserPrompt {
 public:
  explicit ScriptedPrompt(bool answerYes = true) : m_answerYes(answerYes) {}

  void ShowMessage(const std::string& caption, const std::string& text) override {
    messages.push_back(caption + "|" + text);
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    questions.push_back(caption + "|" + text);
    return m_answerYes;
  }

  std::vector<std::string> messages;
  std::vector<std::string> questions;

 private:
  bool m_answerYes;
};

}  // namespace reelsmith::test
