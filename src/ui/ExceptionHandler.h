// The program's last resort for exceptions that escape a handler in the
// main thread: the message, with a closing full stop, in a message box
// captioned with the application's title; a warning for the engine's
// errors, an error otherwise. The program goes on in every case.
#pragma once

#include <QApplication>

#include <exception>

namespace reelsmith::ui {

// Shows what `error` says (see above). Exceptions that are not
// std::exceptions carry no message and are only written to standard error.
void HandleException(std::exception_ptr error);

// The application object of the desktop program: every event goes through
// the exception handler, since Qt itself does not catch what a slot or an
// event handler throws.
class TReelsmithApplication : public QApplication {
 public:
  TReelsmithApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace reelsmith::ui
