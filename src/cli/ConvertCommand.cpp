/*
 * Runs the convert subcommand without windows. It reads the command line into options, files and
 * picture edits. It stores the profile, output folder and thread count in the settings, then
 * builds one record per file through the file adder and applies trims, crops and edits. It turns
 * those records into conversion tasks, runs them on the converter and prints progress and results
 * from the converter's worker callbacks. The main thread waits under one mutex until the converter
 * reports the run's end, and it stops the run once on an interrupt.
 */
#include "cli/ConvertCommand.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "app/ConversionStart.h"
#include "app/FileAdding.h"
#include "app/ProfileCatalogue.h"
#include "app/Settings.h"
#include "cli/EditOptions.h"
#include "cli/InterruptWatcher.h"
#include "cli/NumberList.h"
#include "cli/MediaLibraries.h"
#include "component/FFmpegLogger.h"
#include "component/VAvudaZOZ.h"
#include "edit/FileEditsHook.h"

namespace reelsmith::cli {
namespace {

constexpr char kUsage[] =
    "Usage: reelsmith-cli convert [--profile CODE] [--out DIR] [--trim START,LENGTH]\n"
    "                             [--crop TOP,LEFT,BOTTOM,RIGHT] [--threads N] [--no]\n"
    "                             [--effects B,C,S,E] [--text TEXT|--image FILE [ITEM OPTIONS]]...\n"
    "                             FILE...\n";

// Options default to "not given", so only the options on the command line change settings or
// records; a repeated option keeps its last value.
struct ConvertArguments {
  std::optional<int> profile;
  std::optional<std::string> outputFolder;
  std::optional<int> threads;  // codec threads; 0: one per core
  std::optional<std::pair<long, long>> trim;  // seconds
  std::optional<std::array<int, 4>> crop;     // top, left, bottom, right
  // Answers the converter's Yes/No questions; --no turns it to No.
  bool answerYes = true;
  FileEdits edits;
  std::vector<std::string> files;
};

constexpr long kMaxProfileCode = 9999;
// Far above any machine's core count: a larger number is a typing error.
constexpr long kMaxThreads = 1024;
// Trim seconds stay within int32 so that the times in microseconds, at most about 2.1e15, fit
// easily in 64 bits.
constexpr long kMaxSeconds = std::numeric_limits<std::int32_t>::max();
constexpr long kMaxMargin = 16384;

// Reads the command line; an error text when it cannot be read.
std::string ParseArguments(const std::vector<std::string>& arguments, ConvertArguments& parsed) {
  std::vector<long> numbers;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Consumes the next argument by moving i past it, so an option's value is never read again as
    // a file name; nullptr when the option is last.
    auto value = [&]() -> const std::string* { return i + 1 < arguments.size() ? &arguments[++i] : nullptr; };
    if (argument == "--no") {
      parsed.answerYes = false;
    } else if (argument == "--profile") {
      const std::string* text = value();
      // A code must be in range and name a profile; a number that names none fails like text that
      // is not a number.
      const std::optional<long> code = text ? ReadNumber(*text, 0, kMaxProfileCode) : std::nullopt;
      if (!code || app::ProfileNameByCode(static_cast<int>(*code)).empty())
        return "--profile needs one of the profile codes (group * 100 + position)";
      parsed.profile = static_cast<int>(*code);
    } else if (argument == "--out") {
      const std::string* text = value();
      if (!text || text->empty()) return "--out needs a folder";
      parsed.outputFolder = *text;
    } else if (argument == "--threads") {
      const std::string* text = value();
      const std::optional<long> count = text ? ReadNumber(*text, 0, kMaxThreads) : std::nullopt;
      if (!count) return "--threads needs a number of codec threads (0: as many as the machine has)";
      parsed.threads = static_cast<int>(*count);
    } else if (argument == "--trim") {
      const std::string* text = value();
      if (!text || !ReadNumbers(*text, {{0, kMaxSeconds}, {0, kMaxSeconds}}, numbers))
        return "--trim needs START,LENGTH in whole seconds (LENGTH 0: to the end)";
      parsed.trim = std::make_pair(numbers[0], numbers[1]);
    } else if (argument == "--crop") {
      const std::string* text = value();
      // The check for even margins runs only when all four numbers were read; "2,4,0,6" passes,
      // and "2,3,0,6" fails on the 3.
      bool even = text && ReadNumbers(*text, std::vector<std::pair<long, long>>(4, {0, kMaxMargin}), numbers);
      for (long margin : numbers) even = even && margin % 2 == 0;
      if (!even) return "--crop needs TOP,LEFT,BOTTOM,RIGHT as even pixel margins";
      parsed.crop = std::array<int, 4>{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                                       static_cast<int>(numbers[2]), static_cast<int>(numbers[3])};
    } else if (const std::optional<std::string> error = ReadEditOption(argument, value, parsed.edits)) {
      if (!error->empty()) return *error;
    } else if (argument.rfind("--", 0) == 0) {
      return "unknown option " + argument;
    } else {
      parsed.files.push_back(argument);
    }
  }
  // Files may repeat; each becomes its own record.
  if (parsed.files.empty()) return "no file given";
  return "";
}

// Questions are answered from the command line; messages go to standard error.
class TerminalPrompt : public app::TUserPrompt {
 public:
  explicit TerminalPrompt(bool answerYes) : m_answerYes(answerYes) {}
  void ShowMessage(const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
  // Prints the question with the answer fixed on the command line, so the log shows what was
  // decided for the user.
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "%s: %s %s\n", caption.c_str(), text.c_str(), m_answerYes ? "Yes" : "No");
    return m_answerYes;
  }

 private:
  bool m_answerYes;
};

// Formats microseconds as hours, minutes and seconds, with hours unbounded: 3723000000 µs is 3723
// s, giving "01:02:03".
std::string Clock(std::int64_t microseconds) {
  const std::int64_t seconds = microseconds / 1000000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

// One line on the terminal, redrawn in place: file i of n, percent, time, size.
class ProgressLine {
 public:
  explicit ProgressLine(int files) : m_files(files), m_terminal(isatty(STDERR_FILENO) != 0) {}
  void Show(int file, const component::TProgressInfo& info) {
    // Negative when the total duration is unknown, shown as "  ?%" with an empty bar; capped at
    // 100. With 30 s of 120 s, 25% fills 25 * 24 / 100 = 6 of the 24 cells.
    const int percent =
        info.TotalDuration > 0
            ? static_cast<int>(std::min<std::int64_t>(100, info.CurrentDuration * 100 / info.TotalDuration))
            : -1;
    constexpr int kWidth = 24;
    const int filled = percent < 0 ? 0 : percent * kWidth / 100;
    char line[160];
    std::snprintf(line, sizeof line, "[%s%s] file %d of %d %s %s %.1f MB", std::string(filled, '#').c_str(),
                  std::string(kWidth - filled, '.').c_str(), file + 1, m_files,
                  percent < 0 ? "  ?%" : (std::to_string(percent) + "%").c_str(),
                  Clock(info.CurrentDuration).c_str(), static_cast<double>(info.TotalSize) / (1024.0 * 1024.0));
    // On a terminal the line returns to column 0 and clears its tail, so a shorter line leaves no
    // remnants; otherwise each update is a line of its own.
    std::fprintf(stderr, m_terminal ? "\r%s\033[K" : "%s\n", line);
    // Only a terminal line is left open, so only it needs Break's newline.
    m_drawn = m_terminal;
  }
  // Ends the drawn line so that the next text starts on its own.
  void Break() {
    if (m_drawn) std::fputc('\n', stderr);
    m_drawn = false;
  }

 private:
  int m_files;
  bool m_terminal;
  bool m_drawn = false;
};

}  // namespace

int RunConvertCommand(const app::TGlobalObject& global, const std::vector<std::string>& arguments) {
  // --help counts only as the sole argument; elsewhere it is an unknown option.
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::printf("%s\n%s", kUsage, kEditOptionsUsage);
    return 0;
  }
  ConvertArguments parsed;
  if (std::string error = ParseArguments(arguments, parsed); !error.empty()) {
    std::fprintf(stderr, "reelsmith-cli convert: %s\n%s", error.c_str(), kUsage);
    // Status 2 marks a command line that cannot be read, as opposed to 1 for failed work.
    return 2;
  }
  // Text is measured and drawn through the toolkit's font system, which
  // needs its application object; no window is ever shown.
  std::optional<TextRendering> textRendering;
  if (HasTextItem(parsed.edits)) {
    // Created before measuring, since measuring goes through the font system; it lives until the
    // function returns, past the whole run.
    textRendering.emplace();
    MeasureTextBoxes(parsed.edits);
  }
  if (std::string error = LoadMediaLibraries(component::kConverterLibraries); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The libraries' own complaints only; the end of each file says the rest.
  component::FFLogger().SetTriggerEventInMainThread(false);
  component::FFLogger().SetOnLog([](const void*, std::uint32_t, component::TLogLevel level, const std::string& text) {
    // The level test keeps the range from panic to error inclusive; warnings and chattier levels
    // are dropped.
    if (level >= component::llPanic && level <= component::llError) std::fprintf(stderr, "%s\n", text.c_str());
  });

  const std::string& settings = global.SettingsIniPath();
  if (parsed.profile) {
    // Written before any record or task is built, and both code and name are stored so that the
    // two agree.
    app::WriteSetting(settings, app::settings::kFormatCode, *parsed.profile);
    app::WriteSetting(settings, app::settings::kFormatName, std::string(app::ProfileNameByCode(*parsed.profile)));
  }
  if (parsed.outputFolder) app::WriteSetting(settings, app::settings::kOutputDir, *parsed.outputFolder);
  if (parsed.threads) app::WriteSetting(settings, app::settings::kThreads, *parsed.threads);

  component::TVAvudaZOZ converter;
  TerminalPrompt prompt(parsed.answerYes);
  bool allFinished = true;

  // The rows, as the file adder makes them, with the edits of the command line.
  const app::TFileAdding adding = app::ReadFileAdding(global);
  std::vector<edit::TlvFilesRecord> records;
  records.reserve(parsed.files.size());
  for (std::size_t i = 0; i < parsed.files.size(); ++i) {
    app::TAddedFile added =
        app::CreateFileRecord(converter, global, adding, parsed.files[i], static_cast<int>(i), prompt);
    // A file that yields no record is reported and skipped; later records then sit at other
    // indices than their files, so only the records' SourceFile names them.
    if (!added.Record) {
      std::fprintf(stderr, "%s: %s\n", parsed.files[i].c_str(),
                   added.ErrorMessage.empty() ? "not a file" : added.ErrorMessage.c_str());
      allFinished = false;
      continue;
    }
    edit::TlvFilesRecord& record = records.emplace_back(std::move(*added.Record));
    if (parsed.trim) {
      // Seconds become microseconds: --trim 90,30 gives 90000000 and 30000000.
      record.TrimStart = parsed.trim->first * 1000000LL;
      record.TrimLength = parsed.trim->second * 1000000LL;
    }
    if (parsed.crop) {
      record.CropTop = (*parsed.crop)[0];
      record.CropLeft = (*parsed.crop)[1];
      record.CropBottom = (*parsed.crop)[2];
      record.CropRight = (*parsed.crop)[3];
    }
    // Runs after trim and crop, and replaces the record's watermarks with the command line's list
    // even when that list is empty.
    ApplyEdits(parsed.edits, record);
  }

  std::vector<app::TConversionRow> rows;
  // The rows point into records, so records must not grow or move from here on; row i is record i,
  // which the failure report relies on.
  for (edit::TlvFilesRecord& record : records) rows.push_back({&record, true});
  app::TConversionTasks tasks;
  try {
    // An exception from building ends the command with status 1 before anything runs.
    tasks = app::BuildConversionTasks(converter, global, rows, prompt);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  for (const app::TRowFailure& failure : tasks.Failures) {
    std::fprintf(stderr, "%s: %s\n", records[failure.Row].SourceFile.c_str(), failure.ErrorMessage.c_str());
    allFinished = false;
  }
  const int taskCount = static_cast<int>(tasks.TaskRows.size());
  // Nothing to convert: status 1, without starting the converter.
  if (taskCount == 0) return 1;
  const std::vector<std::string>& outputs = tasks.OutputFiles;

  // Events arrive in the workers (and the delivery threads): they print
  // under one lock, and the run end wakes the main thread.
  std::mutex lock;
  std::condition_variable changed;
  bool runEnded = false;
  bool interrupted = false;
  ProgressLine progress(taskCount);
  // Events are raised in the worker threads themselves, because the main thread below blocks on
  // the condition variable and would not deliver them.
  converter.SetTriggerEventInMainThread(false);
  converter.SetOnProgress([&](component::TFFBaseComponent*, component::PProgressInfo info) {
    std::lock_guard<std::mutex> hold(lock);
    progress.Show(info->TaskIndex, *info);
  });
  // The frame hook runs in the workers; the records do not change while
  // the run lasts.
  converter.SetOnCustomHook([&](component::TFFBaseComponent*, component::PHookInfo hook) {
    // Takes no lock: it only reads its own record, and TaskRows maps the task index to the row and
    // so to the record.
    edit::ApplyFileEdits(*hook, records[tasks.TaskRows[hook->TaskIndex]]);
  });
  converter.SetOnTerminate([&](component::TFFBaseComponent*, const component::TTerminateInfo& info) {
    std::lock_guard<std::mutex> hold(lock);
    progress.Break();
    // A negative task index marks the end of the whole run rather than of one file.
    if (info.TaskIndex < 0) {
      runEnded = true;
      changed.notify_all();
      return;
    }
    const std::string& source = records[tasks.TaskRows[info.TaskIndex]].SourceFile;
    if (info.ErrorOccurred) {
      std::fprintf(stderr, "%s: %s\n", source.c_str(), info.ErrorMessage.c_str());
      // allFinished is also written from the worker threads, under the lock; the main thread reads
      // it only after the run has ended.
      allFinished = false;
    } else if (!info.Finished) {
      std::fprintf(stderr, "%s: stopped; %s is finalised up to that point\n", source.c_str(),
                   outputs[info.TaskIndex].c_str());
      allFinished = false;
    } else {
      // Flushed at once so that a reader of standard output sees each path as its file finishes.
      std::printf("%s\n", outputs[info.TaskIndex].c_str());
      std::fflush(stdout);
    }
  });

  {
    // The watcher lives only inside this block and is gone before the status is chosen; it only
    // sets a flag and wakes the main thread.
    InterruptWatcher watcher([&] {
      std::lock_guard<std::mutex> hold(lock);
      interrupted = true;
      changed.notify_all();
    });
    converter.StartTask(1);
    std::unique_lock<std::mutex> hold(lock);
    bool stopSent = false;
    while (!runEnded) {
      // Wakes on the run's end, or on an interrupt no stop has been sent for yet; a second
      // interrupt changes nothing.
      changed.wait(hold, [&] { return runEnded || (interrupted && !stopSent); });
      if (interrupted && !stopSent) {
        stopSent = true;
        // The lock is released around Stop, so that callbacks waiting for it, including the one
        // reporting the run's end, are not blocked while the converter stops.
        hold.unlock();
        converter.Stop(false);
        hold.lock();
      }
    }
  }
  // An interrupt outranks failures: its status is returned even when every file failed.
  if (interrupted) return kInterruptedStatus;
  return allFinished ? 0 : 1;
}

}  // namespace reelsmith::cli
