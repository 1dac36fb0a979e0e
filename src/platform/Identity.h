// Who runs the program and which version it is.
#pragma once

#include <cstdint>
#include <string>

namespace reelsmith::platform {

// The name of the user running the program; empty when it cannot be found.
std::string GetLoginName();

// The program version compiled in, as a blank, major, ".", then minor,
// release and build with no separator, and a blank: 4.8.0.16 gives " 4.8016 ".
std::string GetFileVersionText();

// Same format for any four version numbers (the rule above, made testable).
std::string FormatVersionText(unsigned major, unsigned minor, unsigned release, unsigned build);

// The last `count` bytes of the text, or the whole text when it is shorter.
std::string RightStr(const std::string& text, std::uint16_t count);

}  // namespace reelsmith::platform
