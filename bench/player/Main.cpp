// bench/player: plays generated 720p25 and 1080p30 clips with stereo sound
// through the player (SDL's dummy sound driver, or with --driver pulseaudio
// a PulseAudio server of its own with a null sink; no display) and prints,
// next to the CPU time of a straight decode of the same clip, the CPU
// seconds per second of playback, the pictures dropped and the largest
// audio/video difference. Targets: no dropped pictures, a difference under
// 40 ms, CPU at most 1.3 times the straight decode's.
//
// Each clip is played --runs times (3). The straight decode is measured
// twice per run: as fast as it goes, and paced at the clip's own speed as
// a player meets the packets; on a virtual machine the paced decode alone
// can cost half as much again as the fast one, which is the machine's and
// not the player's. A watch thread notes the stalls of the whole process
// (woken 20 ms or more late), which drop pictures whatever the player does.
//
// Each run also notes how long the position took to move after the open
// (the start) and the longest time it stood still afterwards (a stop).
// On the sound server the same clip is then played by mpv, when installed,
// as the anchor: its wall time for the clip, CPU seconds per second, its
// largest audio/video difference and its dropped pictures.
//
//   player [--seconds S] [--runs N] [--work DIR] [--driver dummy|pulseaudio]
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/Median.h"
#include "bench/player/SoundServer.h"
#include "bench/player/StraightDecode.h"
#include "player/FFPlay.h"
#include "support/MediaMaker.h"

namespace {

using namespace reelsmith;
using bench::Median;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kCpuTarget = 1.3;
constexpr double kDifferenceTarget = 0.040;
// Longer than this without a new position, once started, is a stop.
constexpr double kStopTarget = 0.3;

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Wakes every 5 ms and notes when it woke 20 ms or more late: then no
// thread of the process could run, whatever it had to do.
class StallWatch {
 public:
  StallWatch() : m_thread([this] { Watch(); }) {}
  ~StallWatch() { Stop(); }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  int Stalls() const { return m_stalls; }
  double Longest() const { return m_longest; }
  double OwnCpu() const { return m_ownCpu; }  // to be left out of the figures

 private:
  void Watch() {
    while (!m_stop) {
      const auto asked = std::chrono::steady_clock::now() + 5ms;
      std::this_thread::sleep_until(asked);
      const double late = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
      if (late >= 0.020) {
        ++m_stalls;
        m_longest = std::max(m_longest, late);
      }
    }
    m_ownCpu = CpuSeconds(RUSAGE_THREAD);
  }

  std::atomic<bool> m_stop{false};
  int m_stalls = 0;  // written by the watch thread, read after Stop
  double m_longest = 0.0;
  double m_ownCpu = 0.0;
  std::thread m_thread;
};

struct ClipPlan {
  const char* name;
  int width, height, frameRate, bitRate;
};

struct RunFigures {
  double playCpu = 0.0;  // seconds
  double wallSeconds = 0.0;
  player::TPlaybackStatistics statistics;
  int stalls = 0;
  double longestStall = 0.0;
  double decodeCpu = 0.0;
  double pacedCpu = 0.0;
  double start = -1.0;       // seconds from the open until the position moved; -1 never
  double longestStop = 0.0;  // seconds the position stood still after that, at most

  double Ratio() const { return decodeCpu > 0 ? playCpu / decodeCpu : 0.0; }
  double PacedRatio() const { return pacedCpu > 0 ? playCpu / pacedCpu : 0.0; }
  bool InSync() const {
    return statistics.PicturesDropped == 0 && statistics.LargestAudioVideoDifference < kDifferenceTarget;
  }
};

// Plays the clip to its end (or 3 s past its length at most); with
// `seekAfter` >= 0 it seeks back to 1 s of the clip that long after the
// open, and the longest stop is then the one after the seek.
bool PlayClip(player::TDORirude& player, const std::string& path, double seconds, RunFigures& figures,
              double seekAfter = -1.0) {
  std::mutex lock;
  std::condition_variable changed;
  bool ended = false;  // guarded by lock
  player.SetOnState([&](component::TFFBaseComponent*, player::TPlayState state) {
    if (state != player::psEnd && state != player::psStop) return;
    std::lock_guard<std::mutex> hold(lock);
    ended = true;
    changed.notify_all();
  });
  // The position's moves, noted by the event thread.
  std::int64_t lastPosition = -1;  // guarded by lock, like the two below
  std::chrono::steady_clock::time_point lastMove;
  std::chrono::steady_clock::time_point firstMove;
  player.SetOnPosition([&](component::TFFBaseComponent*, std::int64_t position) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> hold(lock);
    if (ended || position == lastPosition) return;
    if (lastPosition <= 0 && position > 0) firstMove = now;
    if (lastPosition > 0)
      figures.longestStop = std::max(figures.longestStop, std::chrono::duration<double>(now - lastMove).count());
    lastPosition = position;
    lastMove = now;
  });
  StallWatch watch;
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds(RUSAGE_SELF);
  if (!player.Open(path, nullptr, false)) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    return false;
  }
  if (seekAfter >= 0.0) {
    std::unique_lock<std::mutex> hold(lock);
    if (!changed.wait_until(hold, wallStart + std::chrono::duration<double>(seekAfter), [&] { return ended; })) {
      hold.unlock();
      player.Seek(player::kSeekBackward, true, 1000000);
      hold.lock();
      figures.longestStop = 0.0;
      lastMove = std::chrono::steady_clock::now();
    }
  }
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_until(hold, wallStart + std::chrono::duration<double>(seconds + 3.0), [&] { return ended; });
  }
  player.Stop(true);
  watch.Stop();
  player.SetOnPosition(nullptr);
  if (lastPosition > 0) figures.start = std::chrono::duration<double>(firstMove - wallStart).count();
  figures.playCpu = CpuSeconds(RUSAGE_SELF) - cpuStart - watch.OwnCpu();
  figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  figures.statistics = player.Statistics();
  figures.stalls = watch.Stalls();
  figures.longestStall = watch.Longest();
  player.SetOnState(nullptr);
  return true;
}

bool MeasureDecode(const std::string& path, bool paced, double& cpu) {
  const double start = CpuSeconds(RUSAGE_SELF);
  if (std::string failure = bench::DecodeClip(path, paced); !failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return false;
  }
  cpu = CpuSeconds(RUSAGE_SELF) - start;
  return true;
}

struct AnchorFigures {
  double wallSeconds = 0.0;
  double cpu = 0.0;  // seconds
  double largestDifference = 0.0;  // seconds
  long long dropped = 0;
};

// Plays the clip with mpv to the sound server, without pictures on a
// screen (as the player here), and reads its status lines.
bool PlayAnchor(const std::string& path, AnchorFigures& figures) {
  const std::string command =
      "mpv --no-config --vo=null --ao=pulse --msg-level=all=no,statusline=v "
      "--term-status-msg='avsync ${avsync} dropped ${frame-drop-count} ${decoder-frame-drop-count}' '" +
      path + "' 2>&1";
  const double cpuStart = CpuSeconds(RUSAGE_CHILDREN);
  const auto wallStart = std::chrono::steady_clock::now();
  FILE* output = popen(command.c_str(), "r");
  if (!output) return false;
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;) text.append(buffer, got);
  const int status = pclose(output);
  figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  figures.cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuStart;
  for (std::size_t at = 0; (at = text.find("avsync ", at)) != std::string::npos; ++at) {
    double difference = 0.0;
    long long dropped = 0, decoderDropped = 0;
    if (std::sscanf(text.c_str() + at, "avsync %lf dropped %lld %lld", &difference, &dropped, &decoderDropped) == 3) {
      figures.largestDifference = std::max(figures.largestDifference, std::fabs(difference));
      figures.dropped = std::max(figures.dropped, dropped + decoderDropped);
    }
  }
  return status == 0;
}

std::string MakeClipOnce(const std::string& work, const ClipPlan& plan, double seconds) {
  const std::string path = (fs::path(work) / (std::string(plan.name) + "-" + std::to_string(seconds) + "s.mp4")).string();
  if (fs::is_regular_file(path)) return path;
  std::fprintf(stderr, "making %s\n", path.c_str());
  const test::ClipShape shape{.container = "mp4",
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
  if (std::string failure = test::MakeClip(path, shape); !failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), failure.c_str());
    return {};
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10.0;
  int runs = 3;
  std::string work;
  std::string driver = "dummy";
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (argument == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (argument == "--work" && i + 1 < argc)
      work = argv[++i];
    else if (argument == "--driver" && i + 1 < argc && (std::strcmp(argv[i + 1], "dummy") == 0 ||
                                                        std::strcmp(argv[i + 1], "pulseaudio") == 0))
      driver = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--runs N] [--work DIR] [--driver dummy|pulseaudio]\n", argv[0]);
      return 2;
    }
  }
  const bool keepClips = !work.empty();
  if (!keepClips) work = (fs::temp_directory_path() / ("reelsmith-bench-player-" + std::to_string(getpid()))).string();
  fs::create_directories(work);
  setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  bench::SoundServer server;
  const bool soundServer = driver == "pulseaudio";
  if (soundServer) {
    if (std::string failure = server.Start(); !failure.empty()) {
      std::fprintf(stderr, "%s\n", failure.c_str());
      return 1;
    }
  }
  const bool anchor = soundServer && std::system("command -v mpv >/dev/null 2>&1") == 0;

  player::TDORirude player;
  if (!player.LoadAVLib("")) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    return 1;
  }
  player.SetTriggerEventInMainThread(false);

  const ClipPlan plans[] = {{"720p25", 1280, 720, 25, 4000000}, {"1080p30", 1920, 1080, 30, 8000000}};
  bool allMet = true;
  std::printf("sound: SDL driver %s%s\n", driver.c_str(),
              soundServer ? ", a private PulseAudio server with a null sink" : "");
  std::printf("%-8s %3s %10s %10s %10s %6s %6s %7s %8s %6s %6s  %s\n", "clip", "run", "play cpu/s", "decode", "paced",
              "ratio", "paced", "dropped", "a/v diff", "start", "stop", "stalls of the machine");
  for (const ClipPlan& plan : plans) {
    const std::string path = MakeClipOnce(work, plan, seconds);
    if (path.empty()) return 1;
    std::vector<RunFigures> figures(static_cast<std::size_t>(runs));
    for (int run = 0; run < runs; ++run) {
      RunFigures& f = figures[static_cast<std::size_t>(run)];
      if (!PlayClip(player, path, seconds, f) || !MeasureDecode(path, false, f.decodeCpu) ||
          !MeasureDecode(path, true, f.pacedCpu))
        return 1;
      std::printf("%-8s %3d %10.3f %10.3f %10.3f %6.2f %6.2f %7lld %5.0f ms %5.2fs %5.2fs  %d (longest %.0f ms)\n",
                  plan.name, run + 1, f.playCpu / seconds, f.decodeCpu / seconds, f.pacedCpu / seconds, f.Ratio(),
                  f.PacedRatio(), static_cast<long long>(f.statistics.PicturesDropped),
                  f.statistics.LargestAudioVideoDifference * 1000.0, f.start, f.longestStop, f.stalls,
                  f.longestStall * 1000.0);
      std::fflush(stdout);
    }
    std::vector<double> ratios, pacedRatios, starts, playCpus;
    int inSync = 0, calm = 0, withoutStop = 0;
    for (const RunFigures& f : figures) {
      ratios.push_back(f.Ratio());
      pacedRatios.push_back(f.PacedRatio());
      starts.push_back(f.start);
      playCpus.push_back(f.playCpu / seconds);
      inSync += f.InSync();
      calm += f.stalls == 0;
      withoutStop += f.start >= 0.0 && f.longestStop < kStopTarget;
    }
    const double ratio = Median(ratios);
    std::printf("%-8s median cpu ratio %.2f (%.2f against the paced decode); no drop and under %.0f ms in %d of %d "
                "runs; runs without a stall of the machine: %d\n",
                plan.name, ratio, Median(pacedRatios), kDifferenceTarget * 1000.0, inSync, runs, calm);
    std::printf("%-8s median start %.2f s, median play cpu/s %.3f; runs without a stop over %.1f s: %d of %d\n",
                plan.name, Median(starts), Median(playCpus), kStopTarget, withoutStop, runs);
    if (anchor) {
      std::vector<double> walls, cpus, differences, dropped;
      for (int run = 0; run < runs; ++run) {
        AnchorFigures a;
        if (!PlayAnchor(path, a)) {
          std::fprintf(stderr, "mpv failed on %s\n", path.c_str());
          break;
        }
        std::printf("%-8s %3d mpv: %.2f s for the %.0f s clip, cpu/s %.3f, dropped %lld, a/v diff %.0f ms\n", plan.name,
                    run + 1, a.wallSeconds, seconds, a.cpu / seconds, a.dropped, a.largestDifference * 1000.0);
        walls.push_back(a.wallSeconds);
        cpus.push_back(a.cpu / seconds);
        differences.push_back(a.largestDifference);
        dropped.push_back(static_cast<double>(a.dropped));
      }
      if (!walls.empty())
        std::printf("%-8s mpv medians: %.2f s for the clip, cpu/s %.3f, dropped %.0f, a/v diff %.0f ms\n", plan.name,
                    Median(walls), Median(cpus), Median(dropped), Median(differences) * 1000.0);
    }
    RunFigures seek;
    if (!PlayClip(player, path, seconds, seek, 2.0)) return 1;
    std::printf("%-8s a seek 2 s after the open back to 1 s: longest stop after it %.2f s, dropped %lld, a/v diff %.0f ms\n",
                plan.name, seek.longestStop, static_cast<long long>(seek.statistics.PicturesDropped),
                seek.statistics.LargestAudioVideoDifference * 1000.0);
    std::fflush(stdout);
    allMet = allMet && ratio <= kCpuTarget && inSync == runs && withoutStop == runs && seek.longestStop < kStopTarget;
  }
  std::printf("targets (no drops, a/v difference < %.0f ms, no stop over %.1f s, median cpu ratio <= %.1f): %s\n",
              kDifferenceTarget * 1000.0, kStopTarget, kCpuTarget, allMet ? "met" : "NOT met");
  if (!keepClips) fs::remove_all(work);
  return allMet ? 0 : 1;
}
