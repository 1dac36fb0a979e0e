// Small text rules shared by every layer. Names, keys and option values the
// program compares this way are ASCII.
#pragma once

#include <string>
#include <string_view>

namespace reelsmith::platform {

// ASCII letters lowered, everything else as it is.
inline std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Without the blanks and control characters (every byte up to ' ') at
// either end.
inline std::string TrimBlanks(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

}  // namespace reelsmith::platform
