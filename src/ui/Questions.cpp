/*
 * Holds the installed TQuestions in a single global pointer. Questions hands it out and throws
 * when none is set.
 */
#include "ui/Questions.h"

#include <stdexcept>

namespace reelsmith::ui {
namespace {

TQuestions* g_questions = nullptr;  // main thread

}  // namespace

TQuestions& Questions() {
  if (!g_questions) throw std::logic_error("No questions object is installed.");
  return *g_questions;
}

void SetQuestions(TQuestions* questions) { g_questions = questions; }

}  // namespace reelsmith::ui
