#include "bench/engine/ChildRun.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/engine/EngineJob.h"
#include "bench/engine/ReferenceJob.h"
#include "component/FFmpegLoader.h"

extern char** environ;

namespace reelsmith::bench {
namespace {

std::string ProgramPath() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string();
}

// The high-water mark of this process's resident memory, in kilobytes. The
// parent cannot take it from wait4: a child started vfork-style inherits
// at exec the high-water mark the parent's address space has recorded, so
// its ru_maxrss is never below what the parent once held (the parent reads
// the outputs back, which takes more than an audio job needs).
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
  return 0;
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The "Collected : N" line of callgrind's log; 0 when there is none.
std::int64_t CollectedInstructions(const std::string& log) {
  std::ifstream file(log);
  for (std::string line; std::getline(file, line);) {
    const std::size_t at = line.find("Collected : ");
    if (at != std::string::npos) return std::atoll(line.c_str() + at + 12);
  }
  return 0;
}

bool ParseSide(const std::string& name, TSide& side) {
  for (TSide candidate : {TSide::Engine, TSide::Reference, TSide::Idle}) {
    if (name == SideName(candidate)) {
      side = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* SideName(TSide side) {
  switch (side) {
    case TSide::Engine: return "engine";
    case TSide::Reference: return "reference";
    case TSide::Idle: return "idle";
  }
  return "?";
}

int ChildMain(int argc, char** argv) {
  TSide side = TSide::Idle;
  if (argc != 5 || !ParseSide(argv[0], side)) {
    std::fprintf(stderr, "--child needs: engine|reference|idle JOB INPUT OUTPUT THREADS\n");
    return 2;
  }
  const int threads = std::atoi(argv[4]);
  const TJob* job = FindJob(argv[1]);
  if (side != TSide::Idle && !job) {
    std::fprintf(stderr, "no job '%s'\n", argv[1]);
    return 2;
  }
  // Both sides load the libraries through the loader; the program links
  // them too, so this only binds the loader's tables to the same copies.
  component::TFFmpegLoader& loader = component::FFmpegLoader();
  if (!loader.LoadLibs(component::kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", loader.LastError().c_str());
    return 1;
  }

  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  std::string failure;
  if (side == TSide::Engine) failure = RunEngineJob(*job, argv[2], argv[3], threads);
  if (side == TSide::Reference) failure = RunReferenceJob(*job, argv[2], argv[3], threads);
  const double cpu = CpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  if (!failure.empty()) {
    std::fprintf(stderr, "%s %s: %s\n", SideName(side), argv[1], failure.c_str());
    return 1;
  }
  std::printf("%.6f %.6f %ld\n", wall, cpu, PeakKilobytes());
  return 0;
}

TRunResult RunChild(TSide side, const std::string& jobKey, const std::string& input, const std::string& output,
                    int threads, bool countInstructions) {
  TRunResult run;
  const std::string program = ProgramPath();
  int channel[2];
  if (program.empty() || pipe(channel) != 0) {
    run.error = "cannot start a child";
    return run;
  }
  // Callgrind's summary goes to a file of its own, apart from the child's
  // messages; the file goes when the run is read.
  struct TLogFile {
    std::string path;
    ~TLogFile() {
      if (!path.empty()) std::remove(path.c_str());
    }
  } log;
  std::vector<std::string> arguments;
  if (countInstructions) {
    std::string path = (std::filesystem::temp_directory_path() / "reelsmith-bench-callgrind-XXXXXX").string();
    const int file = mkstemp(path.data());
    if (file < 0) {
      close(channel[0]);
      close(channel[1]);
      run.error = "cannot make a file for callgrind's log";
      return run;
    }
    close(file);
    log.path = path;
    arguments = {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--log-file=" + path};
  }
  for (const std::string& argument : {program, std::string("--child"), std::string(SideName(side)), jobKey, input,
                                      output, std::to_string(threads)})
    arguments.push_back(argument);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, channel[0]);
  posix_spawn_file_actions_addclose(&actions, channel[1]);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(channel[1]);
  if (spawned != 0) {
    close(channel[0]);
    run.error = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
    return run;
  }

  std::string text;
  char chunk[256];
  for (ssize_t got; (got = read(channel[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (countInstructions) run.instructions = CollectedInstructions(log.path);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.error = std::string(SideName(side)) + " " + jobKey + " failed (see above)";
    return run;
  }
  std::istringstream figures(text);
  if (!(figures >> run.wallSeconds >> run.cpuSeconds >> run.peakKilobytes))
    run.error = std::string(SideName(side)) + " " + jobKey + " gave no figures";
  else if (countInstructions && run.instructions <= 0)
    run.error = "callgrind gave no count for " + std::string(SideName(side)) + " " + jobKey;
  return run;
}

}  // namespace reelsmith::bench
