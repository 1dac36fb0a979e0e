/*
 * Turns an engine command line into one converter task and runs it in the calling thread. A first
 * pass checks that every option has a value before any library is loaded. A second pass then feeds
 * options, inputs and outputs to the task in the order given. Ctrl+C during the run asks the task
 * to stop through an interrupt watcher, and the exit status follows from the task's error, the
 * interrupt, or whether the task finished.
 */
#include "cli/EngineCommand.h"

#include <cstdio>
#include <exception>

#include "cli/InterruptWatcher.h"
#include "cli/MediaLibraries.h"
#include "component/FFmpegLogger.h"
#include "engine/FFmpeg.h"

namespace reelsmith::cli {
namespace {

// Flushing standard output first keeps this message after anything already printed, so it stays
// the last line a caller reads; the status is always 1.
int Fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// The engine's and the libraries' log lines, as they come.
void LogToStandardError() {
  auto& logger = component::FFLogger();
  // Log lines are printed from whichever thread produces them, since this thread is busy inside
  // run_task.
  logger.SetTriggerEventInMainThread(false);
  logger.SetOnLog([](const void*, std::uint32_t, component::TLogLevel, const std::string& message) {
    // Trailing CR and LF are cut and one line feed added, so a progress line such as "frame= 10\r"
    // prints as a line of its own.
    std::string line = message;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::fprintf(stderr, "%s\n", line.c_str());
  });
}

}  // namespace

int RunEngineCommand(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    std::fprintf(stderr, "reelsmith-cli engine: no input or output given\n");
    return 2;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is not an option. A value is skipped whatever it looks like, so "-i -x" takes
    // "-x" as the input name.
    if (argument.size() > 1 && argument[0] == '-' && i + 1 == arguments.size()) {
      std::fprintf(stderr, "reelsmith-cli engine: option '%s' needs a value\n", argument.c_str());
      return 2;
    }
    if (argument.size() > 1 && argument[0] == '-') ++i;
  }
  if (std::string error = LoadMediaLibraries(component::kConverterLibraries); !error.empty()) return Fail(error);
  LogToStandardError();

  engine::TFFmpeg task;
  // Set by -join and used by the very next output only, so it never carries over to a later
  // output.
  bool joinNextOutput = false;
  try {
    task.ResetTask();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::string& argument = arguments[i];
      if (argument.size() > 1 && argument[0] == '-') {
        const std::string name = argument.substr(1);
        // Cannot run past the end, because the first pass made sure a value follows every option.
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
    // The watcher lives only for run_task; its destructor ends the signal thread before the task's
    // state is read.
    InterruptWatcher watcher([&task] { task.RequestStop(); });
    task.run_task();
    interrupted = watcher.Interrupted();
  }
  // An engine error wins over an interrupt, and a run with neither still returns 1 when the task
  // did not finish.
  if (task.ErrorOccurred()) return Fail(task.ErrorMessage());
  if (interrupted) return kInterruptedStatus;
  return task.Finished() ? 0 : 1;
}

}  // namespace reelsmith::cli
