// bench/effects: the picture effects and watermark drawing of the frame
// hook. Part one times each routine on a 1920x1080 picture against a plain
// copy of that picture, in one band and in the bands of automatic threads,
// and the conversions to the hook's bitmap and back in one piece and in
// bands; part two converts the engine benchmark's hook jobs
// with a hook that changes nothing and with the effects plus a text and a
// picture watermark, each with one codec thread and with automatic threads
// (and the effects once more with automatic threads but in one band), and
// prints the speeds.
//
//   effects [--runs N] [--seconds S] [--work DIR] [--jobs KEY,KEY...]
#include <unistd.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/Median.h"
#include "bench/engine/Clips.h"
#include "bench/engine/EngineJob.h"
#include "bench/engine/Jobs.h"
#include "component/FFmpegLoader.h"
#include "component/FFmpegLogger.h"
#include "component/FFmpegPtr.h"
#include "component/VAvudaZOZ.h"
#include "edit/FileEditsHook.h"
#include "edit/PictureEffects.h"
#include "edit/WaterMarks.h"
#include "engine/BitmapConversion.h"
#include "platform/BandPool.h"

namespace reelsmith::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A hook job with effects and watermarks, against the same job with a hook
// that changes nothing: at least this fraction of its speed.
constexpr double kEditedSpeedTarget = 0.7;
// The H.264 hook job with a hook that changes nothing: automatic codec
// threads at least this many times as fast as one, on a two-core machine.
constexpr double kThreadSpeedUpTarget = 1.4;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The median time of `runs` calls of `work`, each after `prepare`.
double MedianTime(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const Clock::time_point start = Clock::now();
    work();
    times.push_back(Seconds(Clock::now() - start));
  }
  return Median(times);
}

// The watermarks both parts draw: a bold text over the picture and a
// 320x180 bitmap file at 60% opacity, both visible from second 0.
edit::TlvFilesRecord EditedRecord(const std::string& bitmapFile) {
  edit::TlvFilesRecord record;
  record.Brightness = 300;
  record.Contrast = 25;
  record.Saturation = 180;
  record.Exposure = 40;
  edit::TWmRec text;
  text.Kind = edit::wkText;
  text.Text = "Reelsmith sample";
  text.Font = {"DejaVu Sans", 28, edit::fsBold, 0x00FFFF};
  const edit::TTextBox box = edit::MeasureWaterMarkText(text.Text, text.Font);
  text.TextLeft = 24;
  text.TextTop = 24;
  text.TextWidth = box.width;
  text.TextHeight = box.height;
  text.TextAlpha = 255;
  text.EndTime = 1000000;
  edit::TWmRec image;
  image.Kind = edit::wkImage;
  image.ImageFile = bitmapFile;
  image.ImageLeft = 40;
  image.ImageTop = 300;
  image.ImageAlpha = 153;
  image.EndTime = 1000000;
  record.WaterMarks = {text, image};
  return record;
}

std::string MakeBitmapFile(const std::string& folder) {
  QImage image(320, 180, QImage::Format_RGB888);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y, (x + y) % 256));
  const std::string path = folder + "/mark.bmp";
  return image.save(QString::fromStdString(path), "BMP") ? path : "";
}

// The custom hook's conversions of a decoded 4:2:0 picture to the bitmap
// and back, which a hook job does for every picture: in one piece and in the
// bands of automatic codec threads.
void TimeConversions(int runs, int threads) {
  std::printf("  conversions around the hook, in one piece and in bands over %d threads:\n", threads);
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    component::FramePtr decoded(ff::avutil.av_frame_alloc()), back(ff::avutil.av_frame_alloc());
    for (AVFrame* frame : {decoded.get(), back.get()}) {
      frame->width = width;
      frame->height = height;
      frame->format = AV_PIX_FMT_YUV420P;
      if (ff::avutil.av_frame_get_buffer(frame, 0) < 0) return;
    }
    for (int plane = 0; plane < 3; ++plane)
      for (int y = 0; y < (plane ? height / 2 : height); ++y)
        for (int x = 0; x < decoded->linesize[plane]; ++x)
          decoded->data[plane][y * decoded->linesize[plane] + x] = static_cast<std::uint8_t>(x * 3 + y * 5 + plane);
    platform::TBandPool pool(threads);
    double to[2], from[2];
    for (int i = 0; i < 2; ++i) {
      engine::TBitmapConversion conversion;
      platform::TBandPool* const bands = i == 0 ? nullptr : &pool;
      to[i] = MedianTime(runs, [] {}, [&] { conversion.ToBitmap(*decoded, bands); });
      from[i] = MedianTime(runs, [] {}, [&] { conversion.FromBitmap(*back, bands); });
    }
    std::printf("    yuv420p %4dx%-4d  to the bitmap %6.3f ms, back %6.3f ms;  in bands %6.3f ms, %6.3f ms\n", width,
                height, to[0] * 1000, from[0] * 1000, to[1] * 1000, from[1] * 1000);
  }
}

// The routines one band at a time and in the bands of a task with
// automatic threads, and the conversions around the hook.
void TimeRoutines(int runs, const std::string& bitmapFile) {
  engine::TBitmap picture, copy, source;
  for (engine::TBitmap* bitmap : {&picture, &copy, &source}) bitmap->SetSize(1920, 1080);
  auto fill = [&] {
    for (int y = 0; y < 1080; ++y)
      for (int x = 0; x < 1920 * 3; ++x) picture.ScanLine(y)[x] = static_cast<std::uint8_t>(x * 7 + y * 3);
  };
  fill();
  std::memcpy(source.Bits(), picture.Bits(), static_cast<std::size_t>(picture.Stride()) * 1080);
  const edit::TPictureView view = edit::ViewOf(picture);
  const edit::TlvFilesRecord record = EditedRecord(bitmapFile);
  const std::size_t bytes = static_cast<std::size_t>(picture.Stride()) * 1080;
  platform::TBandPool pool(platform::TBandPool::ThreadsForCodecThreads(0));

  const double copyTime = MedianTime(runs, fill, [&] { std::memcpy(copy.Bits(), picture.Bits(), bytes); });
  const struct {
    const char* name;
    std::function<void(platform::TBandPool*)> work;
  } routines[] = {
      {"ApplyPictureAdjust", [&](platform::TBandPool* bands) { edit::ApplyPictureAdjust(view, 300, 25, 180, bands); }},
      {"ApplyExposure", [&](platform::TBandPool* bands) { edit::ApplyExposure(view, 40, bands); }},
      {"both in one pass (frame hook)",
       [&](platform::TBandPool* bands) { edit::ApplyPictureAdjustAndExposure(view, 300, 25, 180, 40, bands); }},
      {"BlendPicture (whole frame)",
       [&](platform::TBandPool* bands) { edit::BlendPicture(view, edit::ViewOf(source), 0, 0, 128, bands); }},
      {"DrawWaterMarks (text+bitmap)", [&](platform::TBandPool* bands) { edit::DrawWaterMarks(view, record, 0, bands); }},
  };
  std::printf("1920x1080 picture, median of %d runs; in one band, and in bands over %d threads (automatic threads)\n",
              runs, pool.Threads());
  std::printf("  %-30s %8.3f ms\n", "copy", copyTime * 1000);
  for (const auto& routine : routines) {
    const double time = MedianTime(runs, fill, [&] { routine.work(nullptr); });
    const double banded = MedianTime(runs, fill, [&] { routine.work(&pool); });
    std::printf("  %-30s %8.3f ms  %5.2f x copy  (target at most 10)   in bands %8.3f ms, %.2f times as fast\n",
                routine.name, time * 1000, time / copyTime, banded * 1000, time / banded);
  }
  TimeConversions(runs, pool.Threads());
}

int Run(int runs, double seconds, const std::string& work, const std::vector<const TJob*>& jobs) {
  const std::string bitmapFile = MakeBitmapFile(work);
  if (bitmapFile.empty()) {
    std::fprintf(stderr, "cannot write the watermark bitmap in %s\n", work.c_str());
    return 1;
  }
  TimeRoutines(std::max(runs, 9), bitmapFile);

  TClipSet clips;
  if (std::string failure = MakeClips(work, seconds, clips); !failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  const edit::TlvFilesRecord record = EditedRecord(bitmapFile);
  const engine::TCustomHookNotify effects = [&record](engine::TBitmap& bitmap, int frameNumber, std::int64_t pts,
                                                       bool& update, bool& stopHook) {
    component::THookInfo hook{0, &bitmap, frameNumber, pts, update, stopHook};
    edit::ApplyFileEdits(hook, record);
  };
  // The same without the task's bands: what banding gains in a conversion.
  const engine::TCustomHookNotify effectsInOneBand = [&record](engine::TBitmap& bitmap, int frameNumber,
                                                                std::int64_t pts, bool& update, bool& stopHook) {
    component::THookInfo hook{0, &bitmap, frameNumber, pts, update, stopHook};
    const platform::TLentBands none(nullptr);
    edit::ApplyFileEdits(hook, record);
  };
  std::printf("\nconversions, median of %d runs, %.0f s clips (speed: seconds of video per second)\n", runs, seconds);
  for (const TJob* job : jobs) {
    const TClip& clip = clips.Of(job->clip, false);
    const std::string output = work + "/out" + job->extension;
    std::string failure;
    auto convert = [&](int threads, const engine::TCustomHookNotify& hook) {
      if (std::string error = RunEngineJob(*job, clip.path, output, threads, hook); !error.empty()) failure = error;
    };
    // One codec thread, then automatic threads; the conversions alternate,
    // so that a busy spell of the machine falls on all of them.
    constexpr int kThreadCounts[] = {1, 0};
    std::vector<double> plain[2], edited[2], editedInOneBand;
    for (int i = 0; i < runs; ++i) {
      for (int variant = 0; variant < 2; ++variant) {
        const int threads = kThreadCounts[variant];
        plain[variant].push_back(MedianTime(1, [] {}, [&] { convert(threads, nullptr); }));
        edited[variant].push_back(MedianTime(1, [] {}, [&] { convert(threads, effects); }));
      }
      editedInOneBand.push_back(MedianTime(1, [] {}, [&] { convert(0, effectsInOneBand); }));
    }
    if (!failure.empty()) {
      std::fprintf(stderr, "%s: %s\n", job->key.c_str(), failure.c_str());
      return 1;
    }
    std::printf("  %s\n", job->title.c_str());
    double plainSpeed[2], editedSpeed[2];
    for (int variant = 0; variant < 2; ++variant) {
      plainSpeed[variant] = clip.seconds / Median(plain[variant]);
      editedSpeed[variant] = clip.seconds / Median(edited[variant]);
      std::printf("    %-18s hook changing nothing %6.2f x   effects+watermarks %6.2f x   ratio %.3f "
                  "(target at least %.1f)\n",
                  kThreadCounts[variant] == 1 ? "one thread:" : "automatic threads:", plainSpeed[variant],
                  editedSpeed[variant], editedSpeed[variant] / plainSpeed[variant], kEditedSpeedTarget);
    }
    const double oneBandSpeed = clip.seconds / Median(editedInOneBand);
    std::printf("    automatic threads, effects+watermarks in one band %6.2f x: the bands make it %.2f times as fast\n",
                oneBandSpeed, editedSpeed[1] / oneBandSpeed);
    const double gain = plainSpeed[1] / plainSpeed[0];
    if (job->reference.video && job->reference.video->encoder == "libx264")
      std::printf("    hook changing nothing, automatic threads over one thread: %.2f (target at least %.1f)\n", gain,
                  kThreadSpeedUpTarget);
    else
      std::printf("    hook changing nothing, automatic threads over one thread: %.2f\n", gain);
  }
  return 0;
}

}  // namespace
}  // namespace reelsmith::bench

int main(int argc, char** argv) {
  using namespace reelsmith;
  int runs = 3;
  double seconds = 10;
  std::string work;
  std::vector<const bench::TJob*> jobs;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--runs") {
      runs = std::max(1, std::atoi(value.c_str()));
    } else if (name == "--seconds") {
      seconds = std::atof(value.c_str());
    } else if (name == "--work") {
      work = value;
    } else if (name == "--jobs") {
      std::istringstream keys(value);
      for (std::string key; std::getline(keys, key, ',');) {
        const bench::TJob* job = bench::FindJob(key);
        if (!job || !job->hook) {
          std::fprintf(stderr, "unknown hook job %s\n", key.c_str());
          return 2;
        }
        jobs.push_back(job);
      }
    } else {
      std::fprintf(stderr, "usage: effects [--runs N] [--seconds S] [--work DIR] [--jobs KEY,KEY...]\n");
      return 2;
    }
  }
  if (jobs.empty())
    for (const bench::TJob& job : bench::Jobs())
      if (job.hook) jobs.push_back(&job);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  component::TFFmpegLoader& loader = component::FFmpegLoader();
  if (!loader.LoadLibs(component::kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", loader.LastError().c_str());
    return 1;
  }
  component::FFLogger().SetOnLog(nullptr);
  component::FFLogger().SetLogLevel(component::llError);

  const bool temporary = work.empty();
  if (temporary) work = std::filesystem::temp_directory_path() / ("reelsmith-effects-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  const int status = bench::Run(runs, seconds, work, jobs);
  if (temporary) std::filesystem::remove_all(work);
  return status;
}
