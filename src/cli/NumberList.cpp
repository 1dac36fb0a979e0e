/*
 * Parses bounded whole numbers for command-line options, alone or as comma-separated lists.
 * ReadNumbers splits the text with SplitAtCommas and checks each part with ReadNumber against that
 * part's own bounds.
 */
#include "cli/NumberList.h"

#include <cerrno>
#include <cstdlib>

namespace reelsmith::cli {

std::optional<long> ReadNumber(const std::string& text, long least, long most) {
  // "0x" alone is not hex: it is read as decimal and fails at the x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = text.c_str() + (hex ? 2 : 0);
  if (*digits == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(digits, &end, hex ? 16 : 10);
  // end == digits catches text with no digits at all, such as "-"; errno catches overflow.
  if (errno != 0 || *end != '\0' || end == digits || value < least || value > most) return std::nullopt;
  return value;
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // At the last part, find gives npos and substr takes the rest; "1,,2" yields "1", "" and "2".
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

bool ReadNumbers(const std::string& text, const std::vector<std::pair<long, long>>& bounds, std::vector<long>& out) {
  const std::vector<std::string> parts = SplitAtCommas(text);
  if (parts.size() != bounds.size()) return false;
  out.clear();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::optional<long> number = ReadNumber(parts[i], bounds[i].first, bounds[i].second);
    if (!number) return false;
    out.push_back(*number);
  }
  return true;
}

}  // namespace reelsmith::cli
