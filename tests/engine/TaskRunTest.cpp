// Whole runs of a task on tiny generated clips: what the outputs hold (read
// back with the probe), how the loop ends, and what progress reports.
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/ReadResult.h"
#include "probe/AVProbe.h"
#include "support/FileSizeLimit.h"
#include "support/MediaMaker.h"

namespace reelsmith::test {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;
using engine::TProgressReport;

// The facts the probe reads back from one output. The defaults are what a file the probe cannot
// load yields: unreadable, duration -1 and no streams. Checks should therefore test readable
// before trusting the rest.
struct OutputFacts {
  bool readable = false;
  std::int64_t duration = -1;  // microseconds
  probe::TVideoStreamInfo video;
  probe::TAudioStreamInfo audio;
  // Each flag is set only by the first stream of its kind. When a flag is false, the matching info
  // keeps its default-constructed values.
  bool hasVideo = false, hasAudio = false;
};

// Loads the file with an empty second argument. If the load fails, the default facts come back at
// once.
OutputFacts Probe(const std::string& path) {
  OutputFacts facts;
  probe::TAVProbe reader;
  if (!reader.LoadFile(path, "")) return facts;
  facts.readable = true;
  facts.duration = reader.GetFileStreamInfo().Duration;
  // Only stream indices 0 to 7 are scanned, and the first video and first audio stream among them
  // win. A file whose streams all lie past index 7 would read as having neither.
  for (int i = 0; i < 8; ++i) {
    if (!facts.hasVideo && reader.IsVideoStream(i)) {
      facts.hasVideo = true;
      facts.video = reader.GetVideoStreamInfo(i);
    }
    if (!facts.hasAudio && reader.IsAudioStream(i)) {
      facts.hasAudio = true;
      facts.audio = reader.GetAudioStreamInfo(i);
    }
  }
  return facts;
}

// Built on EngineTest, which provides the engine, the test directory dir, OptionError and Logged
// used throughout.
class TaskRunTest : public EngineTest {
 protected:
  // MakeClip returns an empty string on success; otherwise its message shows in the failure. The
  // path is returned even then, so the test goes on and fails later on the missing clip.
  std::string Clip(const std::string& name, const ClipShape& shape) {
    const std::string path = dir.File(name);
    EXPECT_EQ(MakeClip(path, shape), "");
    return path;
  }
  // An ASSERT inside a helper only leaves the helper. Callers therefore wrap Apply in
  // ASSERT_NO_FATAL_FAILURE so a rejected option ends the whole test.
  void Apply(const Options& options) {
    for (const auto& [name, value] : options) ASSERT_EQ(OptionError(name, value), "") << name << " " << value;
  }
  // Options, one input, options, one output; then the run.
  void Convert(const Options& inputOptions, const std::string& input, const Options& outputOptions,
               const std::string& output) {
    // The order of these four steps decides which options are set before the input is opened and
    // which before the output is opened.
    ASSERT_NO_FATAL_FAILURE(Apply(inputOptions));
    ASSERT_TRUE(engine.open_input_file(input)) << engine.LastErrMsg();
    ASSERT_NO_FATAL_FAILURE(Apply(outputOptions));
    // Any count above zero counts as opened here. The tests that care about the exact number check
    // it themselves, expecting 1 and 2 below.
    ASSERT_GT(engine.open_output_file(output, false), 0) << engine.LastErrMsg();
    // run_task's own result is not checked. Each test reads ErrorOccurred, ErrorMessage and
    // Finished afterwards instead.
    engine.run_task();
  }
  // Filled by the callback from RecordProgress, in the order the reports arrive. Tests clear it
  // themselves between runs.
  std::vector<TProgressReport> reports;
  // Must be called before run_task, and it replaces any progress callback set earlier. As the
  // second half of the progress test shows, the callback survives ResetTask.
  void RecordProgress() {
    engine.SetOnProgress([this](const TProgressReport& report) { reports.push_back(report); });
  }
};

// One one-second clip is converted once per case. Each case brings its own output options, output
// name and check on what the probe reads back.
TEST_F(TaskRunTest, ConversionsCarryTheirOptions) {
  const std::string input = Clip("in.mp4", {.seconds = 1.0});
  const struct {
    const char* name;
    Options options;
    const char* output;
    std::function<void(const OutputFacts&)> check;
  } cases[] = {
      {"size, rate, codecs, rates, channels",
       {{"s", "160x120"}, {"r", "15"}, {"vcodec", "mpeg4"}, {"b", "200000"}, {"acodec", "aac"}, {"ar", "22050"},
        {"ac", "1"}, {"ab", "48000"}},
       "sized.mp4",
       [](const OutputFacts& f) {
         EXPECT_EQ(f.video.Width, 160);
         EXPECT_EQ(f.video.Height, 120);
         // The rate is compared as a ratio, so 30/2 passes as well as 15/1.
         EXPECT_EQ(f.video.FrameRateNum * 1.0 / f.video.FrameRateDen, 15.0);
         // rfind at position 0 is a starts-with test, so a codec name with a suffix still matches.
         EXPECT_EQ(f.video.CodecName.rfind("mpeg4", 0), 0u) << f.video.CodecName;
         EXPECT_EQ(f.audio.CodecName.rfind("aac", 0), 0u) << f.audio.CodecName;
         EXPECT_EQ(f.audio.SampleRate, 22050);
         EXPECT_EQ(f.audio.Channels, 1);
       }},
      {"no video", {{"vn", "1"}}, "audio.m4a",
       [](const OutputFacts& f) {
         EXPECT_FALSE(f.hasVideo);
         EXPECT_TRUE(f.hasAudio);
       }},
      {"no audio", {{"an", "1"}}, "video.mp4",
       [](const OutputFacts& f) {
         EXPECT_TRUE(f.hasVideo);
         EXPECT_FALSE(f.hasAudio);
       }},
      {"recording time", {{"t", "0.5"}}, "short.mp4",
       [](const OutputFacts& f) { EXPECT_NEAR(f.duration, 500000, 100000); }},
      {"stream copy", {{"vcodec", "copy"}, {"acodec", "copy"}}, "copy.mkv",
       [](const OutputFacts& f) {
         // A stream copy keeps the input's codecs. These checks therefore rely on the generated
         // clip carrying mpeg4 video and aac audio.
         EXPECT_EQ(f.video.CodecName.rfind("mpeg4", 0), 0u) << f.video.CodecName;
         EXPECT_EQ(f.audio.CodecName.rfind("aac", 0), 0u) << f.audio.CodecName;
         // The copy keeps the whole clip: 1,000,000 µs within 100,000.
         EXPECT_NEAR(f.duration, 1000000, 100000);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a reset task, while all cases share the one input clip.
    engine.ResetTask();
    const std::string output = dir.File(c.output);
    ASSERT_NO_FATAL_FAILURE(Convert({}, input, c.options, output));
    EXPECT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
    EXPECT_TRUE(engine.Finished());
    const OutputFacts facts = Probe(output);
    // An unreadable output would give default facts, so each case's check would fail for the wrong
    // reason. This assertion stops first.
    ASSERT_TRUE(facts.readable);
    c.check(facts);
  }
}

// Skipping 0.6 s of a 1.0 s clip leaves about 1,000,000 - 600,000 = 400,000 µs. The tolerance of
// 120,000 µs allows for where the cut lands.
TEST_F(TaskRunTest, StartTimeSkipsTheBeginning) {
  const std::string input = Clip("in.mp4", {.seconds = 1.0});
  ASSERT_NO_FATAL_FAILURE(Convert({{"ss", "0.6"}}, input, {}, dir.File("out.mp4")));
  ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  EXPECT_NEAR(Probe(dir.File("out.mp4")).duration, 400000, 120000);
}

TEST_F(TaskRunTest, ShortestEndsWithTheShorterInput) {
  // The video-only clip lasts 0.4 s because an empty codec leaves a stream out. The audio-only
  // clip lasts 1.5 s.
  const std::string video = Clip("video.mp4", {.seconds = 0.4, .audioCodec = ""});
  const std::string audio = Clip("audio.m4a", {.seconds = 1.5, .videoCodec = ""});
  ASSERT_TRUE(engine.open_input_file(video)) << engine.LastErrMsg();
  ASSERT_TRUE(engine.open_input_file(audio)) << engine.LastErrMsg();
  ASSERT_NO_FATAL_FAILURE(Apply({{"shortest", "1"}}));
  // With shortest, the two inputs give this output exactly one stream count, 1, as returned here.
  ASSERT_EQ(engine.open_output_file(dir.File("out.mp4"), false), 1) << engine.LastErrMsg();
  engine.run_task();
  ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  const OutputFacts facts = Probe(dir.File("out.mp4"));
  EXPECT_TRUE(facts.hasVideo && facts.hasAudio);
  // The test only asks for less than 1 s, well short of the audio's 1.5 s.
  EXPECT_LT(facts.duration, 1000000);
}

// 2 s at 800 kbit/s is about 200,000 bytes, so the 30,000-byte limit is reached early. The output
// may pass the limit by what was already in flight, but must stay under 120,000 bytes and end well
// before the clip does.
TEST_F(TaskRunTest, FileSizeLimitStopsAfterTheLimitWithTheTrailerWritten) {
  const std::string input = Clip("in.mp4", {.seconds = 2.0, .videoBitRate = 800000});
  ASSERT_NO_FATAL_FAILURE(Convert({}, input, {{"fs", "30000"}, {"vcodec", "mpeg4"}, {"b", "800000"}, {"an", "1"}}, dir.File("out.mp4")));
  ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  const auto size = std::filesystem::file_size(dir.File("out.mp4"));
  EXPECT_GT(size, 30000u);
  EXPECT_LT(size, 120000u);
  const OutputFacts facts = Probe(dir.File("out.mp4"));
  ASSERT_TRUE(facts.readable);
  // Less than 1.5 s shows the run stopped early rather than converting the whole 2 s.
  EXPECT_LT(facts.duration, 1500000);
}

TEST_F(TaskRunTest, JoinedInputsFollowEachOtherInOneOutput) {
  const std::string first = Clip("first.mp4", {.seconds = 2.0});
  const std::string second = Clip("second.mp4", {.seconds = 1.0});
  ASSERT_TRUE(engine.open_input_file(first));
  ASSERT_TRUE(engine.open_input_file(second));
  // Passing true joins both inputs into one output, and the count returned is 2.
  ASSERT_EQ(engine.open_output_file(dir.File("joined.mp4"), true), 2) << engine.LastErrMsg();
  RecordProgress();
  engine.run_task();
  ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  const OutputFacts facts = Probe(dir.File("joined.mp4"));
  // 2 s plus 1 s gives 3,000,000 µs, within 150,000.
  EXPECT_NEAR(facts.duration, 3000000, 150000);
  ASSERT_FALSE(reports.empty());
  // The final report carries fileIndex -1, and its totalDuration spans both joined inputs.
  EXPECT_EQ(reports.back().fileIndex, -1);
  EXPECT_NEAR(reports.back().totalDuration, 3000000, 100000);
}

TEST_F(TaskRunTest, StopRequestFinalisesTheOutput) {
  const std::string input = Clip("in.mp4", {.seconds = 2.0});
  // An interval of 0 makes reports come as often as the engine gives them, so the third arrives
  // early in the 2 s clip.
  engine.SetProgressInterval(0);
  int seen = 0;
  engine.SetOnProgress([&](const TProgressReport&) {
    if (++seen == 3) engine.RequestStop();
  });
  ASSERT_NO_FATAL_FAILURE(Convert({}, input, {}, dir.File("out.mp4")));
  EXPECT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  // A stopped run is not Finished, yet it is no error, and its output still gets a trailer.
  EXPECT_FALSE(engine.Finished());
  const OutputFacts facts = Probe(dir.File("out.mp4"));
  ASSERT_TRUE(facts.readable) << "the trailer was written";
  EXPECT_LT(facts.duration, 1500000);
}

TEST_F(TaskRunTest, AnOutputThatGotNoDataIsDeleted) {
  const std::string input = Clip("in.mp4", {.seconds = 0.2});
  // MPEG-1 video has no 17 fps; with the rate forced the encoder refuses to open.
  ASSERT_NO_FATAL_FAILURE(
      Convert({}, input, {{"vcodec", "mpeg1video"}, {"r", "17"}, {"force_fps", "1"}, {"an", "1"}}, dir.File("out.mpg")));
  EXPECT_TRUE(engine.ErrorOccurred());
  EXPECT_EQ(engine.ErrorMessage().rfind("Error while opening encoder for output stream #0.0 (Video)", 0), 0u)
      << engine.ErrorMessage();
  // The failure comes when the encoder opens, before any data is written, so no file is left
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.mpg")));
}

// A write that fails fails the task, whether the failure shows in a packet
// or only when the trailer flushes the last of the output.
TEST_F(TaskRunTest, AFailedWriteFailsTheTask) {
  const struct {
    double seconds;
    const char* error;
  } cases[] = {
      // All of it fits the output's buffer: the failure shows when the trailer flushes it.
      {0.2, "av_write_trailer(): No space left on device"},
      {4.0, "av_interleaved_write_frame(): No space left on device"},
  };
  // Each case resets the task and makes its own clip. The second case's clip replaces the first
  // under the same name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    engine.ResetTask();
    const std::string input = Clip("in.mp4", {.seconds = c.seconds});
    // /dev/full opens but fails every write with ENOSPC. At 2 Mbit/s, 4 s makes about 1,000,000
    // bytes, so that failure shows while packets are still being written.
    ASSERT_NO_FATAL_FAILURE(Convert({}, input, {{"f", "mpegts"}, {"b", "2000000"}, {"an", "1"}}, "/dev/full"));
    EXPECT_TRUE(engine.ErrorOccurred());
    EXPECT_EQ(engine.ErrorMessage(), c.error);
    EXPECT_FALSE(engine.Finished());
  }
}

// An output whose writing fails in the middle cannot be finalised: without
// its index the half file would not play, so it is deleted and the log says
// so. The fixture: the process's file size limit, a real regular file that
// takes 300 KB and then refuses more, as a full disk does.
TEST_F(TaskRunTest, AnOutputThatCannotBeFinalisedIsDeleted) {
  const std::string input = Clip("in.mp4", {.seconds = 4.0});
  const std::string output = dir.File("out.mp4");

  {
    // The limit holds only inside this block and is lifted before the checks run. 300 × 1024 =
    // 307,200 bytes, while 4 s at 2 Mbit/s needs about 1,000,000, so the limit is reached mid-run.
    const FileSizeLimit limit(300 * 1024);
    ASSERT_NO_FATAL_FAILURE(Convert({}, input, {{"b", "2000000"}, {"an", "1"}}, output));
  }
  EXPECT_TRUE(engine.ErrorOccurred());
  EXPECT_EQ(engine.ErrorMessage(), "av_interleaved_write_frame(): File too large");
  EXPECT_FALSE(std::filesystem::exists(output)) << "the half file was left";
  // The warning names the deleted output's full path.
  EXPECT_TRUE(Logged(component::llWarning, output + ": could not be finalised after the failure; deleted"));
}

// The same on a real full disk: a tmpfs of 300 KB, which only root can
// mount (and only where the container allows it).
TEST_F(TaskRunTest, AFullDiskFailsTheTaskWithTheSystemsWordsAndDeletesTheHalfFile) {
  // The test skips rather than fails where root or mount permission is missing.
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const std::string disk = dir.File("disk");
  ASSERT_TRUE(std::filesystem::create_directory(disk));
  if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=300k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // Declared only after the mount succeeded. Its destructor detaches the tmpfs even when an
  // assertion leaves the test early, and it runs before the test directory is removed.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};

  const std::string input = Clip("in.mp4", {.seconds = 4.0});
  const std::string output = disk + "/out.mp4";
  ASSERT_NO_FATAL_FAILURE(Convert({}, input, {{"b", "2000000"}, {"an", "1"}}, output));
  EXPECT_TRUE(engine.ErrorOccurred());
  EXPECT_EQ(engine.ErrorMessage(), "av_interleaved_write_frame(): No space left on device");
  EXPECT_FALSE(std::filesystem::exists(output)) << "the half file was left";
  EXPECT_TRUE(Logged(component::llWarning, output + ": could not be finalised after the failure; deleted"));
}

// An input whose reads fail in the middle fails the task with the reason
// instead of ending as if the file ended there; the output is finalised and
// holds what was converted before the failure. The fixture: the process's
// own memory read through /proc/self/mem, where a read past the end of a
// mapping fails with EIO; the first half of a clip is mapped with nothing
// after it.
TEST_F(TaskRunTest, AReadErrorMidFileFailsTheTask) {
  // The clip is made as MPEG-TS, and the input is forced to mpegts below. A read from the middle
  // of the data can then still parse packets.
  const std::string clip = Clip("in.ts", {.container = "mpegts", .seconds = 2.0});
  std::ifstream source(clip, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Half the clip is rounded up to whole pages. For a 100,000-byte clip with 4,096-byte pages,
  // 50,000 rounds up to 53,248, which is 13 pages.
  const std::size_t mapped = (bytes.size() / 2 + page - 1) / page * page;
  // The rounded half must still be shorter than the clip, so the copy really ends before the
  // clip's end.
  ASSERT_LT(mapped, bytes.size());
  struct Mapping {
    void* address;
    std::size_t size;
    ~Mapping() {
      if (address != MAP_FAILED) munmap(address, size);
    }
  } region{mmap(nullptr, mapped + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), mapped};
  ASSERT_NE(region.address, MAP_FAILED);
  auto* start = static_cast<char*>(region.address);
  ASSERT_EQ(munmap(start + mapped, page), 0);  // nothing mapped after the half
  std::memcpy(start, bytes.data(), mapped);

  const std::string memory = "/proc/self/mem";
  ASSERT_NO_FATAL_FAILURE(
      Convert({{"f", "mpegts"}, {"skip_initial_bytes", std::to_string(reinterpret_cast<std::uintptr_t>(start))}},
              memory, {{"t", "2"}}, dir.File("out.mp4")));
  EXPECT_TRUE(engine.ErrorOccurred());
  // The message names the input path and the system's words for EIO.
  EXPECT_EQ(engine.ErrorMessage(), memory + ": I/O error");
  EXPECT_FALSE(engine.Finished());
  const OutputFacts facts = Probe(dir.File("out.mp4"));
  ASSERT_TRUE(facts.readable) << "the trailer was written";
  EXPECT_GT(facts.duration, 0);
  EXPECT_LT(facts.duration, 1500000);
  // The log line confirms that this output was finalised, not deleted, after the read failure.
  EXPECT_TRUE(Logged(component::llInfo,
                     dir.File("out.mp4") + ": finalised after the failure; it holds what was converted before it"));
}

// The classification depends on the stop flag only for AVERROR_EXIT, which means Stopped after a
// stop and Failed otherwise. EOF always ends the input, and EIO fails even after a stop.
TEST(ReadResultTest, OnlyTheEndOfTheFileEndsAnInput) {
  using engine::TReadResult;
  const struct {
    int result;
    bool stopRequested;
    TReadResult meaning;
  } cases[] = {
      {0, false, TReadResult::Packet},
      {AVERROR(EAGAIN), false, TReadResult::TryAgain},
      {AVERROR_EOF, false, TReadResult::EndOfInput},
      {AVERROR_EOF, true, TReadResult::EndOfInput},
      {AVERROR_INVALIDDATA, false, TReadResult::Damaged},
      {AVERROR_EXIT, true, TReadResult::Stopped},
      {AVERROR_EXIT, false, TReadResult::Failed},
      {AVERROR(EIO), false, TReadResult::Failed},
      {AVERROR(EIO), true, TReadResult::Failed},
      {AVERROR(ENOMEM), false, TReadResult::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.result) + (c.stopRequested ? " after a stop" : ""));
    EXPECT_EQ(engine::ClassifyRead(c.result, c.stopRequested), c.meaning);
  }
}

TEST_F(TaskRunTest, ProgressWaitsForTheFirstPictureAndSaysMinusOneWithoutVideo) {
  const std::string input = Clip("in.mp4", {.seconds = 1.0});
  engine.SetProgressInterval(0);
  RecordProgress();
  ASSERT_NO_FATAL_FAILURE(Convert({}, input, {}, dir.File("video.mp4")));
  ASSERT_FALSE(reports.empty());
  // Every report carries a frame number of at least 1, so no report came before the first picture
  // was encoded.
  for (const TProgressReport& report : reports) EXPECT_GE(report.frameNumber, 1);
  EXPECT_EQ(reports.back().fileIndex, -1);

  engine.ResetTask();
  reports.clear();
  // The interval is set again after the reset, and the test relies only on the callback from
  // RecordProgress surviving ResetTask.
  engine.SetProgressInterval(0);
  ASSERT_NO_FATAL_FAILURE(Convert({}, input, {{"vn", "1"}}, dir.File("audio.m4a")));
  ASSERT_FALSE(reports.empty());
  for (const TProgressReport& report : reports) {
    // Without a video stream, frame number, fps and quality all read -1.
    EXPECT_EQ(report.frameNumber, -1);
    EXPECT_EQ(report.fps, -1);
    EXPECT_FLOAT_EQ(report.quality, -1.0f);
  }
  // More than half of the 1 s clip was reported as converted by the last report.
  EXPECT_GT(reports.back().currentDuration, 500000);
}

TEST_F(TaskRunTest, TwoPassWritesThenReadsItsLog) {
  const std::string input = Clip("in.mp4", {.seconds = 0.5});
  const std::string log = dir.File("pass");
  ASSERT_NO_FATAL_FAILURE(
      Convert({}, input, {{"vcodec", "mpeg4"}, {"pass", "1"}, {"passlogfile", log}, {"an", "1"}}, dir.File("p1.mp4")));
  ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  // Pass 1 writes its log at the given prefix with "-0.log" appended. It must exist and hold data
  // for pass 2 to read.
  ASSERT_TRUE(std::filesystem::exists(log + "-0.log"));
  EXPECT_GT(std::filesystem::file_size(log + "-0.log"), 0u);

  engine.ResetTask();
  ASSERT_NO_FATAL_FAILURE(
      Convert({}, input, {{"vcodec", "mpeg4"}, {"pass", "2"}, {"passlogfile", log}, {"an", "1"}}, dir.File("p2.mp4")));
  ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  EXPECT_TRUE(Probe(dir.File("p2.mp4")).hasVideo);

  engine.ResetTask();
  // A prefix with no log behind it makes pass 2 fail. The message quotes the full log name it
  // tried.
  ASSERT_NO_FATAL_FAILURE(Convert({}, input,
                                  {{"vcodec", "mpeg4"}, {"pass", "2"}, {"passlogfile", dir.File("none")}, {"an", "1"}},
                                  dir.File("p3.mp4")));
  EXPECT_EQ(engine.ErrorMessage(),
            "Cannot read file: Error reading log file \"" + dir.File("none") + "-0.log\" for pass-2 encoding");
}

TEST_F(TaskRunTest, DvdTargetGivesAProgramStreamOfTheDiscFormat) {
  const std::string input = Clip("in.mp4", {.seconds = 0.5});
  // pal-dvd alone sets the container, the size and both codecs, since no other output option is
  // given.
  ASSERT_NO_FATAL_FAILURE(Convert({}, input, {{"target", "pal-dvd"}}, dir.File("dvd.mpg")));
  ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  const OutputFacts facts = Probe(dir.File("dvd.mpg"));
  EXPECT_EQ(facts.video.Width, 720);
  EXPECT_EQ(facts.video.Height, 576);
  EXPECT_EQ(facts.video.CodecName.rfind("mpeg2video", 0), 0u) << facts.video.CodecName;
  EXPECT_EQ(facts.audio.CodecName.rfind("ac3", 0), 0u) << facts.audio.CodecName;
  EXPECT_EQ(facts.audio.SampleRate, 48000);
}

// Text subtitles are encoded again for a format that takes text; picture
// subtitles, which such a format cannot take, are left out by themselves.
TEST_F(TaskRunTest, SubtitlesFollowWhenTheFormatCanTakeThem) {
  const std::string media = REELSMITH_SHARED_MEDIA;
  // REELSMITH_SHARED_MEDIA is a build-time path. Without that directory the test is skipped rather
  // than failed.
  if (!std::filesystem::is_directory(media)) GTEST_SKIP() << "no sample media at " << media;
  const struct {
    const char* input;
    bool subtitles;
  } cases[] = {{"h264-ac3-srt-subs.mkv", true}, {"h264-ac3-pgs-subs.mkv", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    engine.ResetTask();
    const std::string output = dir.File(std::string(c.input) + ".mkv");
    ASSERT_NO_FATAL_FAILURE(
        Convert({}, media + "/" + c.input, {{"t", "3"}, {"s", "160x90"}, {"vcodec", "mpeg4"}}, output));
    ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
    probe::TAVProbe reader;
    ASSERT_TRUE(reader.LoadFile(output, ""));
    // The text case must show an ass subtitle stream in the output. The picture case must show
    // none while the run still succeeds.
    EXPECT_EQ(reader.InfoText().find("Subtitle: ass") != std::string::npos, c.subtitles);
  }
}

// Broken inputs end with a clear error or a partial but readable output,
// never a crash or a hang.
TEST_F(TaskRunTest, BrokenInputsEndCleanly) {
  std::vector<std::string> inputs;
  // An empty file is the first broken input.
  std::ofstream(dir.File("empty.mp4")).close();
  inputs.push_back(dir.File("empty.mp4"));
  const std::string whole = Clip("whole.mp4", {.seconds = 1.0});
  {
    std::ifstream source(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    // The truncated copy is written before the bytes are corrupted, so it holds the first half of
    // the intact file.
    std::ofstream(dir.File("truncated.mp4"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    // From one third of the file on, every 97th byte is XORed with 0x5a. The header at the front
    // stays intact, so the file opens and fails later.
    for (std::size_t i = bytes.size() / 3; i < bytes.size(); i += 97) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    std::ofstream(dir.File("corrupt.mp4"), std::ios::binary) << bytes;
  }
  inputs.push_back(dir.File("truncated.mp4"));
  inputs.push_back(dir.File("corrupt.mp4"));
  const std::string media = REELSMITH_SHARED_MEDIA;
  if (std::filesystem::is_directory(media))
    for (const auto& entry : std::filesystem::directory_iterator(media))
      if (entry.path().filename().string().rfind("broken-", 0) == 0) inputs.push_back(entry.path().string());

  // The counter advances only for inputs that opened, giving each output its own name.
  int index = 0;
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    engine.ResetTask();
    // An input that cannot be opened must still leave a message, and the loop moves on.
    if (!engine.open_input_file(input)) {
      EXPECT_FALSE(engine.LastErrMsg().empty());
      continue;
    }
    const std::string output = dir.File("out" + std::to_string(index++) + ".mp4");
    ASSERT_NO_FATAL_FAILURE(Apply({{"t", "2"}}));
    if (engine.open_output_file(output, false) < 0) {
      EXPECT_FALSE(engine.LastErrMsg().empty());
      continue;
    }
    engine.run_task();
    // A run either fails with a message or, if it left an output, leaves one the probe can read.
    // No output at all is accepted too.
    if (engine.ErrorOccurred()) {
      EXPECT_FALSE(engine.ErrorMessage().empty());
    } else if (std::filesystem::exists(output)) {
      EXPECT_TRUE(Probe(output).readable);
    }
  }
}

}  // namespace
}  // namespace reelsmith::test
