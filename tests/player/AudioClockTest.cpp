// The audio clock's arithmetic: what is heard at a moment after a callback,
// for the dummy driver (heard as handed out) and a device that still holds
// sound when the callback comes.
#include <gtest/gtest.h>

#include "player/AudioClock.h"

namespace reelsmith::test {
namespace {

using player::DeviceLatency;
using player::HeardSoundTime;
using player::THandedOutSound;

struct ClockCase {
  const char* what;
  THandedOutSound handed;
  double now;
  double heard;
};

// A callback at wall time 100 s handed out sound ending at 10 s.
const ClockCase kCases[] = {
    {"dummy: the hand-out starts at the callback", {10.0, 0.032, 100.0, 0.0}, 100.0, 9.968},
    {"dummy: halfway through it", {10.0, 0.032, 100.0, 0.0}, 100.016, 9.984},
    {"dummy: heard to its end, the clock stands", {10.0, 0.032, 100.0, 0.0}, 100.5, 10.0},
    {"dummy: a moment before the callback counts as the callback", {10.0, 0.032, 100.0, 0.0}, 99.9, 9.968},
    {"silence only: the clock stands at the end", {10.0, 0.0, 100.0, 0.0}, 100.02, 10.0},
    {"device: at the callback the tail of the one before is heard", {10.0, 0.032, 100.0, 0.013}, 100.0, 9.955},
    {"device: the hand-out's first sample one latency on", {10.0, 0.032, 100.0, 0.013}, 100.013, 9.968},
    {"device: one buffer on, a latency short of the end", {10.0, 0.032, 100.0, 0.013}, 100.032, 9.987},
    {"device: heard to its end a latency after a buffer", {10.0, 0.032, 100.0, 0.013}, 100.045, 10.0},
    {"device: the clock stands after that", {10.0, 0.032, 100.0, 0.013}, 101.0, 10.0},
};

TEST(AudioClockTest, HeardTimeAfterACallback) {
  for (const ClockCase& c : kCases) EXPECT_NEAR(HeardSoundTime(c.handed, c.now), c.heard, 1e-9) << c.what;
}

// The next callback of a steadily running device, one buffer later, starts
// where the clock of the one before stood at that moment: no jump.
TEST(AudioClockTest, ContinuousAcrossCallbacksOfARunningDevice) {
  for (double latency : {0.0, 0.0128, 0.05}) {
    const THandedOutSound first{10.032, 0.032, 100.0, latency};
    const THandedOutSound next{10.064, 0.032, 100.032, latency};
    EXPECT_NEAR(HeardSoundTime(first, 100.032), HeardSoundTime(next, 100.032), 1e-9) << latency;
    EXPECT_NEAR(HeardSoundTime(next, 100.040) - HeardSoundTime(first, 100.024), 0.016, 1e-9) << latency;
  }
}

TEST(AudioClockTest, DeviceLatencyIsZeroForTheDummyDriverOnly) {
  EXPECT_EQ(DeviceLatency(true, 0.032), 0.0);
  EXPECT_NEAR(DeviceLatency(false, 0.032), 0.0128, 1e-9);
  EXPECT_NEAR(DeviceLatency(false, 0.064), 0.0256, 1e-9);
}

}  // namespace
}  // namespace reelsmith::test
