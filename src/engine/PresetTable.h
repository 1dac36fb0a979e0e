// The engine's built-in presets: named lists of codec options, one
// "key=value" per line, that the preset options load before any preset file
// is looked for. Internal to the engine.
#pragma once

#include <array>

namespace reelsmith::engine {

struct TOptionsPreset {
  const char* name;  // matched ignoring case
  const char* text;  // "key=value" lines separated by "\n"
};

inline constexpr int kOptionsPresetCount = 40;

extern const std::array<TOptionsPreset, kOptionsPresetCount> kOptionsPresets;

}  // namespace reelsmith::engine
