// Opening inputs: the facts an input leaves in the option state for the
// outputs, the options handed to the demuxer, program selection, seeking,
// the expected duration, and the failures that leave the task usable.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "support/MediaMaker.h"
#include "support/SpecialFiles.h"
#include "support/Watchdog.h"

namespace reelsmith::test {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

class OpenInputTest : public EngineTest {
 protected:
  // Each option goes through OptionError, so a throw fails with the option's name and value;
  // callers wrap this in ASSERT_NO_FATAL_FAILURE so that failure stops the test.
  void Apply(const Options& options) {
    for (const auto& [name, value] : options) ASSERT_EQ(OptionError(name, value), "") << name << " " << value;
  }
  // A file of `size` zero bytes, for the raw demuxers.
  std::string RawFile(const std::string& name, std::size_t size) {
    const std::string path = dir.File(name);
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the path is returned; for the raw demuxers its size alone sets the frame or
    // sample count.
    std::ofstream(path, std::ios::binary) << std::string(size, '\0');
    return path;
  }
};

TEST_F(OpenInputTest, InputFactsBecomeTheOutputDefaults) {
  // Expected aspect is width/height times the sample aspect: 640/480 = 1.3333, and 720/576 * 64/45
  // = 1.25 * 1.4222 = 1.7778; lowres 1 halves 640x480 to 320x240 while the aspect stays.
  const struct {
    const char* name;
    ClipShape clip;
    Options options;
    int width, height;
    float aspect;
    int sampleRate, channels;
    std::uint64_t layout;
  } cases[] = {
      {"square pixels", {.seconds = 0.2, .width = 640, .height = 480}, {}, 640, 480, 1.3333f, 44100, 2,
       AV_CH_LAYOUT_STEREO},
      {"wide pixels", {.seconds = 0.2, .width = 720, .height = 576, .sampleAspectNum = 64, .sampleAspectDen = 45,
                       .sampleRate = 48000, .channels = 1},
       {}, 720, 576, 1.7778f, 48000, 1, AV_CH_LAYOUT_MONO},
      {"low resolution", {.seconds = 0.2, .width = 640, .height = 480}, {{"lowres", "1"}}, 320, 240, 1.3333f, 44100,
       2, AV_CH_LAYOUT_STEREO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset between cases so the previous case's input and option state do not carry over.
    engine.ResetTask();
    const std::string path = dir.File(std::string(c.name) + ".mp4");
    ASSERT_EQ(MakeClip(path, c.clip), "");
    Apply(c.options);
    engine.SetOption("vcodec", "mpeg4");  // a forced decoder, forgotten after the input
    ASSERT_TRUE(engine.open_input_file(path)) << engine.LastErrMsg();

    const engine::TOptionState& o = engine.Options();
    EXPECT_EQ(o.frameWidth, c.width);
    EXPECT_EQ(o.frameHeight, c.height);
    EXPECT_NEAR(o.frameAspectRatio, c.aspect, 1e-4);
    EXPECT_EQ(o.framePixelFormat, AV_PIX_FMT_YUV420P);
    // The rate and the formats are checked as constants, the same for all three clips.
    EXPECT_EQ(o.frameRateNum, 25);
    EXPECT_EQ(o.frameRateDen, 1);
    EXPECT_EQ(o.audioSampleRate, c.sampleRate);
    EXPECT_EQ(o.audioChannels, c.channels);
    EXPECT_EQ(o.channelLayout, c.layout);
    EXPECT_EQ(o.audioSampleFormat, AV_SAMPLE_FMT_FLTP);
    // The forced vcodec is cleared once the input is open, so it cannot reach the outputs.
    EXPECT_EQ(o.videoCodecName, "");

    ASSERT_EQ(engine.InputCount(), 1);
    // One codec slot per input stream: the forced decoder for the video stream, none for the audio
    // stream, which had no acodec.
    ASSERT_EQ(engine.InputCodecs().size(), 2u);
    ASSERT_NE(engine.InputCodecs()[0], nullptr);
    EXPECT_STREQ(engine.InputCodecs()[0]->name, "mpeg4");
    EXPECT_EQ(engine.InputCodecs()[1], nullptr);
  }
}

TEST_F(OpenInputTest, RawAndImageDemuxersTakeThePictureSoundAndLoopOptions) {
  // Five 64x48 grey pictures at 10 fps; one second of 8 kHz mono.
  ASSERT_NO_FATAL_FAILURE(Apply({{"f", "rawvideo"}, {"s", "64x48"}, {"pix_fmt", "gray"}, {"r", "10"}}));
  // 64 * 48 * 5 bytes is five 8-bit grey frames of 64x48.
  ASSERT_TRUE(engine.open_input_file(RawFile("picture.raw", 64 * 48 * 5))) << engine.LastErrMsg();
  const AVStream* video = engine.InputFile(0).context->streams[0];
  EXPECT_EQ(video->codecpar->width, 64);
  EXPECT_EQ(video->codecpar->height, 48);
  EXPECT_EQ(video->codecpar->format, AV_PIX_FMT_GRAY8);
  EXPECT_EQ(video->r_frame_rate.num, 10);
  EXPECT_EQ(video->r_frame_rate.den, 1);
  // The forced format is consumed by the open, so the next Apply starts from an empty formatName.
  EXPECT_EQ(engine.Options().formatName, "");

  ASSERT_NO_FATAL_FAILURE(Apply({{"f", "s16le"}, {"ar", "8000"}, {"ac", "1"}}));
  // 8000 * 2 bytes is one second of 16-bit mono at 8 kHz; this input is index 1.
  ASSERT_TRUE(engine.open_input_file(RawFile("sound.raw", 8000 * 2))) << engine.LastErrMsg();
  const AVStream* audio = engine.InputFile(1).context->streams[0];
  EXPECT_EQ(audio->codecpar->sample_rate, 8000);
  EXPECT_EQ(audio->codecpar->ch_layout.nb_channels, 1);
  // Still two slots in all, one per stream across both inputs: each raw input has a single stream.
  EXPECT_EQ(engine.InputCodecs().size(), 2u);

  // Looping an input is the image demuxer's business.
  const std::string picture = dir.File("picture.png");
  ASSERT_EQ(MakeClip(picture, {.container = "image2", .seconds = 0.04, .videoCodec = "png", .audioCodec = ""}), "");
  ASSERT_NO_FATAL_FAILURE(Apply({{"loop_input", "1"}}));
  ASSERT_TRUE(engine.open_input_file(picture)) << engine.LastErrMsg();
  std::int64_t loop = 0;
  // loop_input is read back from the image demuxer's private options, where it appears as its loop
  // option.
  ASSERT_GE(ff::avutil.av_opt_get_int(engine.InputFile(2).context->priv_data, "loop", 0, &loop), 0);
  EXPECT_EQ(loop, 1);
}

TEST_F(OpenInputTest, StartTimeSeeksThisInputOnlyAndOffsetsItsTimestamps) {
  const std::string path = dir.File("clip.mp4");
  ASSERT_EQ(MakeClip(path, {.seconds = 1.0}), "");
  const struct {
    Options options;
    std::int64_t offset;  // plus minus the file's start time, unless copying timestamps
    bool copyTs;
  } cases[] = {
      {{}, 0, false},
      {{{"ss", "0.5"}}, -500000, false},
      {{{"ss", "0.5"}, {"itsoffset", "2"}}, 1500000, false},
      {{{"ss", "0.5"}, {"itsoffset", "2"}, {"copyts", "1"}}, 2000000, true},
  };
  // tsOffset is itsoffset minus ss minus the input's start time: ss 0.5 gives -500000 µs, adding
  // itsoffset 2 gives 2000000 - 500000 = 1500000; with copyts neither ss nor the start time is
  // subtracted, leaving 2000000.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    engine.ResetTask();
    ASSERT_NO_FATAL_FAILURE(Apply(c.options));
    ASSERT_TRUE(engine.open_input_file(path)) << engine.LastErrMsg();
    const std::int64_t start = engine.InputFile(0).context->start_time;
    // An unknown start time (AV_NOPTS_VALUE) counts as zero.
    EXPECT_EQ(engine.InputFile(0).tsOffset, c.copyTs ? c.offset : c.offset - (start == AV_NOPTS_VALUE ? 0 : start));
    // ss applies to this input only: it is back to 0 after the open.
    EXPECT_EQ(engine.Options().startTime, 0);
  }
}

TEST_F(OpenInputTest, ExpectedDurationIsTheLongestInputOrTheTimeLimit) {
  const std::string shortClip = dir.File("short.mp4"), longClip = dir.File("long.mp4");
  ASSERT_EQ(MakeClip(shortClip, {.seconds = 0.4}), "");
  ASSERT_EQ(MakeClip(longClip, {.seconds = 1.0}), "");
  engine.SetOption("t", "0.2");
  // With no input yet, the limit alone: 0.2 s is 200000 µs.
  EXPECT_EQ(engine.ExpectedTotalDuration(), 200000);
  ASSERT_TRUE(engine.open_input_file(longClip)) << engine.LastErrMsg();
  ASSERT_TRUE(engine.open_input_file(shortClip)) << engine.LastErrMsg();
  const std::int64_t longest = engine.InputFile(0).context->duration;
  EXPECT_GT(longest, engine.InputFile(1).context->duration);
  // With inputs of about 1.0 s and 0.4 s and a 0.2 s limit, the longest input's duration is
  // returned, not the limit.
  EXPECT_EQ(engine.ExpectedTotalDuration(), longest);

  engine.ResetTask();
  engine.SetOption("t", "30");
  ASSERT_TRUE(engine.open_input_file(longClip)) << engine.LastErrMsg();
  // A 30 s limit beyond the 1.0 s input gives 30000000 µs, so in both cases shown the larger value
  // is the result.
  EXPECT_EQ(engine.ExpectedTotalDuration(), 30000000);
}

TEST_F(OpenInputTest, ProgramSelectionKeepsOnlyTheProgramsStreams) {
  const std::string path = dir.File("clip.ts");
  ASSERT_EQ(MakeClip(path, {.container = "mpegts", .seconds = 0.4}), "");
  engine.SetProgramId(1);  // the muxer's first service
  ASSERT_TRUE(engine.open_input_file(path)) << engine.LastErrMsg();
  const AVFormatContext* context = engine.InputFile(0).context.get();
  ASSERT_EQ(context->nb_streams, 2u);
  // With program 1 selected, both streams of the clip are kept, none set to AVDISCARD_ALL.
  for (unsigned i = 0; i < context->nb_streams; ++i) EXPECT_NE(context->streams[i]->discard, AVDISCARD_ALL);
  // The program id is consumed by the open, like the other per-input options.
  EXPECT_EQ(engine.Options().optProgramId, 0);
}

TEST_F(OpenInputTest, FailuresReturnFalseAndLeaveTheTaskUsable) {
  const std::string clip = dir.File("clip.mp4"), ts = dir.File("clip.ts"), text = dir.File("notes.mp4");
  ASSERT_EQ(MakeClip(clip, {.seconds = 0.2}), "");
  ASSERT_EQ(MakeClip(ts, {.container = "mpegts", .seconds = 0.2}), "");
  std::ofstream(text) << "not a media file\n";
  const std::string missing = dir.File("missing.mp4");
  const struct {
    Options options;
    std::string path;
    std::string message;
  } cases[] = {
      {{}, missing, missing + ": No such file or directory"},
      {{}, text, text + ": Invalid data found when processing input"},
      {{{"programid", "99"}}, ts, "Specified program id not found"},
      {{{"vcodec", "no_such_codec"}}, clip, "Unknown decoder 'no_such_codec'"},
      {{{"acodec", "h264"}}, clip, "Invalid decoder type 'h264'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    engine.ResetTask();
    ASSERT_NO_FATAL_FAILURE(Apply(c.options));
    // Each failure returns false with the exact text in LastErrMsg, lists no input and no codec
    // slot, and clears any forced codec name.
    EXPECT_FALSE(engine.open_input_file(c.path));
    EXPECT_EQ(engine.LastErrMsg(), c.message);
    EXPECT_EQ(engine.InputCount(), 0);
    EXPECT_TRUE(engine.InputCodecs().empty());
    EXPECT_EQ(engine.Options().videoCodecName, "");
    EXPECT_EQ(engine.Options().audioCodecName, "");
    engine.SetProgramId(0);  // a program id that was not found stays for the next input
    // A plain clip then opens on the same task, showing the failure left it usable.
    EXPECT_TRUE(engine.open_input_file(clip)) << engine.LastErrMsg();
  }
}

// A FIFO, a socket or a device would leave the open or the first read
// waiting for data that never comes; such an input is refused at once, and
// the task stays usable.
TEST_F(OpenInputTest, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  const SpecialFiles special(dir);
  ASSERT_EQ(special.error(), "");
  const std::string clip = dir.File("clip.mp4");
  ASSERT_EQ(MakeClip(clip, {.seconds = 0.2}), "");
  // Held across the whole loop with a 20 s limit, since a hang in an open is the failure being
  // tested.
  const Watchdog watchdog(std::chrono::seconds(20));
  for (const std::string& name : special.Names()) {
    SCOPED_TRACE(name);
    engine.ResetTask();
    EXPECT_FALSE(engine.open_input_file(name));
    // The refusal names the path as given, followed by ": Not a regular file".
    EXPECT_EQ(engine.LastErrMsg(), name + ": Not a regular file");
    EXPECT_EQ(engine.InputCount(), 0);
    EXPECT_TRUE(engine.open_input_file(clip)) << engine.LastErrMsg();
  }
}

TEST_F(OpenInputTest, UnknownForcedFormatThrows) {
  engine.SetOption("f", "no_such_format");
  // An unknown forced format is reported by throwing FFmpegException, not by a false return; the
  // catch checks its exact text.
  try {
    engine.open_input_file(dir.File("any.mp4"));
    FAIL() << "no exception";
  } catch (const engine::FFmpegException& error) {
    EXPECT_STREQ(error.what(), "Unknown input format: \"no_such_format\"");
  }
  // The throw leaves no input listed.
  EXPECT_EQ(engine.InputCount(), 0);
}

}  // namespace
}  // namespace reelsmith::test
