// bench/window: a batch converted from the main window (offscreen) against
// the same batch converted by `reelsmith-cli convert`, same files, same
// profile, same settings. Prints per run the wall time of both, the
// window's speed as a share of the command line's, and the main thread's
// busiest 100 ms during the window's run (the time it spent working, not
// waiting for events, within any 100 ms). Targets: speed at least 0.97 of
// the command line's, the busiest 100 ms under 50 ms of work. The Start
// command's own time, in which it probes every file and builds the tasks
// before the run starts, is printed apart.
//
// The command line runs as a child process, so its time includes starting
// the program and loading the libraries (some 0.1 s); the clips are long
// enough for that to matter little. Runs alternate the two sides.
//
//   window [--seconds S] [--runs N] [--profile CODE] [--work DIR]
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GlobalUnit.h"
#include "app/ProfileCatalogue.h"
#include "app/Settings.h"
#include "bench/Median.h"
#include "component/FFmpegLogger.h"
#include "platform/Paths.h"
#include "support/MediaMaker.h"
#include "ui/ExceptionHandler.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/QtDispatcher.h"
#include "ui/Questions.h"
#include "ui/WinMain.h"
#include "ui/WinProgress.h"

extern char** environ;

namespace {

using namespace reelsmith;
using bench::Median;
namespace fs = std::filesystem;

constexpr double kSpeedTarget = 0.97;
constexpr double kBusyTarget = 0.050;  // seconds of work in the busiest 100 ms
constexpr double kWindow = 0.100;

// The questions of a person who answers Yes and reads nothing.
class TYesQuestions final : public ui::TQuestions {
 public:
  void Tell(ui::TMessageIcon, const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
  bool AskYesNo(const std::string&, const std::string&) override { return true; }
  QStringList ChooseFilesToOpen(const QString&, const QStringList&) override { return {}; }
  QString ChooseFolder(const QString&) override { return {}; }
};

// The application, timing the main thread's work: every event it handles
// at the outermost level (timers, posted calls, paints, input) is one
// working spell; the time between spells is spent waiting for events.
class TTimedApplication final : public ui::TReelsmithApplication {
 public:
  TTimedApplication(int& argc, char** argv) : TReelsmithApplication(argc, argv) { m_clock.start(); }

  bool notify(QObject* receiver, QEvent* event) override {
    if (QThread::currentThread() != thread() || m_depth > 0) return TReelsmithApplication::notify(receiver, event);
    ++m_depth;
    const qint64 from = m_clock.nsecsElapsed();
    const bool handled = TReelsmithApplication::notify(receiver, event);
    m_spells.push_back({from * 1e-9, m_clock.nsecsElapsed() * 1e-9});
    --m_depth;
    return handled;
  }

  void ResetSpells() { m_spells.clear(); }
  // The most work within any kWindow seconds.
  double Busiest() const {
    double most = 0.0;
    for (std::size_t first = 0; first < m_spells.size(); ++first) {
      const double end = m_spells[first].from + kWindow;
      double work = 0.0;
      for (std::size_t i = first; i < m_spells.size() && m_spells[i].from < end; ++i)
        work += std::min(m_spells[i].to, end) - m_spells[i].from;
      most = std::max(most, work);
    }
    return most;
  }

 private:
  struct Spell {
    double from, to;  // seconds
  };
  QElapsedTimer m_clock;
  std::vector<Spell> m_spells;  // main thread
  int m_depth = 0;              // main thread: notify calls under way
};

// Runs the event loop until `done` holds, as the program's loop would:
// waiting for events between them.
template <typename Done>
void Serve(Done done) {
  QTimer look;  // wakes the loop now and then to look at `done` again
  look.start(50);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void EmptyFolder(const std::string& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
}

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

struct CommandLineRun {
  double seconds = -1;  // wall
  double cpu = 0;
};

// `reelsmith-cli convert` on the files; -1 seconds when it failed.
CommandLineRun RunCommandLine(int profile, const std::string& out, const std::vector<std::string>& files) {
  std::vector<std::string> words{REELSMITH_CLI, "convert", "--profile", std::to_string(profile), "--out", out};
  words.insert(words.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

struct WindowRun {
  double seconds = -1;
  double start = 0;    // the Start command itself: it builds the tasks (probing every file) in the main thread
  double busiest = 0;  // from the run's start to its end
  double cpu = 0;      // of the whole process
  double mainCpu = 0;  // of the main thread
};

// Start pressed to the run's end, in the window.
WindowRun RunWindow(ui::TfrmMain& window, TTimedApplication& application) {
  auto* start = window.findChild<QToolButton*>("btnStart");
  application.ResetSpells();
  const double cpuBefore = CpuSeconds(RUSAGE_SELF);
  const double mainBefore = CpuSeconds(RUSAGE_THREAD);
  QElapsedTimer clock;
  clock.start();
  start->click();
  const double command = clock.nsecsElapsed() * 1e-9;
  const ui::TfrmProgress* progress = window.findChild<ui::TfrmProgress*>();
  if (!progress) return {};
  Serve([&] { return !progress->isVisible() && start->isEnabled(); });
  return {clock.nsecsElapsed() * 1e-9, command, application.Busiest(), CpuSeconds(RUSAGE_SELF) - cpuBefore,
          CpuSeconds(RUSAGE_THREAD) - mainBefore};
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20.0;
  int runs = 3;
  int profile = 1;
  std::string work;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (argument == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (argument == "--profile" && i + 1 < argc)
      profile = std::atoi(argv[++i]);
    else if (argument == "--work" && i + 1 < argc)
      work = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--runs N] [--profile CODE] [--work DIR]\n", argv[0]);
      return 2;
    }
  }
  if (work.empty()) work = (fs::temp_directory_path() / "reelsmith-bench-window").string();
  // The program's settings and folders live in the work folder; the window
  // draws offscreen.
  const std::string home = work + "/home";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("REELSMITH_DATA_DIR", (work + "/data").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  std::vector<std::string> files;
  const test::ClipShape shapes[] = {{.seconds = seconds, .videoCodec = "libx264", .width = 1280, .height = 720},
                                    {.seconds = seconds, .width = 640, .height = 480},
                                    {.seconds = seconds, .videoCodec = "libx264", .width = 1920, .height = 1080,
                                     .frameRateNum = 30}};
  for (const test::ClipShape& shape : shapes) {
    const std::string path = work + "/clip" + std::to_string(files.size()) + "-" + std::to_string(shape.height) +
                             "p-" + std::to_string(static_cast<int>(seconds)) + "s.mp4";
    if (!fs::exists(path)) {
      std::fprintf(stderr, "making %s\n", path.c_str());
      if (const std::string error = test::MakeClip(path, shape); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
    }
    files.push_back(path);
  }
  const std::string out = work + "/out";

  TTimedApplication application(argc, argv);
  ui::TQtDispatcher dispatcher;
  TYesQuestions questions;
  ui::SetQuestions(&questions);
  int status = 0;
  {
    ui::TfrmMain window;
    window.SetDesktopOpener([](const std::string&) { return true; });
    window.show();
    const std::string& settings = window.GlobalObject()->SettingsIniPath();
    app::WriteSetting(settings, app::settings::kFormatCode, profile);
    app::WriteSetting(settings, app::settings::kFormatName, std::string(app::ProfileNameByCode(profile)));
    app::WriteSetting(settings, app::settings::kOutputDir, out);
    QStringList paths;
    for (const std::string& file : files) paths << QString::fromStdString(file);
    window.AddFiles(paths);
    const auto* rows = window.findChild<ui::TFileListView*>("lvFIles")->model();
    Serve([&] { return rows->rowCount() == static_cast<int>(files.size()); });
    // The window's log box is hidden; the libraries' lines cost the same on both sides.
    component::FFLogger().SetLogLevel(component::llError);

    std::vector<double> ratios, cpuRatios, busiest, starts;
    std::printf("profile %d, %zu clips of %.0f s (720p H.264, 480p MPEG-4, 1080p30 H.264)\n", profile, files.size(),
                seconds);
    std::printf("%-4s %8s %8s %9s %9s %12s %7s %14s %9s\n", "run", "cli s", "cli cpu", "window s", "win cpu",
                "main thread", "speed", "busiest 100ms", "Start");
    for (int run = 0; run < runs; ++run) {
      CommandLineRun cli;
      WindowRun windowRun;
      for (int side = 0; side < 2; ++side) {
        EmptyFolder(out);
        if ((side + run) % 2 == 0)
          cli = RunCommandLine(profile, out, files);
        else
          windowRun = RunWindow(window, application);
      }
      if (cli.seconds <= 0 || windowRun.seconds <= 0) {
        std::fprintf(stderr, "run %d failed\n", run + 1);
        status = 1;
        break;
      }
      ratios.push_back(cli.seconds / windowRun.seconds);
      cpuRatios.push_back(windowRun.cpu / cli.cpu);
      busiest.push_back(windowRun.busiest);
      starts.push_back(windowRun.start);
      std::printf("%-4d %8.2f %8.2f %9.2f %9.2f %12.2f %7.3f %11.1f ms %6.0f ms\n", run + 1, cli.seconds, cli.cpu,
                  windowRun.seconds, windowRun.cpu, windowRun.mainCpu, ratios.back(), windowRun.busiest * 1000,
                  windowRun.start * 1000);
    }
    if (status == 0) {
      const double speed = Median(ratios);
      const double busy = *std::max_element(busiest.begin(), busiest.end());
      std::printf("median speed %.3f of the command line's (target >= %.2f): %s\n", speed, kSpeedTarget,
                  speed >= kSpeedTarget ? "met" : "MISSED");
      // Other processes stretch wall times, far less the work done.
      std::printf("median CPU time %.3f of the command line's\n", Median(cpuRatios));
      std::printf("busiest 100 ms of the main thread %.1f ms (target < %.0f ms): %s\n", busy * 1000,
                  kBusyTarget * 1000, busy < kBusyTarget ? "met" : "MISSED");
      std::printf("the Start command itself (tasks built in the main thread): median %.0f ms\n",
                  Median(starts) * 1000);
    }
    // The window asks before it closes; this one just goes.
  }
  ui::SetQuestions(nullptr);
  return status;
}
