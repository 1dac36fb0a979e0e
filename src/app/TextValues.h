// How the job builder's rules read stored texts. A value is a whole number
// when it parses completely as a signed decimal integer, and a number when
// it is a whole number or a decimal number with "." as the decimal point
// (no exponent, whatever the process locale). Blanks around the text are
// allowed, as the INI layer allows them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Text.h"

namespace reelsmith::app {

// The rules compute ratios and bit rates in extended precision (80 bits on
// x86-64): truncations and equality tests of computed ratios depend on it.
using TReal = long double;

std::optional<int> ParseWholeNumber(std::string_view text);
std::optional<TReal> ParseNumber(std::string_view text);

// Truncates toward zero. Values outside int's range saturate and NaN gives
// 0, so that a nonsense size (a zero width) cannot reach undefined behaviour.
int TruncateToInt(TReal value);

// True for a text of blanks only (or none).
bool IsBlank(std::string_view text);

using platform::AsciiLower;

}  // namespace reelsmith::app
