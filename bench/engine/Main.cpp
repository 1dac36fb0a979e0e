// bench/engine: the speed and peak memory of standard conversions through
// the engine, against a straight-line program doing the same work with the
// libraries directly.
//
//   engine [--runs N] [--seconds S] [--work DIR] [--jobs KEY,KEY...] [--threads N,N...] [--no-long]
//          [--instructions]
//
// The clips are made in the work folder (kept there and reused when it is
// given, else made in a temporary folder that is removed at the end). Each
// job runs once per codec thread count (by default 1, then 0: automatic,
// both sides alike). Each run of each job is a child process; runs of the
// engine and of the reference, and of the thread counts, alternate, so that
// a busy period of the machine falls on all of them.
// With --instructions each side runs once under callgrind instead, and the
// instructions executed stand in for the speed (slow: use short clips).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/engine/ChildRun.h"
#include "bench/engine/Clips.h"
#include "bench/engine/Jobs.h"
#include "bench/engine/OutputCheck.h"
#include "bench/engine/Report.h"

extern "C" {
#include <libavutil/log.h>
}

namespace reelsmith::bench {
namespace {

struct TArguments {
  int runs = 3;
  double seconds = 10;
  std::string work;  // empty: a temporary folder
  std::vector<const TJob*> jobs;
  std::vector<int> threads{1, 0};  // codec threads of both sides; 0: automatic
  bool longer = true;
  bool instructions = false;
};

int Usage(const char* problem) {
  std::fprintf(stderr,
               "%s\nusage: engine [--runs N] [--seconds S] [--work DIR] [--jobs KEY,KEY...] [--threads N,N...] "
               "[--no-long] [--instructions]\njobs:",
               problem);
  for (const TJob& job : Jobs()) std::fprintf(stderr, " %s", job.key.c_str());
  std::fprintf(stderr, "\n");
  return 2;
}

bool ParseArguments(int argc, char** argv, TArguments& arguments, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--no-long") {
      arguments.longer = false;
      continue;
    }
    if (name == "--instructions") {
      arguments.instructions = true;
      continue;
    }
    if (i + 1 >= argc) {
      problem = name + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    if (name == "--runs") {
      arguments.runs = std::atoi(value.c_str());
    } else if (name == "--seconds") {
      arguments.seconds = std::atof(value.c_str());
    } else if (name == "--work") {
      arguments.work = value;
    } else if (name == "--jobs") {
      std::istringstream keys(value);
      for (std::string key; std::getline(keys, key, ',');) {
        const TJob* job = FindJob(key);
        if (!job) {
          problem = "no job '" + key + "'";
          return false;
        }
        arguments.jobs.push_back(job);
      }
    } else if (name == "--threads") {
      arguments.threads.clear();
      std::istringstream counts(value);
      for (std::string count; std::getline(counts, count, ',');) {
        char* end = nullptr;
        const long threads = std::strtol(count.c_str(), &end, 10);
        if (count.empty() || *end != '\0' || threads < 0 || threads > 64) {
          problem = "thread counts are 0 (automatic) to 64, not '" + count + "'";
          return false;
        }
        arguments.threads.push_back(static_cast<int>(threads));
      }
    } else {
      problem = "unknown option " + name;
      return false;
    }
  }
  if (arguments.runs < 1 || arguments.seconds <= 0 || arguments.threads.empty()) {
    problem = "runs, seconds and thread counts must be given";
    return false;
  }
  if (arguments.jobs.empty())
    for (const TJob& job : Jobs()) arguments.jobs.push_back(&job);
  if (arguments.instructions) {
    // Counts do not vary from run to run, and peak memory under callgrind means nothing.
    arguments.runs = 1;
    arguments.longer = false;
  }
  return true;
}

std::string OutputPath(const std::string& folder, const TJob& job, TSide side, int threads) {
  const std::string name = job.key + "-" + SideName(side) + "-t" + std::to_string(threads) + job.extension;
  return (std::filesystem::path(folder) / name).string();
}

// One run of a side, with a line of progress; false after a failure.
bool Measure(const TArguments& arguments, TSide side, const TJob& job, int threads, const std::string& input,
             const std::string& output, TRunResult& result) {
  std::fprintf(stderr, "  %-9s %-14s threads %d  %s\n", SideName(side), job.key.c_str(), threads,
               std::filesystem::path(input).filename().c_str());
  result = RunChild(side, job.key, input, output, threads, arguments.instructions);
  if (!result.error.empty()) std::fprintf(stderr, "%s\n", result.error.c_str());
  return result.error.empty();
}

int Run(const TArguments& arguments) {
  std::string folder = arguments.work;
  const bool temporary = folder.empty();
  if (temporary) {
    std::string pattern = (std::filesystem::temp_directory_path() / "reelsmith-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return Usage("cannot make a temporary folder");
    folder = pattern;
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  struct RemoveAtExit {
    std::string folder;
    ~RemoveAtExit() {
      std::error_code error;
      if (!folder.empty()) std::filesystem::remove_all(folder, error);
    }
  } removeAtExit{temporary ? folder : std::string()};

  TClipSet clips;
  av_log_set_level(AV_LOG_ERROR);  // the clip maker's encoders are chatty
  if (std::string failure = MakeClips(folder, arguments.seconds, clips); !failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }

  std::vector<TRunResult> idle(arguments.instructions ? 1 : 3);
  for (TRunResult& run : idle)
    if (!Measure(arguments, TSide::Idle, *arguments.jobs.front(), 1, "-", "-", run)) return 1;

  std::vector<TJobFigures> results;
  for (const TJob* job : arguments.jobs) {
    const TClip& clip = clips.Of(job->clip, false);
    // The job's figures for each thread count, adjacent in the results.
    const std::size_t first = results.size();
    for (int threads : arguments.threads) {
      TJobFigures& figures = results.emplace_back();
      figures.job = job;
      figures.threads = threads;
      figures.work = clip.frames > 0 ? clip.frames : clip.seconds;
      figures.engine.resize(arguments.runs);
      figures.reference.resize(arguments.runs);
    }
    for (int run = 0; run < arguments.runs; ++run) {
      for (std::size_t variant = first; variant < results.size(); ++variant) {
        TJobFigures& figures = results[variant];
        // Alternate which side goes first.
        const bool engineFirst = (run + variant) % 2 == 0;
        for (TSide side : {engineFirst ? TSide::Engine : TSide::Reference,
                           engineFirst ? TSide::Reference : TSide::Engine}) {
          const bool engine = side == TSide::Engine;
          if (!Measure(arguments, side, *job, figures.threads, clip.path,
                       OutputPath(folder, *job, side, figures.threads),
                       engine ? figures.engine[run] : figures.reference[run]))
            return 1;
        }
      }
    }
    for (std::size_t variant = first; variant < results.size(); ++variant) {
      TJobFigures& figures = results[variant];
      const std::string engineOutput = OutputPath(folder, *job, TSide::Engine, figures.threads);
      figures.check = CompareDigests(DigestOutput(engineOutput),
                                     DigestOutput(OutputPath(folder, *job, TSide::Reference, figures.threads)));
      if (figures.threads != results[first].threads)
        figures.checkAgainstFirst = CompareDigests(
            DigestOutput(engineOutput), DigestOutput(OutputPath(folder, *job, TSide::Engine, results[first].threads)));
    }
    if (arguments.longer && TClipSet::HasLonger(job->clip)) {
      const std::string& longer = clips.Of(job->clip, true).path;
      for (std::size_t variant = first; variant < results.size(); ++variant) {
        TJobFigures& figures = results[variant];
        if (!Measure(arguments, TSide::Engine, *job, figures.threads, longer,
                     OutputPath(folder, *job, TSide::Engine, figures.threads), figures.engineLonger) ||
            !Measure(arguments, TSide::Reference, *job, figures.threads, longer,
                     OutputPath(folder, *job, TSide::Reference, figures.threads), figures.referenceLonger))
          return 1;
      }
    }
  }
  if (arguments.instructions)
    PrintInstructionReport(stdout, results, idle.front());
  else
    PrintReport(stdout, results, idle);
  return 0;
}

}  // namespace
}  // namespace reelsmith::bench

int main(int argc, char** argv) {
  using namespace reelsmith::bench;
  if (argc > 1 && std::string(argv[1]) == "--child") return ChildMain(argc - 2, argv + 2);
  TArguments arguments;
  std::string problem;
  if (!ParseArguments(argc, argv, arguments, problem)) return Usage(problem.c_str());
  return Run(arguments);
}
