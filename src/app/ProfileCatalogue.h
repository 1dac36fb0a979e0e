// The built-in output profile catalogue: six groups shown under headers, each
// profile named by its code, group * 100 + position (both from 0). The code
// also names the profile's [formatInfo<code>] section in the profile file and
// in the settings file; the technical content of a profile lives there, only
// the names and codes are built in.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace reelsmith::app {

inline constexpr int kProfileGroupCount = 6;

constexpr int ProfileCode(int group, int position) { return group * 100 + position; }

// The text of a group's header line; empty outside 0..kProfileGroupCount-1.
std::string_view GroupHeaderText(int group);

// The caption a header line carries besides its text: the three Apple device
// groups have one, the others are empty. The header text is what is shown.
std::string_view GroupCaptionText(int group);

// A group's profile names in position order; empty outside the groups.
std::span<const std::string_view> GroupProfiles(int group);

// The display name of a profile, or empty when no profile has the code.
std::string_view ProfileNameByCode(int code);

// "formatInfo<code>": the section holding a profile's parameters.
std::string FormatInfoSection(int code);

}  // namespace reelsmith::app
