/*
 * Reads stored texts as numbers for the rules. Whole numbers go through the INI layer's integer
 * reader. Decimal numbers are checked character by character, then parsed with std::from_chars in
 * fixed format, so neither locale nor exponent plays a part.
 */
#include "TextValues.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

#include "app/IniFile.h"

namespace reelsmith::app {
namespace {

// Only spaces and tabs count as blanks, and an all-blank text gives an empty view; "  12\t" has
// first 2 and last 3, so the length is 3 - 2 + 1 = 2 and the result is "12".
std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> ParseWholeNumber(std::string_view text) {
  int value = 0;
  if (!ParseWholeInteger(std::string(text), value)) return std::nullopt;
  return value;
}

std::optional<TReal> ParseNumber(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Digits with at most one "." among them, and at least one digit.
  int digits = 0, points = 0;
  for (const char c : text) {
    if (IsDigit(c)) ++digits;
    else if (c == '.') ++points;
    else return std::nullopt;
  }
  // "." alone fails here for want of a digit, and "1.2.3" for its second point.
  if (digits == 0 || points > 1) return std::nullopt;
  TReal value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

int TruncateToInt(TReal value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<TReal>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<TReal>(INT_MIN)) return INT_MIN;
  // The range checks run in TReal before the cast, so 3.9 gives 3, -3.9 gives -3 and 1e12 gives
  // INT_MAX.
  return static_cast<int>(value);
}

bool IsBlank(std::string_view text) { return TrimBlanks(text).empty(); }

}  // namespace reelsmith::app
