/*
 * Plays one file with no window for the play command and reports what the player does.
 * ReadArguments turns the command line into a PlayRequest. RunPlayCommand loads the player
 * libraries, hooks the player's events to print state and position lines, opens the file and
 * blocks in PlayEnd::Wait. The event thread feeds PlayEnd through a mutex-guarded pointer that
 * exists only once the file-open event has come, and the interrupt watcher feeds it too. After the
 * wait the snapshot is taken, the player stopped and its statistics printed.
 */
#include "cli/PlayCommand.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "cli/BitmapFile.h"
#include "cli/InterruptWatcher.h"
#include "cli/MediaLibraries.h"
#include "component/FFmpegLogger.h"
#include "player/FFPlay.h"

namespace reelsmith::cli {
namespace {

// Filled by ReadArguments; when an option is repeated, the later value overwrites the earlier one.
struct PlayRequest {
  std::string file;
  bool startPaused = false;
  bool mute = false;
  std::optional<double> seek;     // seconds
  std::optional<double> forTime;  // seconds
  std::string snapshot;
};

// A non-negative number of seconds, or nothing.
std::optional<double> Seconds(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The empty check is needed because strtod leaves end at the terminator of ""; isfinite turns
  // away "inf" and "nan".
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

// The request, or an error text for the command line.
std::optional<PlayRequest> ReadArguments(const std::vector<std::string>& arguments, std::string& error) {
  PlayRequest request;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A value is taken even when it looks like an option: "--snapshot --mute" saves to a file
    // named --mute.
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "--start-paused") {
      request.startPaused = true;
    } else if (argument == "--mute") {
      request.mute = true;
    } else if (argument == "--seek" || argument == "--for") {
      const std::optional<double> value = hasValue ? Seconds(arguments[++i]) : std::nullopt;
      if (!value) {
        error = argument + " needs a number of seconds";
        return std::nullopt;
      }
      (argument == "--seek" ? request.seek : request.forTime) = value;
    } else if (argument == "--snapshot") {
      if (!hasValue) {
        error = "--snapshot needs a file name";
        return std::nullopt;
      }
      request.snapshot = arguments[++i];
    } else if (argument.rfind("--", 0) == 0 || !request.file.empty()) {
      error = "unexpected argument '" + argument + "'";
      return std::nullopt;
    } else {
      request.file = argument;
    }
  }
  if (request.file.empty()) {
    error = "no file given";
    return std::nullopt;
  }
  return request;
}

// What the event thread tells the waiting command. At the end of the data
// the last pictures may still be on their way, so the end counts once the
// position has reached the duration (or a second later).
class PlayEnd {
 public:
  explicit PlayEnd(std::int64_t duration) : m_duration(duration) {}
  void NoteState(player::TPlayState state) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (state == player::psStop) m_stopped = true;
    if (state == player::psEnd) m_endReported = true;
    m_changed.notify_all();
  }
  void NotePosition(std::int64_t position) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Recomputed on every position, so a seek back below the duration clears it again.
    m_atDuration = m_duration > 0 && position >= m_duration;
    m_changed.notify_all();
  }
  void Interrupt() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopped = true;
    m_changed.notify_all();
  }
  // Waits for the end, an interrupt, or the time limit when there is one.
  void Wait(const std::optional<double>& limit) {
    using Clock = std::chrono::steady_clock;
    // Without a limit the first wait has no deadline; --for 2.5 gives now plus 2.5 s.
    const auto deadline =
        limit ? Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*limit))
              : Clock::time_point::max();
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_changed.wait_until(hold, deadline, [this] { return m_stopped || m_endReported; })) return;
    // With an unknown duration the end report alone ends the wait.
    if (m_stopped || m_duration <= 0) return;
    // Example: with a duration of 10,000,000 µs and psEnd at position 9,960,000, the command waits
    // up to 1 s for a position of at least 10,000,000, but never past the --for deadline.
    const auto grace = std::min(deadline, Clock::now() + std::chrono::seconds(1));
    m_changed.wait_until(hold, grace, [this] { return m_stopped || m_atDuration; });
  }

 private:
  const std::int64_t m_duration;  // microseconds; -1 unknown
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_stopped = false;  // guarded by m_lock, like the two below
  bool m_endReported = false;
  bool m_atDuration = false;
};

}  // namespace

int RunPlayCommand(const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<PlayRequest> request = ReadArguments(arguments, error);
  if (!request) {
    std::fprintf(stderr, "reelsmith-cli play: %s\n", error.c_str());
    return 2;
  }
  if (std::string loadError = LoadMediaLibraries(component::kPlayerLibraries); !loadError.empty()) {
    std::fprintf(stderr, "%s\n", loadError.c_str());
    return 1;
  }
  component::TFFLogger& logger = component::FFLogger();
  logger.SetTriggerEventInMainThread(false);
  logger.SetOnLog([](const void*, std::uint32_t, component::TLogLevel level, const std::string& message) {
    // Only messages whose level compares at or below llError reach standard error, which leaves
    // standard output to the state and position lines.
    if (level <= component::llError) std::fprintf(stderr, "%s\n", message.c_str());
  });

  player::TDORirude player;
  player.SetTriggerEventInMainThread(false);
  player.SetMute(request->mute);
  std::unique_ptr<PlayEnd> end;
  std::mutex endLock;  // the event thread may report before `end` exists
  auto noteEnd = [&](const std::function<void(PlayEnd&)>& note) {
    std::lock_guard<std::mutex> hold(endLock);
    if (end) note(*end);
  };
  player.SetOnFileOpen([&](component::TFFBaseComponent*, std::int64_t duration, int, int, int&, int&) {
    std::lock_guard<std::mutex> hold(endLock);
    // A non-positive duration is stored as -1, the unknown marker PlayEnd checks for.
    end = std::make_unique<PlayEnd>(duration > 0 ? duration : -1);
  });
  player.SetOnState([&](component::TFFBaseComponent*, player::TPlayState state) {
    std::printf("state %s\n", player::PlayStateName(state));
    // Flushed at once, so a program reading the output sees each line as it happens.
    std::fflush(stdout);
    noteEnd([state](PlayEnd& playEnd) { playEnd.NoteState(state); });
  });
  player.SetOnPosition([&](component::TFFBaseComponent*, std::int64_t position) {
    std::printf("position %lld\n", static_cast<long long>(position));
    std::fflush(stdout);
    noteEnd([position](PlayEnd& playEnd) { playEnd.NotePosition(position); });
  });

  // Created before Open, so threads the player starts inherit the blocked SIGINT. A Ctrl+C that
  // comes before the file-open event is not noted in PlayEnd.
  InterruptWatcher interrupt([&] { noteEnd([](PlayEnd& playEnd) { playEnd.Interrupt(); }); });
  if (!player.Open(request->file, nullptr, request->startPaused)) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    return 1;
  }
  // Seconds to microseconds: --seek 2.5 becomes 2,500,000.
  if (request->seek) player.Seek(0, true, std::llround(*request->seek * 1e6));
  // Skipped when Ctrl+C already came, since that interrupt may not have reached PlayEnd.
  if (!interrupt.Interrupted()) end->Wait(request->forTime);

  int status = interrupt.Interrupted() ? kInterruptedStatus : 0;
  if (!request->snapshot.empty() && !SaveBitmapFile(player.CurrentFrame(), request->snapshot)) {
    std::fprintf(stderr, "cannot save a picture to %s\n", request->snapshot.c_str());
    // A snapshot failure gives 1, but an interrupt's 130 is kept.
    status = status ? status : 1;
  }
  player.Stop(true);
  const player::TPlaybackStatistics statistics = player.Statistics();
  std::printf("pictures shown %lld, dropped %lld, largest audio/video difference %.0f ms\n",
              static_cast<long long>(statistics.PicturesShown), static_cast<long long>(statistics.PicturesDropped),
              statistics.LargestAudioVideoDifference * 1000.0);
  std::fflush(stdout);
  logger.SetOnLog(nullptr);
  return status;
}

}  // namespace reelsmith::cli
