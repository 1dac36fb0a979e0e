// Every measurement runs in a process of its own (this program, started
// again with "--child"), so that each job's peak memory is its own: the
// child reports its wall and processor time for the job and the high-water
// mark of its resident memory. A child may also run under callgrind, which
// counts the instructions it executes: a measure of work that a busy
// machine does not disturb.
#pragma once

#include <cstdint>
#include <string>

#include "bench/engine/Jobs.h"

namespace reelsmith::bench {

// Who does the work in a child. Idle loads the libraries and does nothing,
// which gives the memory every child starts from.
enum class TSide { Engine, Reference, Idle };

struct TRunResult {
  std::string error;  // empty on success
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long peakKilobytes = 0;        // VmHWM of the child (under callgrind: of callgrind)
  std::int64_t instructions = 0;  // of the whole child, when counted
};

// In the parent: runs one child and collects its figures; with
// countInstructions, under callgrind (valgrind must be on the PATH).
// `threads` is the codec threads of both sides (0: automatic).
TRunResult RunChild(TSide side, const std::string& jobKey, const std::string& input, const std::string& output,
                    int threads, bool countInstructions);

// In the child: arguments after "--child" (side, job, input, output, threads).
// Prints the job's wall and processor seconds and the peak memory on
// standard output; returns the exit status.
int ChildMain(int argc, char** argv);

const char* SideName(TSide side);

}  // namespace reelsmith::bench
