#pragma once

#include <string>

namespace reelsmith::bench {

// Decodes every picture and every sound frame of the clip with the
// libraries directly, one decoding thread per stream as the player uses.
// `paced`: each packet is decoded no earlier than its time after the
// start, as a player meets them; otherwise as fast as possible. Returns an
// empty string, or what failed.
std::string DecodeClip(const std::string& path, bool paced);

}  // namespace reelsmith::bench
