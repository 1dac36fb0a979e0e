#pragma once

#include <string>

namespace reelsmith::bench {

// Decodes every picture and every sound frame of the clip with the
// libraries directly, one decoding thread per stream as the player uses.
// Returns an empty string, or what failed.
std::string DecodeClip(const std::string& path);

}  // namespace reelsmith::bench
