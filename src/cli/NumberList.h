// Numbers on the command line: one whole number, or a comma-separated list
// of them, each within its own bounds.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reelsmith::cli {

// A whole number in decimal or 0x-hex within [least, most]; nullopt for
// anything else.
std::optional<long> ReadNumber(const std::string& text, long least, long most);

// "a,b,..." with exactly one number per pair of bounds, each within them.
bool ReadNumbers(const std::string& text, const std::vector<std::pair<long, long>>& bounds, std::vector<long>& out);

// The parts of "a,b,...": every comma ends one.
std::vector<std::string> SplitAtCommas(const std::string& text);

}  // namespace reelsmith::cli
