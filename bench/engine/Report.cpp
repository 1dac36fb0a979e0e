/*
 * Turns the measured runs of each job and thread count into text tables: one of speeds, one of
 * peak memories and, for callgrind runs, one of instruction counts, each followed by the
 * output-check lines. Each row reduces its runs to medians through Figures and Median. The
 * engine/reference ratios are compared with the targets in Report.h, and each row is marked met or
 * MISSED. Rows for other thread counts are also compared with the same job's one-thread row, which
 * OneThreadFigures finds by searching the whole list. Every row needs at least one engine run and
 * one reference run: max_element and front() are dereferenced.
 */
#include "bench/engine/Report.h"

#include <algorithm>
#include <functional>
#include <string>

#include "bench/Median.h"
#include "bench/engine/Clips.h"

namespace reelsmith::bench {
namespace {

// Applies `of` to each run, in the runs' order.
std::vector<double> Figures(const std::vector<TRunResult>& runs, const std::function<double(const TRunResult&)>& of) {
  std::vector<double> values;
  for (const TRunResult& run : runs) values.push_back(of(run));
  return values;
}

// Kilobytes are divided by 1024.
double Megabytes(double kilobytes) { return kilobytes / 1024.0; }

// Half the range of the values, as a percentage of their median.
double SpreadPercent(const std::vector<double>& values) {
  const double median = Median(values);
  if (values.empty() || median <= 0) return 0;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return (*high - *low) / 2 / median * 100;
}

struct TSpeeds {
  double wall = 0, wallSpread = 0;  // median and spread of the wall-clock speeds
  double cpu = 0;                   // median of the speeds by processor time
  double best = 0;                  // the fastest run by processor time
};

// Speed is work over seconds: 250 pictures in 10 wall seconds is 25 fps. best takes the largest
// processor-time speed, so runs must not be empty.
TSpeeds SpeedsOf(const TJobFigures& figures, const std::vector<TRunResult>& runs) {
  const auto perWall = Figures(runs, [&](const TRunResult& r) { return figures.work / r.wallSeconds; });
  const auto perCpu = Figures(runs, [&](const TRunResult& r) { return figures.work / r.cpuSeconds; });
  return {Median(perWall), SpreadPercent(perWall), Median(perCpu), *std::max_element(perCpu.begin(), perCpu.end())};
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// One thread gives the bare title, 0 appends "automatic threads", and any other count appends the
// number.
std::string Title(const TJobFigures& figures) {
  if (figures.threads == 1) return figures.job->title;
  if (figures.threads == 0) return figures.job->title + ", automatic threads";
  return figures.job->title + ", " + std::to_string(figures.threads) + " threads";
}

// The figures of the same job with one codec thread, when they were taken
// and these are not they.
const TJobFigures* OneThreadFigures(const std::vector<TJobFigures>& jobs, const TJobFigures& figures) {
  if (figures.threads == 1) return nullptr;
  for (const TJobFigures& other : jobs)
    if (other.job == figures.job && other.threads == 1) return &other;
  return nullptr;
}

// The jobs whose thread speed-up has a target: those encoding with libx264.
bool HasSpeedUpTarget(const TJob& job) {
  return job.reference.video && job.reference.video->encoder == "libx264";
}

// The median of the runs' peaks, still in kilobytes.
double PeakOf(const std::vector<TRunResult>& runs) {
  return Median(Figures(runs, [](const TRunResult& r) { return static_cast<double>(r.peakKilobytes); }));
}

// Longer titles push the rest of their row to the right.
constexpr int kTitleWidth = 68;

void PrintChecks(std::FILE* out, const std::vector<TJobFigures>& jobs) {
  std::fprintf(out,
               "\nEncoded data, engine output against reference output. With several threads libx264 under a VBV "
               "(maxrate and\nbufsize, as in these jobs) gives other bytes on every run, so its rows differ even "
               "between two runs of one side;\nthe MPEG-4 encoder's bytes depend on the thread count but not on the "
               "run, AAC's on neither.\n");
  for (const TJobFigures& figures : jobs)
    std::fprintf(out, "  %-*s %s\n", kTitleWidth, Title(figures).c_str(), figures.check.c_str());
  bool headed = false;
  // The heading is printed once, before the first row with a comparison. Rows of a job's first
  // thread count have none and are skipped.
  for (const TJobFigures& figures : jobs) {
    if (figures.checkAgainstFirst.empty()) continue;
    if (!headed) std::fprintf(out, "\nEncoded data, engine output against the same job's first thread count:\n");
    headed = true;
    std::fprintf(out, "  %-*s %s\n", kTitleWidth, Title(figures).c_str(), figures.checkAgainstFirst.c_str());
  }
}

}  // namespace

void PrintReport(std::FILE* out, const std::vector<TJobFigures>& jobs, const std::vector<TRunResult>& idle) {
  const double idlePeak = Median(Figures(idle, [](const TRunResult& r) { return static_cast<double>(r.peakKilobytes); }));
  // Taken from the first job only; 0 when there are no jobs.
  const std::size_t runs = jobs.empty() ? 0 : jobs.front().engine.size();
  std::fprintf(out,
               "\nSpeed: pictures of the input per second (fps), or seconds of audio per second (x); medians of "
               "%zu runs by the wall clock,\nwith their spread (half the range, %% of the median). The ratios are "
               "engine/reference: of those medians (target >= %.2f),\nof the medians by processor time, and of the "
               "fastest runs by processor time, which a busy machine disturbs least.\n\"x1\" is the engine's "
               "wall-clock speed over its speed on the same job with one codec thread (target >= %.1f for\nthe "
               "H.264 encoding jobs).\n\n",
               runs, kSpeedTarget, kThreadSpeedUpTarget);
  std::fprintf(out, "%-*s %4s | %8s %5s %8s %5s | %6s %6s %6s | %6s | %s\n", kTitleWidth, "job", "unit", "engine", "+-%",
               "refer.", "+-%", "ratio", "cpu", "best", "x1", "target");
  for (const TJobFigures& figures : jobs) {
    const TSpeeds engine = SpeedsOf(figures, figures.engine);
    const TSpeeds reference = SpeedsOf(figures, figures.reference);
    const double ratio = engine.wall / reference.wall;
    // Only the wall-clock ratio decides the verdict; the processor-time and best-run ratios are
    // shown but not judged.
    bool met = ratio >= kSpeedTarget;
    char speedUp[16] = "     -";
    if (const TJobFigures* one = OneThreadFigures(jobs, figures)) {
      const double gain = engine.wall / SpeedsOf(*one, one->engine).wall;
      // The speed-up decides the verdict only for libx264 jobs at automatic threads. Other rows
      // just show the gain, and rows without a one-thread row show "-".
      if (HasSpeedUpTarget(*figures.job) && figures.threads == 0) met = met && gain >= kThreadSpeedUpTarget;
      std::snprintf(speedUp, sizeof speedUp, "%6.2f", gain);
    }
    std::fprintf(out, "%-*s %4s | %8.1f %5.1f %8.1f %5.1f | %6.3f %6.3f %6.3f | %s | %s\n", kTitleWidth,
                 Title(figures).c_str(), figures.job->clip == TClipKind::Audio ? "x" : "fps", engine.wall,
                 engine.wallSpread, reference.wall, reference.wallSpread, ratio, engine.cpu / reference.cpu,
                 engine.best / reference.best, speedUp, Verdict(met));
  }

  std::fprintf(out,
               "\nPeak memory (VmHWM of the job's process at its end, MB, medians). An idle child with the libraries loaded "
               "peaks at %.1f MB;\n\"net\" is the ratio of the peaks above that. \"growth\": peak on the "
               "%d-times-longer clip minus peak on the short one.\n\"x1\": the peak over the same side's peak with "
               "one codec thread, engine and reference.\nTargets: engine/reference <= %.1f; the engine's "
               "growth at most %.1f MB above the reference's; engine x1 <= %.1f.\n\n",
               Megabytes(idlePeak), kLongerFactor, kMemoryTarget, kExtraGrowthLimitMegabytes, kThreadMemoryTarget);
  std::fprintf(out, "%-*s | %8s %8s %6s %6s | %8s %8s %8s %8s | %6s %6s | %s\n", kTitleWidth, "job", "engine", "refer.",
               "ratio", "net", "eng.long", "ref.long", "eng.grow", "ref.grow", "eng.x1", "ref.x1", "target");
  for (const TJobFigures& figures : jobs) {
    const double engine = PeakOf(figures.engine);
    const double reference = PeakOf(figures.reference);
    const double ratio = engine / reference;
    // With engine 120 MB, reference 100 MB and idle 80 MB, ratio is 1.2 and net is 40 / 20 = 2.0.
    const double netRatio = (engine - idlePeak) / (reference - idlePeak);
    bool met = ratio <= kMemoryTarget;
    char longer[64] = "       -        -        -        -";
    // A zero peak on the longer clip means it was not run. The dashes then stay and growth is not
    // judged. Growth is the longer clip's peak minus the short clip's median peak.
    if (figures.engineLonger.peakKilobytes > 0) {
      const double engineGrowth = Megabytes(figures.engineLonger.peakKilobytes - engine);
      const double referenceGrowth = Megabytes(figures.referenceLonger.peakKilobytes - reference);
      met = met && engineGrowth - referenceGrowth <= kExtraGrowthLimitMegabytes;
      std::snprintf(longer, sizeof longer, "%8.1f %8.1f %8.1f %8.1f", Megabytes(figures.engineLonger.peakKilobytes),
                    Megabytes(figures.referenceLonger.peakKilobytes), engineGrowth, referenceGrowth);
    }
    char threadCost[32] = "     -      -";
    // Only the engine's thread cost is judged; the reference's is shown next to it.
    if (const TJobFigures* one = OneThreadFigures(jobs, figures)) {
      const double engineCost = engine / PeakOf(one->engine);
      met = met && engineCost <= kThreadMemoryTarget;
      std::snprintf(threadCost, sizeof threadCost, "%6.3f %6.3f", engineCost, reference / PeakOf(one->reference));
    }
    std::fprintf(out, "%-*s | %8.1f %8.1f %6.3f %6.3f | %s | %s | %s\n", kTitleWidth, Title(figures).c_str(),
                 Megabytes(engine), Megabytes(reference), ratio, netRatio, longer, threadCost, Verdict(met));
  }

  PrintChecks(out, jobs);
}

void PrintInstructionReport(std::FILE* out, const std::vector<TJobFigures>& jobs, const TRunResult& idle) {
  const double idleCount = static_cast<double>(idle.instructions);
  std::fprintf(out,
               "\nInstructions executed (callgrind, millions), above an idle child's %.1f million. \"speed\" is the "
               "reference's count\nover the engine's: the speed ratio if every instruction cost the same "
               "(target >= %.2f).\n\n",
               idleCount / 1e6, kSpeedTarget);
  std::fprintf(out, "%-*s | %10s %10s %10s | %6s | %s\n", kTitleWidth, "job", "engine", "refer.", "extra", "speed",
               "target");
  for (const TJobFigures& figures : jobs) {
    // Only the first run of each side is read. Both sides have the idle child's count subtracted,
    // so with reference 900 million and engine 1000 million, speed is 0.9, below 0.95.
    const double engine = static_cast<double>(figures.engine.front().instructions) - idleCount;
    const double reference = static_cast<double>(figures.reference.front().instructions) - idleCount;
    const double speed = reference / engine;
    std::fprintf(out, "%-*s | %10.1f %10.1f %10.1f | %6.4f | %s\n", kTitleWidth, Title(figures).c_str(),
                 engine / 1e6, reference / 1e6, (engine - reference) / 1e6, speed, Verdict(speed >= kSpeedTarget));
  }
  PrintChecks(out, jobs);
}

}  // namespace reelsmith::bench
