/*
 * HandleException rethrows the stored exception so it can be sorted. A std::exception is described
 * by app::DescribeException and shown with a warning or an error icon according to its severity;
 * anything else goes only to standard error. notify wraps every event delivery, so an exception
 * thrown by a handler ends here.
 */
#include "ui/ExceptionHandler.h"

#include <cstdio>

#include "app/ExceptionMessage.h"
#include "ui/Questions.h"

namespace reelsmith::ui {

void HandleException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    const app::ExceptionReport report = app::DescribeException(caught);
    const TMessageIcon icon =
        report.severity == app::MessageSeverity::Warning ? TMessageIcon::Warning : TMessageIcon::Error;
    Questions().Tell(icon, QApplication::applicationDisplayName().toStdString(), report.text);
  } catch (...) {
    std::fprintf(stderr, "reelsmith: an exception without a message was dropped\n");
  }
}

TReelsmithApplication::TReelsmithApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TReelsmithApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    // The event counts as not handled, and the event loop goes on.
    return false;
  }
}

}  // namespace reelsmith::ui
