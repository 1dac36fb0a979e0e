// The benchmark's tables: per job and codec thread count the speeds and
// peak memories of the engine and of the reference (medians of the runs),
// their ratios against the targets, the peak memory on the longer clip,
// what automatic threads gain in speed and cost in memory over one thread,
// and whether the outputs hold the same encoded data.
#pragma once

#include <cstdio>
#include <vector>

#include "bench/engine/ChildRun.h"
#include "bench/engine/Jobs.h"

namespace reelsmith::bench {

inline constexpr double kSpeedTarget = 0.95;  // engine speed / reference speed, at least
inline constexpr double kMemoryTarget = 1.5;  // engine peak / reference peak, at most
// From the short clip to the longer one, the engine's peak may grow by at
// most this much more than the reference's, which is the libraries' own
// growth (an MP4 muxer keeps its index in memory until the trailer).
inline constexpr double kExtraGrowthLimitMegabytes = 1.0;
// Automatic codec threads against one, on this benchmark's two-core
// machine: the H.264 encoding jobs at least this much faster...
inline constexpr double kThreadSpeedUpTarget = 1.6;
// ...and every job's peak memory at most this many times one thread's.
inline constexpr double kThreadMemoryTarget = 1.5;

// One job at one codec thread count. A job's figures for its thread counts
// are adjacent, the first count given first.
struct TJobFigures {
  const TJob* job = nullptr;
  int threads = 1;  // of both sides; 0: automatic
  double work = 0;  // pictures of the input, or seconds of audio for an audio job
  std::vector<TRunResult> engine, reference;
  TRunResult engineLonger, referenceLonger;  // peakKilobytes 0: not run
  std::string check;                         // OutputCheck's verdict
  std::string checkAgainstFirst;  // the engine's output against its first thread count's; empty for the first
};

void PrintReport(std::FILE* out, const std::vector<TJobFigures>& jobs, const std::vector<TRunResult>& idle);
// For runs under callgrind: the instructions of each side above an idle
// child's, and the speed they amount to (reference's count / engine's).
void PrintInstructionReport(std::FILE* out, const std::vector<TJobFigures>& jobs, const TRunResult& idle);

}  // namespace reelsmith::bench
