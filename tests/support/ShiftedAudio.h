// Copies of a clip with its sound moved in time, for the suites that check
// how sound and pictures are kept together. Works through the loader's
// tables, so the libraries must be loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace reelsmith::test {

// Copies a file with each audio packet moved by shift(time, n)
// microseconds, for the packet's input time and its number among the audio
// packets. The other streams keep their times, so the file still starts at 0.
// Fails the running test (fatally) when a step fails.
void ShiftAudio(const std::string& from, const std::string& to,
                const std::function<std::int64_t(std::int64_t, int)>& shift);

}  // namespace reelsmith::test
