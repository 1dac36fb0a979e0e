// The last-resort rule for exceptions that escape a main-thread handler:
// what text is shown and with which icon. The window that shows it belongs
// to the desktop front end; this part has no toolkit dependency.
#pragma once

#include <exception>
#include <string>

namespace reelsmith::app {

enum class MessageSeverity { Warning, Error };

struct ExceptionReport {
  std::string text;
  MessageSeverity severity;
};

// Appends "." when the message is not empty and its last character sorts
// after "." (so "!" and "." endings stay as they are).
std::string WithClosingFullStop(const std::string& message);

// The engine's errors are warnings, every other exception an error.
ExceptionReport DescribeException(const std::exception& error);

}  // namespace reelsmith::app
