// The inputs of the benchmark, made with the test suites' clip maker: H.264
// + AAC clips at 720p and 1080p, an AAC audio clip, and three-times-longer
// versions of the 720p and audio clips, on which the peak memory must stay
// where it is.
#pragma once

#include <string>

#include "bench/engine/Jobs.h"

namespace reelsmith::bench {

struct TClip {
  std::string path;
  double seconds = 0;
  int frames = 0;  // pictures; 0 for the audio clip
};

struct TClipSet {
  TClip video720, video1080, audio;
  TClip video720Long, audioLong;

  const TClip& Of(TClipKind kind, bool longer) const;
  // Only the 720p and audio clips have a longer version.
  static bool HasLonger(TClipKind kind) { return kind != TClipKind::Video1080; }
};

inline constexpr int kClipFrameRate = 25;  // the engine's default output rate: no frame is dropped or repeated
inline constexpr int kLongerFactor = 3;

// Makes every clip in `folder` (seconds for the short video clips, 18
// times as long for the audio clip), keeping a clip that is already there
// under its name. Returns "" or what failed.
std::string MakeClips(const std::string& folder, double seconds, TClipSet& clips);

}  // namespace reelsmith::bench
