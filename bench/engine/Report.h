// The benchmark's tables: per job the speeds and peak memories of the
// engine and of the reference (medians of the runs), their ratios against
// the targets, the peak memory on the longer clip, and whether both outputs
// hold the same encoded data.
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

struct TJobFigures {
  const TJob* job = nullptr;
  double work = 0;  // pictures of the input, or seconds of audio for an audio job
  std::vector<TRunResult> engine, reference;
  TRunResult engineLonger, referenceLonger;  // peakKilobytes 0: not run
  std::string check;                         // OutputCheck's verdict
};

void PrintReport(std::FILE* out, const std::vector<TJobFigures>& jobs, const std::vector<TRunResult>& idle);
// For runs under callgrind: the instructions of each side above an idle
// child's, and the speed they amount to (reference's count / engine's).
void PrintInstructionReport(std::FILE* out, const std::vector<TJobFigures>& jobs, const TRunResult& idle);

}  // namespace reelsmith::bench
