// The video output path in whole runs on tiny generated clips: what the
// hooks, plug-ins, cropping, scaling, filters and deinterlacing do to the
// pictures (decoded back from lossless outputs and compared), frame-rate
// conversion, size changes, previews and the statistics file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "component/PackedScaling.h"
#include "engine/BitmapConversion.h"
#include "engine/EngineTestSupport.h"
#include "engine/Scalers.h"
#include "platform/BandPool.h"
#include "probe/AVProbe.h"
#include "support/DecodedPictures.h"
#include "support/MediaMaker.h"
#include "support/TestDispatcher.h"

namespace reelsmith::test {
namespace {

using component::llError;
using component::llQuiet;
using Options = std::vector<std::pair<std::string, std::string>>;

using Picture = LumaPicture;  // the pictures of an output, decoded back

std::vector<int> Indices(const std::vector<Picture>& pictures) {
  std::vector<int> indices;
  for (const Picture& picture : pictures) indices.push_back(picture.Index());
  return indices;
}

std::vector<int> Counting(int count) {
  std::vector<int> indices;
  for (int i = 0; i < count; ++i) indices.push_back(i);
  return indices;
}

// A lossless output, so that pictures compare exactly.
const Options kLossless = {{"vcodec", "rawvideo"}};

class VideoOutputTest : public EngineTest {
 protected:
  static constexpr int kFrames = 25;

  // One second of 96x64 pictures at 25 fps, no sound: the strip of frame
  // markers is the top 8 rows.
  std::string Clip(const std::string& name, ClipShape shape = {.width = 96, .height = 64, .audioCodec = ""}) {
    const std::string path = dir.File(name);
    EXPECT_EQ(MakeClip(path, shape), "");
    return path;
  }
  void Apply(engine::TCustomFFmpeg& task, const Options& options) {
    for (const auto& [name, value] : options) {
      try {
        task.SetOption(name, value);
      } catch (const std::exception& error) {
        FAIL() << name << " " << value << ": " << error.what();
      }
    }
  }
  // One input, the options, one output, then the run.
  void Run(engine::TCustomFFmpeg& task, const std::string& input, const Options& options, const std::string& output) {
    ASSERT_TRUE(task.open_input_file(input)) << task.LastErrMsg();
    ASSERT_NO_FATAL_FAILURE(Apply(task, options));
    ASSERT_GT(task.open_output_file(output, false), 0) << task.LastErrMsg();
    task.run_task();
  }
  // A run that must succeed; the pictures it wrote.
  std::vector<Picture> Convert(const std::string& input, const Options& options, const std::string& outputName) {
    const std::string output = dir.File(outputName);
    Run(engine, input, options, output);
    EXPECT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
    return DecodeLuma(output);
  }
  // The fixture's engine, reset, with no notifications and no previews.
  void Reset() {
    engine.ResetTask();
    engine.SetOnCustomHook(nullptr);
    engine.SetOnPreviewBitmap(nullptr);
    engine.SetPreviewWindowFactory(nullptr);
    engine.SetPreviewFlags(0);
  }
};

Options With(Options options, const Options& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

TEST_F(VideoOutputTest, CustomHookChangesPicturesOnlyWhenItAsks) {
  const std::string input = Clip("in.mp4");
  const std::vector<Picture> plain = Convert(input, kLossless, "plain.nut");
  ASSERT_EQ(Indices(plain), Counting(kFrames));

  struct Call {
    int frameNumber;
    std::int64_t pts;
  };
  const struct {
    const char* name;
    std::function<void(engine::TBitmap&, bool&)> hook;
    std::function<void(const std::vector<Picture>&)> check;
  } cases[] = {
      {"update false leaves the pictures as decoded",
       [](engine::TBitmap& bitmap, bool& update) {
         std::fill(bitmap.Bits(), bitmap.Bits() + bitmap.Stride() * bitmap.Height(), 0);
         update = false;
       },
       [&](const std::vector<Picture>& pictures) { EXPECT_TRUE(pictures == plain); }},
      {"an exception is logged and the picture encoded unchanged",
       [](engine::TBitmap& bitmap, bool&) {
         std::fill(bitmap.Bits(), bitmap.Bits() + bitmap.Stride() * bitmap.Height(), 0);
         throw std::runtime_error("brush lost");
       },
       [&](const std::vector<Picture>& pictures) {
         EXPECT_TRUE(pictures == plain);
         EXPECT_EQ(LogLines(llError, "Error occurs OnCustomHook: brush lost").size(), std::size_t{kFrames});
       }},
      {"painting shows in the output",
       [](engine::TBitmap& bitmap, bool&) {
         for (int y = bitmap.Height() / 2; y < bitmap.Height(); ++y)
           std::fill(bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width() * 3, 255);
       },
       [&](const std::vector<Picture>& pictures) {
         EXPECT_EQ(Indices(pictures), Counting(kFrames));
         ASSERT_FALSE(pictures.empty());
         for (int y = 32; y < 64; ++y)
           for (int x = 0; x < 96; ++x) ASSERT_NEAR(pictures[10].At(x, y), 235, 2) << x << "," << y;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    std::vector<Call> calls;
    engine.SetOnCustomHook([&](engine::TBitmap& bitmap, int frameNumber, std::int64_t pts, bool& update, bool& stop) {
      EXPECT_TRUE(update);
      EXPECT_FALSE(stop);
      EXPECT_EQ(bitmap.Width(), 96);
      EXPECT_EQ(bitmap.Height(), 64);
      calls.push_back({frameNumber, pts});
      c.hook(bitmap, update);
    });
    c.check(Convert(input, kLossless, "hooked.nut"));
    // Every picture, numbered from 1, with the input clock.
    ASSERT_EQ(calls.size(), std::size_t{kFrames});
    for (int i = 0; i < kFrames; ++i) {
      EXPECT_EQ(calls[i].frameNumber, i + 1);
      EXPECT_EQ(calls[i].pts, i * 40000);
    }
  }
}

// H.264 with B-frames: with more than one thread the decoder works on
// several frames at once and hands each picture out some packets later,
// the last ones when the end of the input drains it. With either count the
// hook sees every picture once, in order, with the input clock of its own
// packet, and the output holds them all.
TEST_F(VideoOutputTest, DecoderThreadsKeepEveryPictureInOrder) {
  constexpr int kPictures = 50;
  const std::string input =
      Clip("in.mp4", {.seconds = 2.0, .videoCodec = "libx264", .width = 96, .height = 64, .audioCodec = ""});
  for (const char* threads : {"1", "0"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    Reset();
    struct Call {
      int frameNumber;
      int index;  // the number painted into the picture
      std::int64_t pts;
    };
    std::vector<Call> calls;
    engine.SetOnCustomHook([&](engine::TBitmap& bitmap, int frameNumber, std::int64_t pts, bool&, bool&) {
      // The marker cells are black or white: any colour channel reads as luma.
      const int width = bitmap.Width();
      std::vector<std::uint8_t> luma;
      for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < width; ++x) luma.push_back(bitmap.ScanLine(y)[x * 3 + 1]);
      calls.push_back({frameNumber, ReadFrameIndex(luma.data(), width, width, bitmap.Height()), pts});
    });
    const std::vector<Picture> pictures = Convert(input, With({{"threads", threads}}, kLossless), "threads.nut");
    EXPECT_EQ(Indices(pictures), Counting(kPictures));
    ASSERT_EQ(calls.size(), std::size_t{kPictures});
    for (int i = 0; i < kPictures; ++i) {
      EXPECT_EQ(calls[i].frameNumber, i + 1);
      EXPECT_EQ(calls[i].index, i);
      EXPECT_EQ(calls[i].pts, i * 40000);
    }
  }
}

TEST_F(VideoOutputTest, StopHookEndsTheCallsOfItsOwnTaskOnly) {
  const std::string input = Clip("in.mp4");
  int stoppingCalls = 0;
  engine.SetOnCustomHook([&](engine::TBitmap&, int, std::int64_t, bool&, bool& stop) { stop = ++stoppingCalls == 3; });
  Convert(input, {}, "stopped.avi");
  EXPECT_EQ(stoppingCalls, 3);

  engine::TFFmpeg other;
  other.ResetTask();
  int otherCalls = 0;
  other.SetOnCustomHook([&](engine::TBitmap&, int, std::int64_t, bool&, bool&) { ++otherCalls; });
  Run(other, input, {}, dir.File("other.avi"));
  EXPECT_FALSE(other.ErrorOccurred()) << other.ErrorMessage();
  EXPECT_EQ(otherCalls, kFrames);
}

TEST_F(VideoOutputTest, AStopRequestKeepsThePictureInHandFromTheEncoder) {
  const std::string input = Clip("in.mp4");
  engine.SetOnCustomHook([&](engine::TBitmap&, int frameNumber, std::int64_t, bool&, bool&) {
    if (frameNumber == 5) engine.RequestStop();
  });
  const std::vector<Picture> pictures = Convert(input, kLossless, "stopped.nut");
  EXPECT_FALSE(engine.Finished());
  EXPECT_EQ(Indices(pictures), Counting(4));
}

TEST_F(VideoOutputTest, OptionsThatChangeThePictures) {
  const std::string input = Clip("in.mp4");
  const std::vector<Picture> plain = Convert(input, kLossless, "plain.nut");
  ASSERT_EQ(plain.size(), std::size_t{kFrames});
  const std::string plugin = std::string(REELSMITH_INVERT_PLUGIN) + " 8";  // rows from 8 on: below the markers

  auto mirrored = [](int index) {
    int reversed = 0;
    for (int bit = 0; bit < kFrameMarkerBits; ++bit)
      if (index & 1 << bit) reversed |= 1 << (kFrameMarkerBits - 1 - bit);
    return reversed;
  };
  const struct {
    const char* name;
    Options options;
    std::function<void(const Picture& plain, const Picture& changed)> check;
  } cases[] = {
      {"plug-in inverts the luma below its first row",
       {{"vhook", plugin}},
       [](const Picture& before, const Picture& after) {
         for (int y = 0; y < 64; ++y)
           for (int x = 0; x < 96; ++x)
             ASSERT_EQ(after.At(x, y), y < 8 ? before.At(x, y) : 255 - before.At(x, y)) << x << "," << y;
       }},
      {"crop cuts the picture on its planes",
       {{"croptop", "2"}, {"cropbottom", "14"}},
       [](const Picture& before, const Picture& after) {
         ASSERT_EQ(after.width, 96);
         ASSERT_EQ(after.height, 48);
         for (int y = 0; y < 48; ++y)
           for (int x = 0; x < 96; ++x) ASSERT_EQ(after.At(x, y), before.At(x, y + 2)) << x << "," << y;
       }},
      {"crop then scale",
       {{"croptop", "2"}, {"cropbottom", "14"}, {"s", "192x96"}},
       [](const Picture& before, const Picture& after) {
         EXPECT_EQ(after.width, 192);
         EXPECT_EQ(after.height, 96);
         EXPECT_EQ(after.Index(), before.Index());
       }},
      {"filter text",
       {{"vf", "hflip"}},
       [&](const Picture& before, const Picture& after) { EXPECT_EQ(after.Index(), mirrored(before.Index())); }},
      {"deinterlacing filters the picture, not the markers",
       {{"deinterlace", ""}},
       [](const Picture& before, const Picture& after) {
         EXPECT_EQ(after.Index(), before.Index());
         EXPECT_FALSE(after.luma == before.luma);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const std::vector<Picture> changed = Convert(input, With(kLossless, c.options), "changed.nut");
    ASSERT_EQ(changed.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_NO_FATAL_FAILURE(c.check(plain[i], changed[i]));
    }
  }
}

// Every filtered output has a graph of its own: each gets every picture,
// at its own size.
TEST_F(VideoOutputTest, EachFilteredOutputHasAGraphOfItsOwn) {
  const std::string input = Clip("in.mp4");
  ASSERT_TRUE(engine.open_input_file(input)) << engine.LastErrMsg();
  const struct {
    const char* name;
    const char* size;
    int width, height;
  } outputs[] = {{"large.nut", "192x128", 192, 128}, {"small.nut", "48x32", 48, 32}};
  for (const auto& output : outputs) {
    ASSERT_NO_FATAL_FAILURE(
        Apply(engine, With(kLossless, {{"vf", "null"}, {"s", output.size}, {"pix_fmt", "yuv420p"}})));
    ASSERT_GT(engine.open_output_file(dir.File(output.name), false), 0) << engine.LastErrMsg();
  }
  engine.run_task();
  ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.name);
    const std::vector<Picture> pictures = DecodeLuma(dir.File(output.name));
    EXPECT_EQ(Indices(pictures), Counting(kFrames));
    for (const Picture& picture : pictures) {
      EXPECT_EQ(picture.width, output.width);
      EXPECT_EQ(picture.height, output.height);
    }
  }
}

TEST_F(VideoOutputTest, FrameRateConversionRepeatsAndDropsPictures) {
  const struct {
    int inputRate;
    const char* outputRate;
    int duplicated, dropped;  // about
  } cases[] = {{25, "30", 5, 0}, {30, "25", 0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputRate);
    Reset();
    const std::string input = Clip("in.mp4", {.width = 96, .height = 64, .frameRateNum = c.inputRate, .audioCodec = ""});
    // AVI is a constant-rate format: the automatic method repeats and drops.
    const std::vector<int> indices = Indices(Convert(input, {{"r", c.outputRate}}, "rate.avi"));
    EXPECT_NEAR(engine.DuplicatedFrames(), c.duplicated, 1);
    EXPECT_NEAR(engine.DroppedFrames(), c.dropped, 1);
    // Repeats show as a marker seen twice, drops as a marker never seen.
    ASSERT_FALSE(indices.empty());
    EXPECT_EQ(indices.front(), 0);
    int repeats = 0, gaps = 0;
    for (std::size_t i = 1; i < indices.size(); ++i) {
      ASSERT_GE(indices[i] - indices[i - 1], 0);
      if (indices[i] == indices[i - 1]) ++repeats;
      gaps += std::max(0, indices[i] - indices[i - 1] - 1);
    }
    EXPECT_EQ(repeats, engine.DuplicatedFrames());
    EXPECT_EQ(gaps + (c.inputRate - 1 - indices.back()), engine.DroppedFrames());
  }
}

// A phone's motion photo: pictures 33 and 41 ms apart, whose timestamps fit
// only a far finer grid than the pictures, and a second video stream of
// stills at about one picture every two seconds after the movie.
TEST_F(VideoOutputTest, VariableRateSourceKeepsItsLengthAndEveryPicture) {
  const std::string input = Clip("motion.mp4", {.seconds = 1.8, .width = 96, .height = 64, .audioCodec = "",
                                                .frameTicks = {33, 41}, .secondVideoRate = 0.56});
  probe::TAVProbe source;
  ASSERT_TRUE(source.LoadFile(input, "")) << source.LastErrMsg();
  ASSERT_EQ(source.VideoStreamCount(), 2);
  const int pictures = 49;  // 1.8 s of pairs lasting 74 ms

  const std::string output = dir.File("motion.avi");
  Run(engine, input, kLossless, output);
  ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  const std::vector<int> indices = Indices(DecodeLuma(output));
  // Every picture, in order, none lost; repeats only where a 41 ms gap
  // spans two output frames.
  std::vector<int> distinct = indices;
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(distinct, Counting(pictures));
  EXPECT_LE(indices.size(), static_cast<std::size_t>(pictures * 1.3));

  probe::TAVProbe converted;
  ASSERT_TRUE(converted.LoadFile(output, "")) << converted.LastErrMsg();
  const auto video = converted.GetVideoStreamInfo(-1);
  ASSERT_GT(video.FrameRateNum, 0);
  const double frameSeconds = static_cast<double>(video.FrameRateDen) / video.FrameRateNum;
  EXPECT_LE(indices.size() * frameSeconds, source.GetFileStreamInfo().Duration / 1e6 + frameSeconds);
}

// The pictures an H.264 decoder still holds at the end (B-frames) come
// without a packet time, in a stream whose timing header counts in
// milliseconds: they keep a frame's distance and are all written.
TEST_F(VideoOutputTest, ThePicturesADecoderHoldsAtTheEndAreKept) {
  const std::string input =
      Clip("bframes.mp4", {.videoCodec = "libx264", .width = 96, .height = 64, .audioCodec = "", .frameTicks = {40}});
  EXPECT_EQ(Indices(Convert(input, kLossless, "bframes.avi")), Counting(kFrames));
  EXPECT_EQ(engine.DroppedFrames(), 0);
}

TEST_F(VideoOutputTest, SizeChangeMidStreamRebuildsTheScaler) {
  // Two raw MPEG-2 streams back to back: the second sequence header brings
  // the new size.
  const std::string first = Clip("first.m2v", {.seconds = 0.4, .videoCodec = "mpeg2video", .width = 96, .height = 64,
                                                .audioCodec = ""});
  const std::string second = Clip("second.m2v", {.seconds = 0.4, .videoCodec = "mpeg2video", .width = 128,
                                                  .height = 96, .audioCodec = ""});
  const std::string input = dir.File("changing.m2v");
  {
    std::ofstream joined(input, std::ios::binary);
    joined << std::ifstream(first, std::ios::binary).rdbuf() << std::ifstream(second, std::ios::binary).rdbuf();
  }
  const char* const changed = "Input Stream #0.0 frame size changed to 128x96, yuv420p";

  const struct {
    const char* name;
    Options options;
    const char* error;  // "" when the run succeeds
  } cases[] = {
      {"scaled", {{"s", "80x48"}}, ""},
      {"not scaled", {}, "Assertion failed: ost.videoResample (VideoOutput.cpp)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const std::string output = dir.File("resized.avi");
    const std::size_t logged = LogLines(llQuiet, changed).size();
    Run(engine, input, c.options, output);
    EXPECT_EQ(engine.ErrorMessage(), c.error);
    EXPECT_EQ(LogLines(llQuiet, changed).size(), logged + 1);
    if (*c.error) continue;
    // The decoder gives up the last picture of the old size; the frame
    // clock fills its place with a repeat of the next one.
    const std::vector<Picture> pictures = DecodeLuma(output);
    EXPECT_EQ(Indices(pictures), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(engine.DuplicatedFrames(), 1);
    for (const Picture& picture : pictures) EXPECT_EQ(picture.width * 1000 + picture.height, 80 * 1000 + 48);
  }
}

TEST_F(VideoOutputTest, PreviewsComeAtMostEveryTenthOfASecond) {
  const std::string input = Clip("in.mp4");
  // A hook that takes 16 ms per picture stretches the run to 0.4 s.
  auto slowHook = [](engine::TBitmap&, int, std::int64_t, bool& update, bool&) {
    update = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  };

  // Bit 1: the notification.
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> times;
  std::vector<int> frameNumbers;
  engine.SetOnCustomHook(slowHook);
  engine.SetPreviewFlags(engine::kPreviewBitmap);
  engine.SetOnPreviewBitmap([&](const engine::TBitmap& bitmap, int frameNumber, std::int64_t) {
    EXPECT_EQ(bitmap.Width(), 96);
    times.push_back(Clock::now());
    frameNumbers.push_back(frameNumber);
  });
  const Clock::time_point start = Clock::now();
  Convert(input, {}, "preview.avi");
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(times.size(), 3u);
  EXPECT_LE(times.size(), static_cast<std::size_t>(elapsed / std::chrono::milliseconds(100)) + 1);
  for (std::size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(90));
    EXPECT_GT(frameNumbers[i], frameNumbers[i - 1]);
  }

  // Bit 0: a window, until it refuses; without a window maker the bit goes at once.
  class Window : public engine::TPreviewWindow {
   public:
    explicit Window(int& shows) : m_shows(shows) {}
    bool Show(const engine::TBitmap&, int, std::int64_t) override { return ++m_shows < 3; }

   private:
    int& m_shows;
  };
  for (const bool withWindows : {true, false}) {
    SCOPED_TRACE(withWindows);
    Reset();
    int windows = 0, shows = 0;
    if (withWindows)
      engine.SetPreviewWindowFactory([&] {
        ++windows;
        return std::make_unique<Window>(shows);
      });
    if (withWindows) engine.SetOnCustomHook(slowHook);
    engine.SetPreviewFlags(engine::kPreviewWindow);
    Convert(input, {}, "window.avi");
    EXPECT_EQ(engine.PreviewFlags(), 0);
    EXPECT_EQ(windows, withWindows ? 1 : 0);
    EXPECT_EQ(shows, withWindows ? 3 : 0);
  }
}

// With a main thread, preview windows are made, shown and destroyed there
// only, from the latest picture, and the worker never waits for it.
TEST_F(VideoOutputTest, PreviewWindowsLiveInTheMainThreadAndNeverHoldUpTheRun) {
  const std::string input = Clip("in.mp4");
  TestDispatcher dispatcher;  // this thread is the main thread

  struct Record {
    std::mutex lock;
    int made = 0, shown = 0, destroyed = 0;
    bool elsewhere = false;  // some call came in another thread
    void Note(int& count) {
      std::lock_guard<std::mutex> hold(lock);
      ++count;
      if (!platform::IsMainThread()) elsewhere = true;
    }
    int Count(const int& count) {
      std::lock_guard<std::mutex> hold(lock);
      return count;
    }
  };
  class Window : public engine::TPreviewWindow {
   public:
    Window(Record& record, bool refuse) : m_record(record), m_refuse(refuse) { m_record.Note(m_record.made); }
    ~Window() override { m_record.Note(m_record.destroyed); }
    bool Show(const engine::TBitmap& bitmap, int, std::int64_t) override {
      EXPECT_EQ(bitmap.Width(), 96);
      m_record.Note(m_record.shown);
      return !m_refuse;
    }

   private:
    Record& m_record;
    const bool m_refuse;
  };

  // How the window goes: refused by the user, the task destroyed in another
  // thread, the window flag cleared in another thread or in the main thread.
  enum class End { Refused, TaskGoneElsewhere, ClearedElsewhere, ClearedHere };
  for (const End end : {End::Refused, End::TaskGoneElsewhere, End::ClearedElsewhere, End::ClearedHere}) {
    SCOPED_TRACE(static_cast<int>(end));
    Record record;
    auto task = std::make_unique<engine::TFFmpeg>();
    task->ResetTask();
    // 16 ms per picture: several previews during the run.
    task->SetOnCustomHook([](engine::TBitmap&, int, std::int64_t, bool& update, bool&) {
      update = false;
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    });
    task->SetPreviewWindowFactory([&record, refuse = end == End::Refused] {
      return std::make_unique<Window>(record, refuse);
    });
    task->SetPreviewFlags(engine::kPreviewWindow);
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> runEnded = ended->get_future();
    task->SetOnTerminate([ended] { ended->set_value(); });
    ASSERT_TRUE(task->open_input_file(input)) << task->LastErrMsg();
    ASSERT_GT(task->open_output_file(dir.File("window.avi"), false), 0) << task->LastErrMsg();
    engine::TConvertThread* worker = task->Start(true, platform::ThreadPriority::Normal);
    ASSERT_NE(worker, nullptr);
    worker->Resume();

    // Busy elsewhere: the main thread runs nothing queued until the run is over.
    ASSERT_EQ(runEnded.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the run waited for the main thread";
    task->WaitForRunDone();  // runs the queued deliveries
    dispatcher.RunPending();
    EXPECT_EQ(record.Count(record.made), 1);
    EXPECT_EQ(record.Count(record.shown), 1) << "only the latest picture is shown";

    switch (end) {
      case End::Refused:
        EXPECT_EQ(record.Count(record.destroyed), 1);
        EXPECT_EQ(task->PreviewFlags(), 0);
        task.reset();
        break;
      case End::TaskGoneElsewhere:
        std::thread([&task] { task.reset(); }).join();
        break;
      case End::ClearedElsewhere:
        std::thread([&task] { task->SetPreviewFlags(engine::kPreviewBitmap); }).join();
        EXPECT_EQ(task->PreviewFlags(), engine::kPreviewBitmap);
        break;
      case End::ClearedHere:
        task->SetPreviewFlags(0);
        EXPECT_EQ(record.Count(record.destroyed), 1) << "destroyed at once";
        break;
    }
    dispatcher.RunPending();
    EXPECT_EQ(record.Count(record.destroyed), 1);
    EXPECT_FALSE(record.elsewhere) << "a window call outside the main thread";
  }
}

TEST_F(VideoOutputTest, StatisticsFileHasOneLinePerFrame) {
  const std::string input = Clip("in.mp4");
  const std::string stats = dir.File("stats.log");
  Convert(input, {{"vstats_file", stats}}, "stats.avi");

  // Each line read back and written again in the file's format must give
  // the line itself.
  std::ifstream file(stats);
  int count = 0;
  for (std::string text; std::getline(file, text);) {
    SCOPED_TRACE(text);
    int frame = 0, frameSize = 0;
    double quality = 0, streamSize = 0, time = 0, bitRate = 0, averageBitRate = 0;
    char type = 0;
    ASSERT_EQ(std::sscanf(text.c_str(),
                          "frame= %d q= %lf f_size= %d s_size= %lfkB time= %lf br= %lfkbits/s avg_br= %lfkbits/s "
                          "type= %c",
                          &frame, &quality, &frameSize, &streamSize, &time, &bitRate, &averageBitRate, &type),
              8);
    char written[256];
    std::snprintf(written, sizeof written,
                  "frame= %5d q= %2.1f f_size= %6d s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s "
                  "avg_br= %7.1fkbits/s type= %c",
                  frame, quality, frameSize, streamSize, time, bitRate, averageBitRate, type);
    EXPECT_EQ(text, written);
    EXPECT_EQ(frame, ++count);
    EXPECT_GT(quality, 0);
    EXPECT_DOUBLE_EQ(time, count * 0.04);
    EXPECT_NEAR(bitRate, frameSize * 8 * 25 / 1000.0, 0.1);
    EXPECT_TRUE(type == 'I' || type == 'P');
  }
  EXPECT_EQ(count, kFrames);
}

TEST_F(VideoOutputTest, FailuresNameTheirCause) {
  const std::string input = Clip("in.mp4");
  const std::string missingFolder = dir.File("missing") + "/stats.log";
  const struct {
    const char* name;
    Options options;
    std::string error;
  } cases[] = {
      {"unknown filter", {{"vf", "nosuchfilter"}}, "Error opening filters: Invalid argument"},
      {"statistics file that cannot be made", {{"vstats_file", missingFolder}}, "fopen fail: " + missingFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Run(engine, input, c.options, dir.File("failed.avi"));
    EXPECT_TRUE(engine.ErrorOccurred());
    EXPECT_EQ(engine.ErrorMessage(), c.error);
  }

  const std::string missingPlugin = dir.File("missing.so") + " 8";
  EXPECT_EQ(OptionError("vhook", missingPlugin), "Failed to add video hook function: " + missingPlugin);
}

TEST_F(VideoOutputTest, BitmapConversionCopiesPicturesOfTheBitmapsLayout) {
  // 64 pixels of 3 bytes are already a multiple of 4; 63 are not, and odd.
  for (const int width : {64, 63}) {
    SCOPED_TRACE(width);
    component::FramePtr picture(ff::avutil.av_frame_alloc());
    picture->width = width;
    picture->height = 48;
    picture->format = AV_PIX_FMT_BGR24;
    ASSERT_GE(ff::avutil.av_frame_get_buffer(picture.get(), 1), 0);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < width * 3; ++x) picture->data[0][y * picture->linesize[0] + x] = (x * 7 + y * 13) % 256;

    engine::TBitmapConversion conversion;
    ASSERT_TRUE(conversion.ToBitmap(*picture));
    engine::TBitmap& bitmap = conversion.Bitmap();
    for (int y = 0; y < 48; ++y)
      ASSERT_TRUE(std::equal(bitmap.ScanLine(y), bitmap.ScanLine(y) + width * 3,
                             picture->data[0] + y * picture->linesize[0]));
    bitmap.ScanLine(47)[0] = 1;
    component::FramePtr back(ff::avutil.av_frame_alloc());
    back->width = width;
    back->height = 48;
    back->format = AV_PIX_FMT_BGR24;
    ASSERT_GE(ff::avutil.av_frame_get_buffer(back.get(), 0), 0);
    ASSERT_TRUE(conversion.FromBitmap(*back));
    for (int y = 0; y < 48; ++y)
      ASSERT_TRUE(std::equal(bitmap.ScanLine(y), bitmap.ScanLine(y) + width * 3, back->data[0] + y * back->linesize[0]));

    // A bitmap the application resized no longer fits the picture.
    bitmap.SetSize(width / 2, 24);
    EXPECT_FALSE(conversion.FromBitmap(*back));
  }
}

// The rows of each plane of a picture, with the bytes of each row.
int PlaneRowCount(const AVFrame& frame, int plane) {
  const AVPixFmtDescriptor* description = ff::avutil.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  const int shift = plane == 1 || plane == 2 ? description->log2_chroma_h : 0;
  return -((-frame.height) >> shift);
}
int PlaneRowBytes(const AVFrame& frame, int plane) {
  return ff::avutil.av_image_get_linesize(static_cast<AVPixelFormat>(frame.format), frame.width, plane);
}

component::FramePtr NewPicture(int width, int height, AVPixelFormat format) {
  component::FramePtr frame(ff::avutil.av_frame_alloc());
  frame->width = width;
  frame->height = height;
  frame->format = format;
  EXPECT_GE(ff::avutil.av_frame_get_buffer(frame.get(), 0), 0);
  return frame;
}

void FillWithNoise(AVFrame& frame) {
  std::uint32_t noise = 12345;
  for (int plane = 0; plane < 4 && frame.data[plane]; ++plane)
    for (int y = 0; y < PlaneRowCount(frame, plane); ++y)
      for (int x = 0; x < PlaneRowBytes(frame, plane); ++x) {
        noise = noise * 1664525u + 1013904223u;
        frame.data[plane][y * frame.linesize[plane] + x] = static_cast<std::uint8_t>(noise >> 24);
      }
}

// Every byte of the picture, plane by plane, row by row.
std::vector<std::uint8_t> PictureBytes(const AVFrame& frame) {
  std::vector<std::uint8_t> bytes;
  for (int plane = 0; plane < 4 && frame.data[plane]; ++plane)
    for (int y = 0; y < PlaneRowCount(frame, plane); ++y)
      bytes.insert(bytes.end(), frame.data[plane] + y * frame.linesize[plane],
                   frame.data[plane] + y * frame.linesize[plane] + PlaneRowBytes(frame, plane));
  return bytes;
}

// The hook's conversions in bands give the one-piece bytes both ways,
// for the formats decoders hand out, even and odd sizes, and band pools of
// several sizes (a picture too small or odd goes in one piece).
TEST_F(VideoOutputTest, BitmapConversionInBandsGivesTheOnePieceBytes) {
  platform::TBandPool two(2), three(3), eight(8);
  const struct {
    int width, height;
    AVPixelFormat format;
  } cases[] = {
      {1280, 720, AV_PIX_FMT_YUV420P}, {1920, 1080, AV_PIX_FMT_YUV420P}, {720, 576, AV_PIX_FMT_YUVJ420P},
      {640, 480, AV_PIX_FMT_YUV422P},  {352, 288, AV_PIX_FMT_YUV444P},   {320, 240, AV_PIX_FMT_NV12},
      {98, 62, AV_PIX_FMT_YUV420P},    {97, 61, AV_PIX_FMT_YUV420P},     {640, 2, AV_PIX_FMT_YUV420P},
      {320, 240, AV_PIX_FMT_RGB24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                 ff::avutil.av_get_pix_fmt_name(c.format));
    component::FramePtr decoded = NewPicture(c.width, c.height, c.format);
    FillWithNoise(*decoded);

    std::vector<std::uint8_t> bitmap[4], back[4];
    platform::TBandPool* const pools[4] = {nullptr, &two, &three, &eight};
    for (int i = 0; i < 4; ++i) {
      engine::TBitmapConversion conversion;
      ASSERT_TRUE(conversion.ToBitmap(*decoded, pools[i]));
      engine::TBitmap& painted = conversion.Bitmap();
      bitmap[i].assign(painted.Bits(), painted.Bits() + static_cast<std::size_t>(painted.Stride()) * c.height);
      component::FramePtr returned = NewPicture(c.width, c.height, c.format);
      ASSERT_TRUE(conversion.FromBitmap(*returned, pools[i]));
      back[i] = PictureBytes(*returned);
      // The second picture of a task goes through the kept scalers.
      ASSERT_TRUE(conversion.ToBitmap(*decoded, pools[i]));
      EXPECT_TRUE(std::equal(painted.Bits(), painted.Bits() + bitmap[i].size(), bitmap[i].begin()));
    }
    for (int i = 1; i < 4; ++i) {
      EXPECT_TRUE(bitmap[i] == bitmap[0]) << pools[i]->Threads() << " threads";
      EXPECT_TRUE(back[i] == back[0]) << pools[i]->Threads() << " threads";
    }
  }
}

// Widths that are not a multiple of 8 (854 is 480p at 16:9): the bitmap's
// rows are padded to 4 bytes only, and the scaler's fast path used to leave
// their last pixels unconverted, so the hook saw, and wrote back, stale
// columns at the right edge (and it wrote past the bitmap's last row).
TEST_F(VideoOutputTest, BitmapConversionFillsEveryColumn) {
  for (const int width : {98, 854, 1366}) {
    SCOPED_TRACE(width);
    component::FramePtr grey = NewPicture(width, 48, AV_PIX_FMT_YUV420P);
    for (int plane = 0; plane < 3; ++plane)
      std::memset(grey->data[plane], plane == 0 ? 180 : 128,
                  static_cast<std::size_t>(grey->linesize[plane]) * PlaneRowCount(*grey, plane));
    engine::TBitmapConversion conversion;
    ASSERT_TRUE(conversion.ToBitmap(*grey));
    engine::TBitmap& bitmap = conversion.Bitmap();
    const std::uint8_t expected = bitmap.ScanLine(0)[0];
    EXPECT_GT(expected, 150);
    for (int y = 0; y < 48; ++y)
      ASSERT_TRUE(std::all_of(bitmap.ScanLine(y), bitmap.ScanLine(y) + width * 3,
                              [&](std::uint8_t value) { return value == expected; }))
          << "row " << y;
  }
}

// A bitmap with an odd side keeps its colour to the last column and row on
// its way back: the last colour samples come from pixel pairs one past the
// edge, which the scaler read from memory beyond the picture (so the edge's
// colour depended on whatever lay there).
TEST_F(VideoOutputTest, OddSizedBitmapKeepsItsColourToTheEdges) {
  for (const auto& [width, height] : {std::pair{97, 61}, std::pair{96, 61}, std::pair{97, 60}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    component::FramePtr source = NewPicture(width, height, AV_PIX_FMT_YUV420P);
    engine::TBitmapConversion conversion;
    ASSERT_TRUE(conversion.ToBitmap(*source));
    engine::TBitmap& bitmap = conversion.Bitmap();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
        pixel[0] = 200;  // blue
        pixel[1] = 40;
        pixel[2] = 30;
      }
    component::FramePtr back = NewPicture(width, height, AV_PIX_FMT_YUV420P);
    ASSERT_TRUE(conversion.FromBitmap(*back));
    const std::uint8_t u = back->data[1][0], v = back->data[2][0];
    for (int plane = 1; plane < 3; ++plane)
      for (int y = 0; y < PlaneRowCount(*back, plane); ++y)
        for (int x = 0; x < (width + 1) / 2; ++x)
          // Within the scaler's dither of one step.
          ASSERT_NEAR(back->data[plane][y * back->linesize[plane] + x], plane == 1 ? u : v, 2)
              << "plane " << plane << " at " << x << "," << y;
  }
}

// The same rule for the player's pictures (its hook bitmap, snapshot and
// panel): 24- and 32-bit rows padded to 4 bytes get every column, and
// nothing is written past the last row (the scaler's fast path wrote 24 and
// 32 bytes past it at widths that are not a multiple of 16).
TEST_F(VideoOutputTest, PackedRowsGetEveryColumn) {
  const int width = 98, height = 48;
  // The same size (the scaler's fast path) and a size change (the scaler
  // writes the rows directly), into 24- and 32-bit rows.
  const struct {
    int sourceWidth, sourceHeight;
    AVPixelFormat format;
    int bytesPerPixel;
  } cases[] = {
      {width, height, AV_PIX_FMT_BGR24, 3},
      {width, height, AV_PIX_FMT_BGRA, 4},
      {2 * width, 2 * height, AV_PIX_FMT_BGRA, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sourceWidth) + " wide, " + std::to_string(c.bytesPerPixel) + " bytes");
    component::FramePtr grey = NewPicture(c.sourceWidth, c.sourceHeight, AV_PIX_FMT_YUV420P);
    for (int plane = 0; plane < 3; ++plane)
      std::memset(grey->data[plane], plane == 0 ? 180 : 128,
                  static_cast<std::size_t>(grey->linesize[plane]) * PlaneRowCount(*grey, plane));
    component::ScalerContextPtr scaler(ff::swscale.sws_getContext(c.sourceWidth, c.sourceHeight, AV_PIX_FMT_YUV420P,
                                                                  width, height, c.format, SWS_BICUBIC, nullptr,
                                                                  nullptr, nullptr));
    ASSERT_TRUE(scaler);
    const int stride = (width * c.bytesPerPixel + 3) / 4 * 4;
    // Guard bytes after the last row: nothing may be written there.
    constexpr std::size_t kGuard = 64;
    const std::size_t size = static_cast<std::size_t>(stride) * height;
    std::vector<std::uint8_t> rows(size + kGuard, 0x5A), detour;
    ASSERT_TRUE(component::ScaleIntoPackedRows(*scaler, grey->data, grey->linesize, c.sourceWidth, c.sourceHeight,
                                               {rows.data(), stride, width, height, c.bytesPerPixel}, detour));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) ASSERT_GT(rows[y * stride + x * c.bytesPerPixel], 150) << x << "," << y;
    EXPECT_TRUE(std::all_of(rows.begin() + static_cast<std::ptrdiff_t>(size), rows.end(),
                            [](std::uint8_t value) { return value == 0x5A; }));
  }
}

// The output scaler in its own threads gives the one-thread bytes for YUV
// sources: downscaling as the device profiles do, and into the bitmap's format.
TEST_F(VideoOutputTest, OutputScalerInThreadsGivesTheOneThreadBytes) {
  const struct {
    int sourceWidth, sourceHeight, width, height;
    AVPixelFormat format;
  } cases[] = {
      {1280, 720, 640, 480, AV_PIX_FMT_YUV420P},
      {1920, 1080, 720, 480, AV_PIX_FMT_YUV420P},
      {1280, 720, 1280, 720, AV_PIX_FMT_BGR24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    component::FramePtr source = NewPicture(c.sourceWidth, c.sourceHeight, AV_PIX_FMT_YUV420P);
    FillWithNoise(*source);
    std::vector<std::uint8_t> scaled[3];
    const int threadCounts[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
      component::ScalerContextPtr scaler = engine::MakeScaler({c.sourceWidth, c.sourceHeight, AV_PIX_FMT_YUV420P,
                                                               c.width, c.height, c.format, SWS_BICUBIC, threadCounts[i]});
      ASSERT_TRUE(scaler);
      component::FramePtr target = NewPicture(c.width, c.height, c.format);
      ASSERT_TRUE(engine::ScalePicture(*scaler, *target, *source));
      scaled[i] = PictureBytes(*target);
    }
    EXPECT_TRUE(scaled[1] == scaled[0]);
    EXPECT_TRUE(scaled[2] == scaled[0]);
  }
}

}  // namespace
}  // namespace reelsmith::test
