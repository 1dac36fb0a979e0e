/*
 * Builds the benchmark's input clips. MakeClips walks a table of plans, each naming the TClipSet
 * field to fill, a file stem, a length and an encoding shape. It sets every clip's path, seconds
 * and frame count, then makes the file only when no regular file of that name is there yet. Of
 * picks a clip by kind and length; the 1080p clip has no longer version, so it is returned for
 * either length.
 */
#include "bench/engine/Clips.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "support/MediaMaker.h"

namespace reelsmith::bench {
namespace {

// With 10 s clips the audio clip runs 180 s and its longer version 540 s.
constexpr int kAudioLengthFactor = 18;  // audio jobs are quick; a longer clip steadies their timing

struct TClipPlan {
  TClip* clip;
  const char* name;
  double seconds;
  test::ClipShape shape;
};

test::ClipShape VideoClipShape(int width, int height, int bitRate) {
  return test::ClipShape{.container = "mp4",
                        .videoCodec = "libx264",
                        .width = width,
                        .height = height,
                        .frameRateNum = kClipFrameRate,
                        .audioCodec = "aac",
                        .videoBitRate = bitRate,
                        .audioBitRate = 128000};
}

test::ClipShape AudioClipShape() {
  return test::ClipShape{.container = "mp4", .videoCodec = "", .audioCodec = "aac", .audioBitRate = 128000};
}

// "%g" drops trailing zeros: 10 gives "10s" and 2.5 gives "2.5s". The length thus sits in the file
// name, so a clip of another length is never reused.
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%gs", seconds);
  return text;
}

}  // namespace

const TClip& TClipSet::Of(TClipKind kind, bool longer) const {
  switch (kind) {
    case TClipKind::Video720: return longer ? video720Long : video720;
    case TClipKind::Video1080: return video1080;
    case TClipKind::Audio: return longer ? audioLong : audio;
  }
  // Reached only with a value outside the enum.
  return video720;
}

std::string MakeClips(const std::string& folder, double seconds, TClipSet& clips) {
  const double audioSeconds = seconds * kAudioLengthFactor;
  TClipPlan plans[] = {
      {&clips.video720, "clip-720p", seconds, VideoClipShape(1280, 720, 4000000)},
      {&clips.video1080, "clip-1080p", seconds, VideoClipShape(1920, 1080, 8000000)},
      {&clips.audio, "clip-audio", audioSeconds, AudioClipShape()},
      {&clips.video720Long, "clip-720p", seconds * kLongerFactor, VideoClipShape(1280, 720, 4000000)},
      {&clips.audioLong, "clip-audio", audioSeconds * kLongerFactor, AudioClipShape()},
  };
  for (TClipPlan& plan : plans) {
    plan.shape.seconds = plan.seconds;
    TClip& clip = *plan.clip;
    // The short and longer clips share a stem but differ in length, e.g. clip-720p-10s.mp4 and
    // clip-720p-30s.mp4.
    clip.path = (std::filesystem::path(folder) / (std::string(plan.name) + "-" + SecondsText(plan.seconds) + ".mp4"))
                    .string();
    clip.seconds = plan.seconds;
    // 10 s at 25 fps gives 250 frames. The audio shape has no video codec, so it gets 0.
    clip.frames = plan.shape.videoCodec.empty() ? 0 : static_cast<int>(std::lround(plan.seconds * kClipFrameRate));
    std::error_code error;
    // The fields are already set, so a clip kept from an earlier run is fully described. With the
    // error_code overload, a failed check counts as absent instead of throwing.
    if (std::filesystem::is_regular_file(clip.path, error)) continue;
    std::fprintf(stderr, "making %s\n", clip.path.c_str());
    // Stops at the first failure, leaving the later clips unset.
    if (std::string failure = test::MakeClip(clip.path, plan.shape); !failure.empty())
      return clip.path + ": " + failure;
  }
  return {};
}

}  // namespace reelsmith::bench
