// bench/player-display: plays the 720p25 and 1080p30 clips through the
// desktop's player panel (370 x 240, a top-level window on the X server of
// DISPLAY, normally Xvfb) and, on the same server and sound driver, with
// mpv into a window of the same size as the anchor. Per clip, medians of
// several runs: pictures dropped, the largest A/V difference, and CPU
// seconds per second of playback of both sides.
//
//   xvfb-run -a bench/player-display [--runs N] [--seconds S] [--work DIR]
#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Median.h"
#include "player/FFPlay.h"
#include "support/MediaMaker.h"
#include "ui/PlayerPanel.h"

namespace reelsmith {
namespace {

namespace fs = std::filesystem;
using bench::Median;

// The median over runs of the largest A/V difference must stay under 40 ms.
constexpr double kDifferenceTarget = 0.040;  // seconds
// mpv's window geometry uses the same size, so both players draw into the same area.
constexpr int kPanelWidth = 370;
constexpr int kPanelHeight = 240;

struct ClipPlan {
  const char* name;
  int width, height, frameRate, bitRate;
};
constexpr ClipPlan kClips[] = {{"720p25", 1280, 720, 25, 2'500'000}, {"1080p30", 1920, 1080, 30, 5'000'000}};

// User plus system time. RUSAGE_SELF counts every thread of this process, including Qt and the
// player. RUSAGE_CHILDREN counts only children already waited for, so mpv's time appears after
// waitForFinished.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string MakeClipOnce(const std::string& work, const ClipPlan& plan, double seconds) {
  // The seconds appear as std::to_string prints them, e.g. 10 gives "720p25-10.000000s.mp4". A
  // file already there is reused, so later runs with the same length skip the encoding.
  const std::string path = (fs::path(work) / (std::string(plan.name) + "-" + std::to_string(seconds) + "s.mp4")).string();
  if (fs::is_regular_file(path)) return path;
  std::fprintf(stderr, "making %s\n", path.c_str());
  // 32 kHz: the dummy sound driver's whole-millisecond timer is exact there.
  const test::ClipShape shape{.container = "mp4",
                              .seconds = seconds,
                              .videoCodec = "libx264",
                              .width = plan.width,
                              .height = plan.height,
                              .frameRateNum = plan.frameRate,
                              .audioCodec = "aac",
                              .sampleRate = 32000,
                              .videoBitRate = plan.bitRate,
                              .audioBitRate = 128000};
  if (std::string failure = test::MakeClip(path, shape); !failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), failure.c_str());
    // An empty path tells the caller the clip could not be made.
    return {};
  }
  return path;
}

struct OurRun {
  double cpuPerSecond = 0.0;
  player::TPlaybackStatistics statistics;
};

// Plays the clip to its end into the panel, serving the event loop.
bool PlayIntoPanel(player::TDORirude& player, ui::TPlayerPanel& panel, const std::string& path, double seconds,
                   OurRun& run) {
  QEventLoop loop;
  // The local loop ends on the end or stop state, or on the timer at the clip length plus 3 s, so
  // a stalled player cannot hang the bench.
  player.SetOnState([&](component::TFFBaseComponent*, player::TPlayState state) {
    if (state == player::psEnd || state == player::psStop) loop.quit();
  });
  player.SetOnFileOpen([&](component::TFFBaseComponent*, std::int64_t, int, int, int& width, int& height) {
    // The player scales each picture to the panel's device pixels, not to the clip's size.
    const QSize device = panel.DeviceSize();
    width = device.width();
    height = device.height();
  });
  QTimer::singleShot(static_cast<int>((seconds + 3.0) * 1000), &loop, &QEventLoop::quit);
  // Both clocks start before Open, so opening and starting the decode are counted.
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds(RUSAGE_SELF);
  if (!player.Open(path, &panel, false)) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    return false;
  }
  loop.exec();
  player.Stop(true);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  // CPU seconds per wall second of the whole process, event loop and drawing included.
  run.cpuPerSecond = (CpuSeconds(RUSAGE_SELF) - cpuStart) / wall;
  run.statistics = player.Statistics();
  player.SetOnState(nullptr);
  player.SetOnFileOpen(nullptr);
  return true;
}

// mpv on the same X server, window of the panel's size, sound to the same
// driver; its CPU seconds per second of wall time. Negative when it could
// not run.
double PlayWithMpv(const std::string& path, const char* soundDriver) {
  QProcess mpv;
  // The "dummy" SDL driver maps to mpv's null output; any other driver maps to pulse.
  const QString ao = std::string(soundDriver) == "dummy" ? "null" : "pulse";
  const double cpuStart = CpuSeconds(RUSAGE_CHILDREN);
  const auto wallStart = std::chrono::steady_clock::now();
  mpv.start("mpv", {"--no-config", "--really-quiet", "--vo=x11", "--ao=" + ao,
                    QString("--geometry=%1x%2").arg(kPanelWidth).arg(kPanelHeight), "--keep-open=no",
                    QString::fromStdString(path)});
  // Not starting, running past 120 s or a nonzero exit all give −1.
  if (!mpv.waitForStarted() || !mpv.waitForFinished(120'000) || mpv.exitCode() != 0) return -1.0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return (CpuSeconds(RUSAGE_CHILDREN) - cpuStart) / wall;
}

}  // namespace
}  // namespace reelsmith

int main(int argc, char** argv) {
  using namespace reelsmith;
  int runs = 3;
  double seconds = 10.0;
  std::string work = (fs::temp_directory_path() / "reelsmith-bench-display").string();
  // Options are read in pairs, and unknown names are skipped. A last option without a value is
  // ignored. Runs and seconds are kept at 1 or more.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--seconds") seconds = std::max(1.0, std::atof(argv[i + 1]));
    else if (option == "--work") work = argv[i + 1];
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bench/player-display needs an X server (run it under xvfb-run)\n");
    return 2;
  }
  // Overwrite 0 keeps a driver already set. The value read back is the one in force, and it is
  // given to mpv and printed.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const char* soundDriver = std::getenv("SDL_AUDIODRIVER");
  fs::create_directories(work);
  QApplication app(argc, argv);

  player::TDORirude player;
  if (!player.LoadAVLib("")) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    return 1;
  }
  QWidget window;
  window.setWindowTitle("player display bench");
  auto* panel = new ui::TPlayerPanel(&window);
  panel->setFixedSize(kPanelWidth, kPanelHeight);
  // Panel resizes reach the player so it can adjust its output size.
  panel->SetOnResized([&player](int width, int height) { player.DisplayResized(width, height); });
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  window.show();

  bool allMet = true;
  for (const ClipPlan& plan : kClips) {
    const std::string path = MakeClipOnce(work, plan, seconds);
    if (path.empty()) return 1;
    std::vector<double> dropped, difference, ours, anchor;
    // Each run plays our player and then mpv. An mpv run that failed adds nothing, and if none
    // succeeded the clip's mpv value stays −1.
    for (int run = 0; run < runs; ++run) {
      OurRun figures;
      if (!PlayIntoPanel(player, *panel, path, seconds, figures)) return 1;
      dropped.push_back(static_cast<double>(figures.statistics.PicturesDropped));
      difference.push_back(figures.statistics.LargestAudioVideoDifference);
      ours.push_back(figures.cpuPerSecond);
      const double mpv = PlayWithMpv(path, soundDriver);
      if (mpv >= 0) anchor.push_back(mpv);
    }
    const double mpv = anchor.empty() ? -1.0 : Median(anchor);
    // A clip meets its targets only when the medians show no dropped picture and a difference
    // below 40 ms, mpv ran, and our CPU per second is no higher than mpv's.
    const bool met = Median(dropped) == 0 && Median(difference) < kDifferenceTarget && mpv >= 0 && Median(ours) <= mpv;
    allMet = allMet && met;
    std::printf("%s (%s): dropped %.0f, largest A/V difference %.1f ms (target < %.0f), CPU s/s ours %.3f, mpv %s -> %s\n",
                plan.name, soundDriver, Median(dropped), Median(difference) * 1000.0, kDifferenceTarget * 1000.0,
                Median(ours), mpv >= 0 ? QString::number(mpv, 'f', 3).toUtf8().constData() : "did not run",
                met ? "met" : "NOT met");
  }
  // 0 only when every clip met its targets. Failures return 1 earlier, and a missing display
  // returns 2.
  return allMet ? 0 : 1;
}
