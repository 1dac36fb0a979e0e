// The conversion engine's error class: a message only. Wherever the engine
// fails with a text the user reads, it throws this with exactly that text.
#pragma once

#include <stdexcept>
#include <string>

namespace reelsmith::engine {

class FFmpegException : public std::runtime_error {
 public:
  explicit FFmpegException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace reelsmith::engine
