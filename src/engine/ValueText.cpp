/*
 * Converts option text to numbers. The whole-text converters trim blanks and parse: integers
 * through ParseWholeInteger, floats through strtod. Leftover characters, overflow or a failed
 * range check throw std::invalid_argument quoting the text. ReadLong and ReadDouble instead read a
 * prefix at a position, advance it and never throw.
 */
#include "engine/ValueText.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace reelsmith::engine {

namespace {

// Parses the trimmed text completely as a signed integer; false when it
// does not or when it overflows.
bool ParseWholeInteger(const std::string& text, long long& value) {
  const std::string trimmed = TrimBlanks(text);
  if (trimmed.empty()) return false;
  std::string digits = trimmed;
  bool negative = false;
  std::size_t start = 0;
  if (digits[0] == '+' || digits[0] == '-') {
    negative = digits[0] == '-';
    start = 1;
  }
  int base = 10;
  // A "$" after the sign also means hexadecimal, like "0x"/"0X": "-$1F" gives -31.
  if (digits.compare(start, 1, "$") == 0) {
    base = 16;
    start += 1;
  } else if (digits.size() > start + 1 && digits[start] == '0' && (digits[start + 1] == 'x' || digits[start + 1] == 'X')) {
    base = 16;
    start += 2;
  }
  // Checking the first digit here stops strtoull from accepting its own blanks or sign, so "- 5"
  // and "0x-5" fail.
  if (start >= digits.size() || !std::isxdigit(static_cast<unsigned char>(digits[start]))) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long magnitude = std::strtoull(digits.c_str() + start, &end, base);
  if (errno != 0 || *end != '\0') return false;
  // The negative limit is one larger, so "-9223372036854775808" gives INT64_MIN.
  if (!negative && magnitude > static_cast<unsigned long long>(INT64_MAX)) return false;
  if (negative && magnitude > static_cast<unsigned long long>(INT64_MAX) + 1) return false;
  value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  return true;
}

[[noreturn]] void NotAnInteger(const std::string& text) {
  throw std::invalid_argument("'" + text + "' is not a valid integer value");
}

}  // namespace

int StrToInt(const std::string& text) {
  long long value = 0;
  // The result must also fit 32 bits, so "3000000000" fails.
  if (!ParseWholeInteger(text, value) || value < INT32_MIN || value > INT32_MAX) NotAnInteger(text);
  return static_cast<int>(value);
}

int StrToCount(const std::string& text) {
  const int value = StrToInt(text);
  if (value < 0) NotAnInteger(text);
  return value;
}

std::int64_t StrToInt64(const std::string& text) {
  long long value = 0;
  if (!ParseWholeInteger(text, value)) NotAnInteger(text);
  return value;
}

float StrToFloat(const std::string& text) {
  const std::string trimmed = TrimBlanks(text);
  errno = 0;
  char* end = nullptr;
  const double value = trimmed.empty() ? 0.0 : std::strtod(trimmed.c_str(), &end);
  if (trimmed.empty() || *end != '\0' || errno == ERANGE)
    throw std::invalid_argument("'" + text + "' is not a valid floating point value");
  return static_cast<float>(value);
}

long ReadLong(const std::string& text, std::size_t& position) {
  // When no number starts at position, strtol reads nothing and position stays.
  if (position >= text.size()) return 0;
  const char* start = text.c_str() + position;
  char* end = nullptr;
  const long value = std::strtol(start, &end, 0);
  position += static_cast<std::size_t>(end - start);
  return value;
}

double ReadDouble(const std::string& text, std::size_t& position) {
  if (position >= text.size()) return 0.0;
  const char* start = text.c_str() + position;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  position += static_cast<std::size_t>(end - start);
  return value;
}

}  // namespace reelsmith::engine
