/*
 * Turns an exception that escaped a handler into display text and a severity.
 */
#include "ExceptionMessage.h"

#include "engine/FFmpegException.h"

namespace reelsmith::app {

std::string WithClosingFullStop(const std::string& message) {
  // The comparison is unsigned, so bytes above 0x7F also get a stop. "Disk full" becomes "Disk
  // full.", while "(x)" keeps its ")".
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
    return message + ".";
  return message;
}

ExceptionReport DescribeException(const std::exception& error) {
  const bool fromEngine = dynamic_cast<const engine::FFmpegException*>(&error) != nullptr;
  return {WithClosingFullStop(error.what()), fromEngine ? MessageSeverity::Warning : MessageSeverity::Error};
}

}  // namespace reelsmith::app
