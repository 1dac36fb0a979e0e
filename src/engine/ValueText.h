// Number and text conversions of option values, with the conversion rules
// the option parser documents: whole-text integers and floats that fail
// with a readable error, and the prefix readers of command-line syntaxes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Text.h"

namespace reelsmith::engine {

// The whole text (surrounding blanks allowed; "0x"/"$" hexadecimal allowed)
// as a number. Anything else throws std::invalid_argument with
// "'<text>' is not a valid integer value" / "... floating point value".
int StrToInt(const std::string& text);
std::int64_t StrToInt64(const std::string& text);
// StrToInt for a count: a negative number fails with the same message.
int StrToCount(const std::string& text);
float StrToFloat(const std::string& text);

// Reads an integer at `position` like C strtol with base 0 (leading blanks,
// sign, 0x or leading-0 prefixes); moves `position` past what was read and
// gives 0 when nothing could be read.
long ReadLong(const std::string& text, std::size_t& position);
// The same for a floating-point number (strtod).
double ReadDouble(const std::string& text, std::size_t& position);

using platform::AsciiLower;
using platform::TrimBlanks;

}  // namespace reelsmith::engine
