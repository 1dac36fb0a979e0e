// Opening outputs: the streams created from the inputs and the options,
// the encoder lookup and format matching, the muxer settings, join mode,
// and the failures that leave the output list unchanged.
#include <climits>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "support/MediaMaker.h"

namespace reelsmith::test {
namespace {

using component::llWarning;
using Options = std::vector<std::pair<std::string, std::string>>;

// Returns the value stored under key, or an empty string when the key is absent, so an absent key
// and an empty value compare alike.
std::string DictValue(const AVDictionary* dictionary, const char* key) {
  const AVDictionaryEntry* entry = ff::avutil.av_dict_get(dictionary, key, nullptr, 0);
  return entry ? entry->value : "";
}

class OpenOutputTest : public EngineTest {
 protected:
  // Sets each option through OptionError; a throw fails fatally with the option's name and value,
  // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void Apply(const Options& options) {
    for (const auto& [name, value] : options) ASSERT_EQ(OptionError(name, value), "") << name << " " << value;
  }
  // Opens a fresh clip of that length as the next input.
  void OpenClip(const std::string& name, double seconds) {
    const std::string path = dir.File(name);
    // The clip is written at the given length just before it is opened, so each call's input has
    // its own duration.
    ASSERT_EQ(MakeClip(path, {.seconds = seconds}), "");
    ASSERT_TRUE(engine.open_input_file(path)) << engine.LastErrMsg();
  }
};

TEST_F(OpenOutputTest, EncodedStreamsTakeTheInputFactsAndTheOptions) {
  ASSERT_NO_FATAL_FAILURE(OpenClip("in.mp4", 0.2));
  std::string matrix;
  // Builds 64 comma-separated entries 16, 17, ..., 79, so entry 63 is 63 + 16 = 79.
  for (int i = 0; i < 64; ++i) matrix += (i ? "," : "") + std::to_string(i + 16);
  // rc_override "0,10,5/11,20,-50" is two ranges: frames 0 to 10 at qscale 5, and 11 to 20 with
  // -50, which the checks below expect as qscale 0 and quality factor 0.5.
  ASSERT_NO_FATAL_FAILURE(Apply({{"vcodec", "mpeg4"},
                                 {"acodec", "aac"},
                                 {"qscale", "4"},
                                 {"intra_matrix", matrix},
                                 {"rc_override", "0,10,5/11,20,-50"},
                                 {"vlang", "eng"},
                                 {"streamid", "1:301"}}));
  const std::string out = dir.File("out.mp4");
  // open_output_file returns the number of listed outputs: 1 here.
  ASSERT_EQ(engine.open_output_file(out, false), 1) << engine.LastErrMsg();
  EXPECT_TRUE(std::filesystem::exists(out));

  const engine::TOutputFile& output = engine.OutputFile(0);
  ASSERT_EQ(output.streams.size(), 2u);
  const engine::TOutputStreamSetup& video = output.streams[0];
  const AVCodecContext* v = video.codec.get();
  ASSERT_NE(video.encoder, nullptr);
  EXPECT_STREQ(video.encoder->name, "mpeg4");
  EXPECT_FALSE(video.streamCopy);
  EXPECT_EQ(v->codec_id, AV_CODEC_ID_MPEG4);
  // Size, time base and pixel format come from the input, as no size, rate or pix_fmt was set.
  EXPECT_EQ(v->width, 320);
  EXPECT_EQ(v->height, 240);
  EXPECT_EQ(v->time_base.num, 1);
  EXPECT_EQ(v->time_base.den, 25);
  EXPECT_EQ(v->pix_fmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(v->sample_aspect_ratio.num, 1);
  EXPECT_EQ(v->sample_aspect_ratio.den, 1);
  EXPECT_TRUE(v->flags & AV_CODEC_FLAG_QSCALE);
  EXPECT_TRUE(v->flags & AV_CODEC_FLAG_GLOBAL_HEADER);  // the format asks for it
  // qscale 4 becomes a fixed quality of 4 lambda units, with AV_CODEC_FLAG_QSCALE set above.
  EXPECT_EQ(v->global_quality, 4 * FF_QP2LAMBDA);
  ASSERT_NE(v->intra_matrix, nullptr);
  EXPECT_EQ(v->intra_matrix[63], 79);
  ASSERT_EQ(v->rc_override_count, 2);
  EXPECT_EQ(v->rc_override[0].qscale, 5);
  EXPECT_EQ(v->rc_override[1].start_frame, 11);
  EXPECT_EQ(v->rc_override[1].qscale, 0);
  EXPECT_FLOAT_EQ(v->rc_override[1].quality_factor, 0.5f);
  EXPECT_EQ(DictValue(video.stream->metadata, "language"), "eng");

  const engine::TOutputStreamSetup& audio = output.streams[1];
  const AVCodecContext* a = audio.codec.get();
  ASSERT_NE(audio.encoder, nullptr);
  EXPECT_STREQ(audio.encoder->name, "aac");
  EXPECT_EQ(a->sample_rate, 44100);
  // The audio time base follows the sample rate: 1/44100.
  EXPECT_EQ(a->time_base.den, 44100);
  EXPECT_EQ(a->ch_layout.nb_channels, 2);
  EXPECT_EQ(a->ch_layout.order, AV_CHANNEL_ORDER_NATIVE);
  EXPECT_EQ(a->sample_fmt, AV_SAMPLE_FMT_FLTP);
  // streamid "1:301" set the id of output stream 1, the audio stream.
  EXPECT_EQ(audio.stream->id, 301);

  // Consumed by the streams or the output; the tag-free state stays.
  const engine::TOptionState& o = engine.Options();
  EXPECT_EQ(o.videoCodecName, "");
  EXPECT_EQ(o.audioCodecName, "");
  EXPECT_EQ(o.videoLanguage, "");
  // The pixel format is reset to -1 once the streams are made.
  EXPECT_EQ(o.framePixelFormat, -1);
  // The streamid entry for index 1 is cleared after use.
  EXPECT_EQ(o.streamIds[1], 0);

  // "newvideo" adds to the last output.
  engine.SetOption("vcodec", "mjpeg");
  ASSERT_EQ(OptionError("newvideo", "1"), "");
  ASSERT_EQ(engine.OutputFile(0).streams.size(), 3u);
  // The new stream, index 2, uses the vcodec set just before.
  EXPECT_EQ(engine.OutputFile(0).streams[2].codec->codec_id, AV_CODEC_ID_MJPEG);
}

TEST_F(OpenOutputTest, StreamCopyGetsNoEncoder) {
  ASSERT_NO_FATAL_FAILURE(OpenClip("in.mp4", 0.2));
  ASSERT_NO_FATAL_FAILURE(Apply({{"vcodec", "copy"}, {"acodec", "copy"}}));
  ASSERT_EQ(engine.open_output_file(dir.File("out.mkv"), false), 1) << engine.LastErrMsg();
  const engine::TOutputFile& output = engine.OutputFile(0);
  ASSERT_EQ(output.streams.size(), 2u);
  for (const engine::TOutputStreamSetup& stream : output.streams) {
    EXPECT_TRUE(stream.streamCopy);
    EXPECT_EQ(stream.encoder, nullptr);
    // Stream copy leaves codec_id unset and no encoder, yet the media type and the audio sample
    // rate are still filled from the input.
    EXPECT_EQ(stream.codec->codec_id, AV_CODEC_ID_NONE);
  }
  EXPECT_EQ(output.streams[0].codec->codec_type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(output.streams[1].codec->sample_rate, 44100);
  // The copy flags are consumed with the output, as the codec names are.
  EXPECT_FALSE(engine.Options().videoStreamCopy);
  EXPECT_FALSE(engine.Options().audioStreamCopy);
}

TEST_F(OpenOutputTest, SampleRateFallsToTheNearestTheEncoderLists) {
  // The experimental MLP encoder lists 44100, 48000, 88200, ... Hz.
  const struct {
    const char* requested;
    int used;
  } cases[] = {{"32000", 44100}, {"46050", 44100} /* a tie: the earlier one */, {"48000", 48000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    engine.ResetTask();
    ASSERT_NO_FATAL_FAILURE(Apply({{"acodec", "mlp"}, {"strict", "experimental"}, {"ar", c.requested}}));
    ASSERT_EQ(engine.open_output_file(dir.File("out.mka"), false), 1) << engine.LastErrMsg();
    const AVCodecContext* codec = engine.OutputFile(0).streams.at(0).codec.get();
    EXPECT_EQ(codec->sample_rate, c.used);
    // The time base follows the rate used, not the rate requested.
    EXPECT_EQ(codec->time_base.den, c.used);
    const std::string warning = "Requested sampling rate unsupported using closest supported (" +
                                std::to_string(c.used) + ")";
    // The warning is expected only when the rate used differs from the one requested: for 32000
    // and 46050, not for 48000.
    EXPECT_EQ(Logged(llWarning, warning), std::to_string(c.used) != c.requested);
  }
}

TEST_F(OpenOutputTest, FailuresReturnMinusOneAndListNothing) {
  // The shared tail of the experimental-encoder message, including its CR LF line breaks.
  const std::string experimental =
      "' is experimental and might produce bad results.\r\nAdd '-strict experimental' if you want to use it.";
  const std::string unknownName = dir.File("out.no_such_extension");
  const std::string noFolder = dir.File("no_such_folder/out.avi");
  // Stream-level failures carry a "new_video_stream fail:" or "new_audio_stream fail:" prefix
  // before the reason.
  const struct {
    Options options;
    std::string path;
    std::string message;
  } cases[] = {
      {{}, unknownName, "Unable to find a suitable output format for '" + unknownName + "'"},
      {{{"f", "no_such_muxer"}},
       dir.File("out.avi"),
       "Requested output format 'no_such_muxer' is not a suitable output format"},
      {{}, noFolder, noFolder + ": No such file or directory"},
      {{{"vcodec", "x"}}, dir.File("out.avi"), "new_video_stream fail: Unknown encoder 'x'"},
      {{{"vcodec", "aac"}}, dir.File("out.avi"), "new_video_stream fail: Invalid encoder type 'aac'"},
      {{{"rc_override", "0,10"}}, dir.File("out.avi"), "new_video_stream fail: error parsing rc_override"},
      {{{"acodec", "opus"}}, dir.File("out.avi"),
       "new_audio_stream fail: encoder 'opus" + experimental + "\r\nOr use the non experimental encoder 'libopus'."},
      {{{"acodec", "dca"}}, dir.File("out.avi"), "new_audio_stream fail: encoder 'dca" + experimental},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    engine.ResetTask();
    ASSERT_NO_FATAL_FAILURE(Apply(c.options));
    // Each failure returns -1, leaves the exact text in LastErrMsg, lists no output and leaves no
    // file at the path, even when the failure comes while adding a stream.
    EXPECT_EQ(engine.open_output_file(c.path, false), -1);
    EXPECT_EQ(engine.LastErrMsg(), c.message);
    EXPECT_EQ(engine.OutputCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(c.path));
  }
}

TEST_F(OpenOutputTest, MuxerSettingsReachTheMuxer) {
  ASSERT_NO_FATAL_FAILURE(Apply({{"muxpreload", "0.3"},
                                 {"metadata", "title=Reel"},
                                 {"timestamp", "2010-01-02T03:04:05Z"},
                                 {"streamid", "0:33"}}));
  ASSERT_EQ(engine.open_output_file(dir.File("out.mpg"), false), 1) << engine.LastErrMsg();
  AVFormatContext* mpeg = engine.OutputFile(0).context.get();
  std::int64_t preload = 0;
  ASSERT_GE(ff::avutil.av_opt_get_int(mpeg->priv_data, "preload", 0, &preload), 0);
  // muxpreload 0.3 s reaches the mpeg muxer's private preload option as 300000 µs.
  EXPECT_EQ(preload, 300000);
  // max_delay is checked at 700000 µs with no muxdelay given.
  EXPECT_EQ(mpeg->max_delay, 700000);
  // streamid "0:33" gives stream 0 the id 33.
  EXPECT_EQ(mpeg->streams[0]->id, 33);
  EXPECT_EQ(DictValue(mpeg->metadata, "title"), "Reel");
  // The timestamp option is stored as the creation_time tag, written back with microseconds.
  EXPECT_EQ(DictValue(mpeg->metadata, "creation_time"), "2010-01-02T03:04:05.000000Z");
  // The metadata list is consumed by the output.
  EXPECT_TRUE(engine.Options().metadata.empty());

  ASSERT_NO_FATAL_FAILURE(Apply({{"loop_output", "3"}}));
  // The second output returns 2, the output count; loop_output reaches the gif muxer's loop
  // option.
  ASSERT_EQ(engine.open_output_file(dir.File("out.gif"), false), 2) << engine.LastErrMsg();
  std::int64_t loop = 0;
  ASSERT_GE(ff::avutil.av_opt_get_int(engine.OutputFile(1).context->priv_data, "loop", 0, &loop), 0);
  EXPECT_EQ(loop, 3);
  // The streamid used for the first output is not applied again: stream 0 here keeps id 0.
  EXPECT_EQ(engine.OutputFile(1).streams.at(0).stream->id, 0);

  // The delay and the preload reach the muxer in microseconds, in fields
  // of int range: longer times are clamped, not wrapped.
  const struct {
    const char* seconds;
    int microseconds;
  } delays[] = {{"0.3", 300000}, {"2000", 2000000000}, {"5000", INT_MAX}, {"inf", INT_MAX}, {"-5000", INT_MIN}};
  for (const auto& delay : delays) {
    SCOPED_TRACE(delay.seconds);
    engine.ResetTask();
    ASSERT_NO_FATAL_FAILURE(Apply({{"muxdelay", delay.seconds}, {"muxpreload", delay.seconds}}));
    ASSERT_EQ(engine.open_output_file(dir.File("delayed.mpg"), false), 1) << engine.LastErrMsg();
    EXPECT_EQ(engine.OutputFile(0).context->max_delay, delay.microseconds);
    if (delay.microseconds < 0) continue;  // below the preload's range: it keeps its default
    std::int64_t preload = 0;
    ASSERT_GE(ff::avutil.av_opt_get_int(engine.OutputFile(0).context->priv_data, "preload", 0, &preload), 0);
    EXPECT_EQ(preload, delay.microseconds);
  }
}

TEST_F(OpenOutputTest, JoinListsTheOneOutputOncePerInput) {
  ASSERT_NO_FATAL_FAILURE(OpenClip("a.mp4", 0.2));
  ASSERT_NO_FATAL_FAILURE(OpenClip("b.mp4", 0.4));
  ASSERT_NO_FATAL_FAILURE(OpenClip("c.mp4", 0.6));
  std::int64_t sum = 0;
  // The expected duration of a join is the sum of the three inputs' durations.
  for (int i = 0; i < 3; ++i) sum += engine.InputFile(i).context->duration;

  // In join mode one output is listed once per input, so three inputs give a count of 3.
  ASSERT_EQ(engine.open_output_file(dir.File("joined.mp4"), true), 3) << engine.LastErrMsg();
  EXPECT_TRUE(engine.Joining());
  // The entries are the same object, compared by address.
  EXPECT_EQ(&engine.OutputFile(1), &engine.OutputFile(0));
  EXPECT_EQ(&engine.OutputFile(2), &engine.OutputFile(0));
  EXPECT_EQ(engine.ExpectedTotalDuration(), sum);

  EXPECT_EQ(engine.open_output_file(dir.File("second.mp4"), true), -1);
  EXPECT_EQ(engine.LastErrMsg(), "Cannot join more than one output file.");
  EXPECT_EQ(engine.OutputCount(), 3);

  // With a single input there is nothing to join.
  engine.ResetTask();
  ASSERT_NO_FATAL_FAILURE(OpenClip("a.mp4", 0.2));
  // A single input with join requested opens a normal output, and join mode stays off.
  EXPECT_EQ(engine.open_output_file(dir.File("single.mp4"), true), 1);
  EXPECT_FALSE(engine.Joining());
}

TEST_F(OpenOutputTest, NamesWithCyrillicLettersAndColonsOpen) {
  // Relative names, so that "clip:" would read as a protocol if the name
  // were handed over as it is.
  struct WorkingDirectory {
    // Restores the working directory when the test ends, even after a failed assertion returns
    // early.
    std::filesystem::path previous = std::filesystem::current_path();
    ~WorkingDirectory() { std::filesystem::current_path(previous); }
  } restore;
  std::filesystem::current_path(dir.path());
  ASSERT_EQ(MakeClip("plain.mp4", {.seconds = 0.2}), "");
  // Both names put a word and a colon first, the form a protocol prefix takes.
  const std::string input = "clip:Клип 01.mp4", output = "out:Фильм 01.mkv";
  // MakeClip writes under a plain name; the rename gives the input its colon name.
  std::filesystem::rename("plain.mp4", input);

  ASSERT_TRUE(engine.open_input_file(input)) << engine.LastErrMsg();
  ASSERT_EQ(engine.open_output_file(output, false), 1) << engine.LastErrMsg();
  EXPECT_TRUE(std::filesystem::exists(output));
  // The output keeps its name exactly as given.
  EXPECT_EQ(engine.OutputFile(0).fileName, output);

  EXPECT_FALSE(engine.open_input_file("clip:Нет.mp4"));
  // A missing file of this form is reported as a missing file, with the name as given, not as an
  // unknown protocol.
  EXPECT_EQ(engine.LastErrMsg(), "clip:Нет.mp4: No such file or directory");
}

}  // namespace
}  // namespace reelsmith::test
