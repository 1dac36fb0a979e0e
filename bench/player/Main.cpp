// bench/player: plays generated 720p25 and 1080p30 clips with stereo sound
// through the player (SDL's dummy sound driver, no display) and prints,
// next to the CPU time of a straight decode of the same clip, the CPU
// seconds per second of playback, the pictures dropped and the largest
// audio/video difference. Targets: no dropped pictures, a difference under
// 40 ms, CPU at most 1.3 times the straight decode's.
//
//   player [--seconds S] [--work DIR]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/player/StraightDecode.h"
#include "player/FFPlay.h"
#include "support/MediaMaker.h"

namespace {

using namespace reelsmith;
namespace fs = std::filesystem;

constexpr double kCpuTarget = 1.3;
constexpr double kDifferenceTarget = 0.040;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct ClipPlan {
  const char* name;
  int width, height, frameRate, bitRate;
};

struct PlayFigures {
  double wallSeconds = 0.0;
  double cpuSeconds = 0.0;
  player::TPlaybackStatistics statistics;
};

// Plays the clip to its end (or 3 s past its length at most).
bool PlayClip(player::TDORirude& player, const std::string& path, double seconds, PlayFigures& figures) {
  std::atomic<bool> ended{false};
  player.SetOnState([&](component::TFFBaseComponent*, player::TPlayState state) {
    if (state == player::psEnd || state == player::psStop) ended = true;
  });
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  if (!player.Open(path, nullptr, false)) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    return false;
  }
  const auto deadline = wallStart + std::chrono::duration<double>(seconds + 3.0);
  while (!ended && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  player.Stop(true);
  figures.cpuSeconds = CpuSeconds() - cpuStart;
  figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  figures.statistics = player.Statistics();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10.0;
  std::string work;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (argument == "--work" && i + 1 < argc)
      work = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--work DIR]\n", argv[0]);
      return 2;
    }
  }
  const bool keepClips = !work.empty();
  if (!keepClips) work = (fs::temp_directory_path() / ("reelsmith-bench-player-" + std::to_string(getpid()))).string();
  fs::create_directories(work);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  player::TDORirude player;
  if (!player.LoadAVLib("")) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    return 1;
  }
  player.SetTriggerEventInMainThread(false);

  const ClipPlan plans[] = {{"720p25", 1280, 720, 25, 4000000}, {"1080p30", 1920, 1080, 30, 8000000}};
  bool allMet = true;
  std::printf("%-8s %12s %12s %8s %8s %10s\n", "clip", "play cpu/s", "decode cpu/s", "ratio", "dropped", "a/v diff");
  for (const ClipPlan& plan : plans) {
    const std::string path =
        (fs::path(work) / (std::string(plan.name) + "-" + std::to_string(seconds) + "s.mp4")).string();
    if (!fs::is_regular_file(path)) {
      std::fprintf(stderr, "making %s\n", path.c_str());
      const test::ClipSpec spec{.container = "mp4",
                                .seconds = seconds,
                                .videoCodec = "libx264",
                                .width = plan.width,
                                .height = plan.height,
                                .frameRateNum = plan.frameRate,
                                .audioCodec = "aac",
                                // SDL's dummy driver waits whole milliseconds per
                                // 1024-sample buffer: at 32 kHz that is exactly 32 ms,
                                // at 44.1 kHz 23 instead of 23.2, so its sound would
                                // run 1% fast and the figures measure that timer.
                                .sampleRate = 32000,
                                .videoBitRate = plan.bitRate,
                                .audioBitRate = 128000};
      if (std::string failure = test::MakeClip(path, spec); !failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), failure.c_str());
        return 1;
      }
    }
    PlayFigures play;
    if (!PlayClip(player, path, seconds, play)) return 1;
    const double decodeStart = CpuSeconds();
    if (std::string failure = bench::DecodeClip(path); !failure.empty()) {
      std::fprintf(stderr, "%s\n", failure.c_str());
      return 1;
    }
    const double decodeCpu = CpuSeconds() - decodeStart;
    const double playPerSecond = play.cpuSeconds / seconds;
    const double decodePerSecond = decodeCpu / seconds;
    const double ratio = decodeCpu > 0 ? play.cpuSeconds / decodeCpu : 0.0;
    const double difference = play.statistics.LargestAudioVideoDifference;
    std::printf("%-8s %12.3f %12.3f %8.2f %8lld %7.0f ms   (%lld pictures shown in %.1f s)\n", plan.name, playPerSecond,
                decodePerSecond, ratio, static_cast<long long>(play.statistics.PicturesDropped), difference * 1000.0,
                static_cast<long long>(play.statistics.PicturesShown), play.wallSeconds);
    const bool met = play.statistics.PicturesDropped == 0 && difference < kDifferenceTarget && ratio <= kCpuTarget;
    allMet = allMet && met;
  }
  std::printf("targets (no drops, a/v difference < %.0f ms, cpu ratio <= %.1f): %s\n", kDifferenceTarget * 1000.0,
              kCpuTarget, allMet ? "met" : "NOT met");
  if (!keepClips) fs::remove_all(work);
  return allMet ? 0 : 1;
}
