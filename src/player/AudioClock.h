// The arithmetic of the audio clock, apart from the device and the locks
// so that it can be checked with given figures.
#pragma once

namespace reelsmith::player {

// What the last callback handed to the sound device (times in seconds;
// sound times are the stream's, `callbackTime` the wall clock's).
struct THandedOutSound {
  double end = 0.0;           // time of the end of the sound handed out
  double sound = 0.0;         // how much of the hand-out was sound rather than silence
  double callbackTime = 0.0;  // when its first sound sample went to the device
  // How long after its hand-out a sample is heard: what the device still
  // held before it (0 for a driver that plays nothing).
  double latency = 0.0;
};

// The time of the sound heard at `now`: the hand-out's first sample is
// heard `latency` after the callback (until then the tail of the previous
// hand-out is), then one sample after the other; once the hand-out has been
// heard the clock stands until the next callback. Continuous across
// callbacks of a device that runs steadily.
double HeardSoundTime(const THandedOutSound& handed, double now);

// The device latency of a driver whose callback hands out buffers of
// `bufferSeconds`: 0 for SDL's dummy driver (it plays nothing, and its
// callback is the moment of hearing); for a device that plays, the
// callback comes when the device still holds about 0.4 buffers, measured
// on a PulseAudio server (the stream's latency reported by the server
// averaged 0.88 buffers over the callback cycle at 16 to 64 ms buffers,
// of which half a buffer is the hand-out being played).
double DeviceLatency(bool dummyDriver, double bufferSeconds);

}  // namespace reelsmith::player
