#include "cli/EngineCommand.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

#include "cli/MediaLibraries.h"
#include "component/FFmpegLogger.h"
#include "engine/FFmpeg.h"

namespace reelsmith::cli {
namespace {

int Fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// The engine's and the libraries' log lines, as they come.
void LogToStandardError() {
  auto& logger = component::FFLogger();
  logger.SetTriggerEventInMainThread(false);
  logger.SetOnLog([](const void*, std::uint32_t, component::TLogLevel, const std::string& message) {
    std::string line = message;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::fprintf(stderr, "%s\n", line.c_str());
  });
}

// Ctrl+C while the task runs: the first asks the task to stop (the output
// is still finalised); a second one ends the program at once. The signal is
// taken by a thread of its own, so that stopping may lock what it needs.
class InterruptWatcher {
 public:
  explicit InterruptWatcher(engine::TFFmpeg& task) {
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGUSR1);  // wakes the watcher at the end
    pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
    m_thread = std::thread([this, &task] {
      for (;;) {
        int signal = 0;
        if (sigwait(&m_signals, &signal) != 0 || signal != SIGINT) return;
        if (m_interrupted.exchange(true)) _exit(130);
        task.RequestStop();
      }
    });
  }
  ~InterruptWatcher() {
    pthread_kill(m_thread.native_handle(), SIGUSR1);
    m_thread.join();
    pthread_sigmask(SIG_UNBLOCK, &m_signals, nullptr);
  }
  bool Interrupted() const { return m_interrupted; }

 private:
  sigset_t m_signals;
  std::atomic<bool> m_interrupted{false};
  std::thread m_thread;
};

}  // namespace

int RunEngineCommand(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    std::fprintf(stderr, "reelsmith-cli engine: no input or output given\n");
    return 2;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.size() > 1 && argument[0] == '-' && i + 1 == arguments.size()) {
      std::fprintf(stderr, "reelsmith-cli engine: option '%s' needs a value\n", argument.c_str());
      return 2;
    }
    if (argument.size() > 1 && argument[0] == '-') ++i;
  }
  if (std::string error = LoadMediaLibraries(component::kConverterLibraries); !error.empty()) return Fail(error);
  LogToStandardError();

  engine::TFFmpeg task;
  bool joinNextOutput = false;
  try {
    task.ResetTask();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::string& argument = arguments[i];
      if (argument.size() > 1 && argument[0] == '-') {
        const std::string name = argument.substr(1);
        const std::string& value = arguments[++i];
        if (name == "i") {
          if (!task.open_input_file(value)) return Fail(task.LastErrMsg());
        } else if (name == "join") {
          joinNextOutput = value != "0";
        } else {
          task.SetOption(name, value);
        }
        continue;
      }
      if (task.open_output_file(argument, joinNextOutput) < 0) return Fail(task.LastErrMsg());
      joinNextOutput = false;
    }
  } catch (const std::exception& error) {
    return Fail(error.what());
  }

  bool interrupted = false;
  {
    InterruptWatcher watcher(task);
    task.run_task();
    interrupted = watcher.Interrupted();
  }
  if (task.ErrorOccurred()) return Fail(task.ErrorMessage());
  if (interrupted) return 130;
  return task.Finished() ? 0 : 1;
}

}  // namespace reelsmith::cli
