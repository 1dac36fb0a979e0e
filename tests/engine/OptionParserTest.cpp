// The engine's option parser and generic option store, driven as a command
// line drives them: (name, value) pairs in order.
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "component/FFmpegPtr.h"
#include "engine/EngineTestSupport.h"

namespace reelsmith::test {
namespace {

using component::llInfo;
using component::llWarning;
using engine::TOptionState;
using engine::TPrivateOptionKind;
using Options = std::vector<std::pair<std::string, std::string>>;

class OptionParserTest : public EngineTest {
 protected:
  // Applies every pair but the last, then returns the last one's failure text.
  std::string ErrorAfter(const Options& options) {
    // Earlier pairs go through SetOption unchecked, so they only set up state the last option
    // depends on, such as a picture size for a crop band. Every case passes at least one pair,
    // since back() on an empty list would be undefined.
    for (std::size_t i = 0; i + 1 < options.size(); ++i) engine.SetOption(options[i].first, options[i].second);
    // Only the final pair's text is returned. An empty string means the option was accepted, which
    // is what the other tests assert.
    return OptionError(options.back().first, options.back().second);
  }
};

// Each refused value must produce its exact failure text, not just some error, so a changed
// wording fails here.
TEST_F(OptionParserTest, RefusedValuesGiveTheirExactMessages) {
  // This is the shared tail of both crop messages. The cases prefix it with "Vertical" or
  // "Horizontal", depending on which band overran the picture.
  const std::string crop = " crop dimensions are outside the range of the original image.\n"
                           "Remember to crop first and scale second.";
  // Each case lists the options to apply in order and the exact text expected for the last one.
  const struct {
    Options options;
    std::string message;
  } cases[] = {
      {{{"threads", "-1"}}, "'-1' is not a valid integer value"},
      {{{"threads", "abc"}}, "'abc' is not a valid integer value"},
      {{{"threads", "2.5"}}, "'2.5' is not a valid integer value"},
      {{{"padleft", "8"}}, "Please use vfilters=pad"},
      {{{"padcolor", "000000"}}, "Please use vfilters=pad"},
      {{{"r", "fast"}}, "Incorrect frame rate"},
      {{{"s", "640"}}, "Incorrect frame size"},
      {{{"pix_fmt", "yuv999"}}, "Unknown pixel format requested: yuv999"},
      {{{"aspect", "16:0"}}, "Incorrect aspect ratio specification."},
      {{{"aspect", "0"}}, "Incorrect aspect ratio specification."},
      {{{"aspect", "wide"}}, "Incorrect aspect ratio specification."},
      {{{"qscale", "0"}}, "qscale must be > 0.0 and <= 255"},
      {{{"qscale", "255.5"}}, "qscale must be > 0.0 and <= 255"},
      {{{"pass", "3"}}, "pass number can be only 1 or 2"},
      {{{"metadata", "title"}}, "Missing ="},
      {{{"itsscale", "25:2"}}, "stream index over MAX_STREAMS(20)"},
      {{{"t", "soon"}}, "Invalid duration specification for t: soon"},
      {{{"ss", "1:xx"}}, "Invalid duration specification for ss: 1:xx"},
      {{{"timestamp", "yesterday"}}, "Invalid date specification for timestamp: yesterday"},
      {{{"streamid", "3:"}}, "Invalid value \"3:\" for option \"streamid\", required syntax is \"index:value\""},
      {{{"streamid", ":7"}}, "Invalid value \":7\" for option \"streamid\", required syntax is \"index:value\""},
      {{{"vtag", "XVI"}}, "video tag parameter must be 4 chars"},
      {{{"atag", "mp4a "}}, "audio tag parameter must be 4 chars"},
      {{{"stag", "t"}}, "subtitle tag parameter must be 4 chars"},
      {{{"croptop", "10"}}, "Vertical" + crop},  // no picture size yet
      {{{"s", "640x480"}, {"cropbottom", "480"}}, "Vertical" + crop},
      {{{"s", "640x480"}, {"cropleft", "640"}}, "Horizontal" + crop},
      {{{"newaudio", "1"}}, "At least one output file must be specified"},
      {{{"vbsf", "no_such_filter=x"}}, "Unknown bitstream filter no_such_filter=x"},
      {{{"intra_matrix", "16,17,18"}}, "Syntax error in matrix \"16,17,18\" at coeff 2"},
      {{{"vhook", "/nonexistent/hook.so -x"}}, "Failed to add video hook function: /nonexistent/hook.so -x"},
      {{{"target", "pal-tape"}}, "Unknown target type"},
      {{{"v", "loud"}}, "'loud' is not a valid integer value"},
      {{{"adrift_threshold", "0.1s"}}, "'0.1s' is not a valid floating point value"},
  };
  // The cases share one engine, so state from one case must not leak into the next.
  for (const auto& c : cases) {
    // Without this reset, a picture size set by a crop case would change the outcome of the
    // following cases, including the croptop case that relies on having no size.
    engine.ResetTask();
    // The streamed name and value identify which case failed, because the message alone is not
    // unique, as the repeated aspect and crop texts show.
    EXPECT_EQ(ErrorAfter(c.options), c.message) << c.options.back().first << " " << c.options.back().second;
  }
}

// Each case applies accepted options in order and then inspects the resulting TOptionState,
// covering flags, numbers, times, lists and codec settings.
TEST_F(OptionParserTest, OptionsSetTheirItems) {
  // This default-constructed state is captured by the last case to compare against, since ignored
  // options must leave verbose as it was.
  TOptionState defaults;
  // The check receives the engine's state after every option of the case has been applied.
  const struct {
    Options options;
    std::function<void(const TOptionState&)> check;
  } cases[] = {
      // Flags: everything but exactly "0" turns them on.
      {{{"shortest", "false"}}, [](const TOptionState& o) { EXPECT_TRUE(o.optShortest); }},
      {{{"shortest", ""}}, [](const TOptionState& o) { EXPECT_TRUE(o.optShortest); }},
      {{{"shortest", "1"}, {"shortest", "0"}}, [](const TOptionState& o) { EXPECT_FALSE(o.optShortest); }},
      {{{"vn", "no"}, {"an", "0"}}, [](const TOptionState& o) { EXPECT_TRUE(o.videoDisable); EXPECT_FALSE(o.audioDisable); }},
      {{{"copyts", "0"}, {"xerror", "0"}}, [](const TOptionState& o) { EXPECT_TRUE(o.copyTs); EXPECT_TRUE(o.exitOnError); }},
      // Codec threads: 0 leaves the count to the libraries.
      {{{"threads", "0"}}, [](const TOptionState& o) { EXPECT_EQ(o.threadCount, 0); }},
      {{{"threads", "0"}, {"threads", " 3 "}}, [](const TOptionState& o) { EXPECT_EQ(o.threadCount, 3); }},
      // Aspect forms.
      {{{"aspect", "4:3"}}, [](const TOptionState& o) { EXPECT_NEAR(o.frameAspectRatio, 1.3333f, 1e-4); }},
      {{{"aspect", "1.85"}}, [](const TOptionState& o) { EXPECT_FLOAT_EQ(o.frameAspectRatio, 1.85f); }},
      // Crop bands: tested against the picture, shrink it, and ignore 0 or less.
      {{{"s", "640x480"}, {"croptop", "40"}, {"cropright", "16"}, {"cropleft", "0"}, {"cropbottom", "-4"}},
       [](const TOptionState& o) {
         // Bands of 0 or less are stored as 0 rather than as their negative value.
         EXPECT_EQ(o.cropTop, 40);
         EXPECT_EQ(o.cropRight, 16);
         EXPECT_EQ(o.cropLeft, 0);
         EXPECT_EQ(o.cropBottom, 0);
         // Height 480 - 40 = 440 and width 640 - 16 = 624. The ignored left and bottom bands take
         // nothing off.
         EXPECT_EQ(o.frameHeight, 440);
         EXPECT_EQ(o.frameWidth, 624);
       }},
      {{{"s", "640x480"}, {"croptop", "479"}}, [](const TOptionState& o) { EXPECT_EQ(o.frameHeight, 1); }},
      // Sizes, rates, formats.
      {{{"s", "vga"}, {"r", "ntsc"}, {"pix_fmt", "yuv422p"}, {"sample_fmt", "s16"}},
       [](const TOptionState& o) {
         // "vga" expands to 640x480 and "ntsc" to a 30000/1001 rate. The pixel and sample formats
         // are stored as the libraries' enum values.
         EXPECT_EQ(o.frameWidth, 640);
         EXPECT_EQ(o.frameHeight, 480);
         EXPECT_EQ(o.frameRateNum, 30000);
         EXPECT_EQ(o.frameRateDen, 1001);
         EXPECT_EQ(o.framePixelFormat, AV_PIX_FMT_YUV422P);
         EXPECT_EQ(o.audioSampleFormat, AV_SAMPLE_FMT_S16);
       }},
      {{{"ar", "0"}, {"ac", "-1"}}, [](const TOptionState& o) { EXPECT_EQ(o.audioSampleRate, 44100); EXPECT_EQ(o.audioChannels, 2); }},
      {{{"ar", "48000"}, {"ac", "6"}}, [](const TOptionState& o) { EXPECT_EQ(o.audioSampleRate, 48000); EXPECT_EQ(o.audioChannels, 6); }},
      // Times.
      {{{"t", "10"}, {"ss", "00:00:01.5"}, {"itsoffset", "-2"}, {"timestamp", "1970-01-02 00:00:00.6Z"}},
       [](const TOptionState& o) {
         // Durations and offsets are stored in microseconds: 10 s becomes 10000000, 00:00:01.5
         // becomes 1500000 and -2 becomes -2000000.
         EXPECT_EQ(o.recordingTime, 10000000);
         EXPECT_EQ(o.startTime, 1500000);
         EXPECT_EQ(o.inputTsOffset, -2000000);
         // The date is stored in whole seconds. One day after the epoch is 86400, and 86401 shows
         // that the 0.6 s fraction is not simply dropped.
         EXPECT_EQ(o.recordingTimestamp, 86401);
       }},
      // Matrices: 64 numbers pass.
      {{{"inter_matrix", [] {
          std::string text;
          // This builds "8,9,...,71": 64 comma-separated values, with no comma before the first.
          // The first entry is therefore 8 and the last is 71.
          for (int i = 0; i < 64; ++i) text += (i ? "," : "") + std::to_string(i + 8);
          return text;
        }()}},
       [](const TOptionState& o) {
         // ASSERT guards the dereference of the optional. Setting the inter matrix must leave the
         // intra matrix unset.
         ASSERT_TRUE(o.interMatrix.has_value());
         EXPECT_EQ((*o.interMatrix)[0], 8);
         EXPECT_EQ((*o.interMatrix)[63], 71);
         EXPECT_FALSE(o.intraMatrix.has_value());
       }},
      // Maps, stream ids, timestamp scales, metadata.
      {{{"map", "0:1"}, {"map", "1.2:0.0"}, {"map_meta_data", "1:0"}},
       [](const TOptionState& o) {
         // Two map options give two entries, while map_meta_data goes to its own list. "0:1" has
         // no sync part, so it syncs on its own stream 0:1. "1.2:0.0" reads file.stream and then
         // the sync pair.
         ASSERT_EQ(o.streamMaps.size(), 2u);
         EXPECT_EQ(o.streamMaps[0].fileIndex, 0);
         EXPECT_EQ(o.streamMaps[0].streamIndex, 1);
         EXPECT_EQ(o.streamMaps[0].syncFileIndex, 0);
         EXPECT_EQ(o.streamMaps[0].syncStreamIndex, 1);
         EXPECT_EQ(o.streamMaps[1].fileIndex, 1);
         EXPECT_EQ(o.streamMaps[1].streamIndex, 2);
         EXPECT_EQ(o.streamMaps[1].syncFileIndex, 0);
         EXPECT_EQ(o.streamMaps[1].syncStreamIndex, 0);
         ASSERT_EQ(o.metaDataMaps.size(), 1u);
         // map_meta_data reads the output file first and the input file second, so "1:0" maps
         // input 0 to output 1.
         EXPECT_EQ(o.metaDataMaps[0].outFile, 1);
         EXPECT_EQ(o.metaDataMaps[0].inFile, 0);
       }},
      {{{"streamid", "2:301"}, {"itsscale", "1:2.5"}, {"itsscale", "19,0.5"}},
       [](const TOptionState& o) {
         // Stream id 2 gets 301. itsscale accepts either ':' or ',' between index and scale, and
         // both land in row 0 of tsScale at their index.
         EXPECT_EQ(o.streamIds[2], 301);
         EXPECT_DOUBLE_EQ(o.tsScale[0][1], 2.5);
         EXPECT_DOUBLE_EQ(o.tsScale[0][19], 0.5);
       }},
      {{{"metadata", "comment=a=b"}, {"metadata", "title="}},
       [](const TOptionState& o) {
         // metadata splits at the first '=' only, so "comment=a=b" keeps "a=b" as the value. An
         // empty value after '=' is kept as an entry.
         ASSERT_EQ(o.metadata.size(), 2u);
         EXPECT_EQ(o.metadata[0], (std::pair<std::string, std::string>{"comment", "a=b"}));
         EXPECT_EQ(o.metadata[1], (std::pair<std::string, std::string>{"title", ""}));
       }},
      // Codec names, copies and tags.
      {{{"vcodec", "libx264"}, {"vcodec", ""}, {"acodec", "copy"}, {"vtag", "DIVX"}, {"atag", ""}},
       [](const TOptionState& o) {
         // An empty vcodec does not clear the earlier name. "copy" sets audioStreamCopy and leaves
         // the audio name empty. An empty atag gives tag 0 instead of the 4-character error.
         EXPECT_EQ(o.videoCodecName, "libx264");
         EXPECT_TRUE(o.audioStreamCopy);
         EXPECT_EQ(o.audioCodecName, "");
         EXPECT_EQ(o.videoCodecTag, 0x58564944u);  // 'D' in the lowest byte
         EXPECT_EQ(o.audioCodecTag, 0u);
       }},
      {{{"f", "pgmyuv"}}, [](const TOptionState& o) { EXPECT_EQ(o.formatName, "image2"); EXPECT_TRUE(o.pgmyuv); }},
      {{{"vf", "hflip"}, {"vfilters", ""}}, [](const TOptionState& o) { EXPECT_EQ(o.videoFilters, "hflip"); }},
      {{{"rc_override", "0,100,2/101,200,-30"}}, [](const TOptionState& o) { EXPECT_EQ(o.rcOverride, "0,100,2/101,200,-30"); }},
      {{{"vbsf", "h264_mp4toannexb"}, {"absf", "aac_adtstoasc=x"}, {"sbsf", "=ignored"}},
       [](const TOptionState& o) {
         // Only two of the three filters are kept. The one whose name before '=' is empty is
         // dropped without an error. Text after '=' becomes the filter's arguments.
         ASSERT_EQ(o.videoBitstreamFilters.size(), 1u);
         ASSERT_EQ(o.audioBitstreamFilters.size(), 1u);
         EXPECT_EQ(o.audioBitstreamFilters[0].arguments, "x");
         EXPECT_TRUE(o.subtitleBitstreamFilters.empty());
       }},
      {{{"qscale", "3.5"}, {"pass", "2"}, {"passlogfile", "/tmp/p"}, {"muxdelay", "0.3"}, {"fs", "1000000"}},
       [](const TOptionState& o) {
         // qscale 3.5 falls inside the accepted (0, 255] range, and pass 2 is one of the two
         // allowed pass numbers.
         EXPECT_FLOAT_EQ(o.videoQScale, 3.5f);
         EXPECT_EQ(o.doPass, 2);
         EXPECT_EQ(o.passLogFileName, "/tmp/p");
         EXPECT_FLOAT_EQ(o.muxMaxDelay, 0.3f);
         EXPECT_EQ(o.limitFileSize, 1000000);
       }},
      // Ignored and unknown options change nothing.
      {{{"y", "1"}, {"i", "x"}, {"no_such_option", "3"}, {"timelimit", "60"}},
       [defaults](const TOptionState& o) { EXPECT_EQ(o.verbose, defaults.verbose); }},
  };
  // Each case starts from a reset engine, so its checks see only its own options.
  for (const auto& c : cases) {
    engine.ResetTask();
    // ASSERT stops a case at the first refused option, because checking the state after a refusal
    // would mislead.
    for (const auto& [name, value] : c.options) ASSERT_EQ(OptionError(name, value), "") << name << " " << value;
    // The check lambdas carry no name, so the first option names the case in failure output.
    SCOPED_TRACE(c.options.front().first);
    c.check(engine.Options());
  }
}

// Options that only log an info or warning line must still be accepted, leaving the task able to
// run.
TEST_F(OptionParserTest, LoggedConditionsDoNotStopTheTask) {
  // Every pair here must return an empty failure text even though each one logs something.
  for (const auto& [name, value] : Options{{"y", "1"}, {"benchmark", ""}, {"timelimit", "9"}, {"f", "pgmyuv"},
                                           {"s", "320x240"}, {"croptop", "8"}, {"croptop", "0"}, {"b", "800"}})
    ASSERT_EQ(OptionError(name, value), "") << name;
  // "y" and "benchmark" are accepted but only logged as doing nothing.
  EXPECT_TRUE(Logged(llInfo, "Do nothing: option - y"));
  EXPECT_TRUE(Logged(llInfo, "Do nothing: option - benchmark"));
  EXPECT_TRUE(Logged(llWarning, "Warning: -timelimit not implemented on Windows"));
  EXPECT_TRUE(Logged(llInfo, "pgmyuv format is deprecated, use image2"));
  EXPECT_EQ(LogLines(llWarning, "is deprecated in favor of the crop avfilter").size(), 1u);  // not for 0
  // The warning names the band, here CropTop for croptop 8. The later croptop 0 adds no second
  // line.
  EXPECT_TRUE(Logged(llWarning, "CropTop is deprecated in favor of the crop avfilter"));
  // b 800 is accepted and only warned about, because the bitrate option is read in bits per
  // second.
  EXPECT_TRUE(Logged(llWarning,
                     "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s"));
}

// "b" and "ab" are stored under the same option name "b", one in the video codec options and one
// in the audio codec options.
TEST_F(OptionParserTest, BitRatesGoToTheirTypeAndWarnOnlyWhenLow) {
  // The video bitrate is written to the video codec options, which the stored values are later
  // applied from.
  engine.SetOption("b", "1150000");
  engine.SetOption("ab", "64000");
  // Starting at 0 means a failed read shows up as a mismatch instead of an uninitialised value.
  std::int64_t video = 0, audio = 0;
  ff::avutil.av_opt_get_int(engine.CodecOptions(AVMEDIA_TYPE_VIDEO), "b", 0, &video);
  ff::avutil.av_opt_get_int(engine.CodecOptions(AVMEDIA_TYPE_AUDIO), "b", 0, &audio);
  EXPECT_EQ(video, 1150000);
  EXPECT_EQ(audio, 64000);
  // Neither value is low enough to warn, unlike b 800 in the previous test.
  EXPECT_TRUE(LogLines(llWarning, "bitrate parameter is set too low").empty());
}

TEST_F(OptionParserTest, ListsAreLoggedWithTheirHeaders) {
  // "list" logs the known formats instead of choosing one.
  engine.SetOption("pix_fmt", "list");
  engine.SetOption("sample_fmt", "list");
  EXPECT_FALSE(LogLines(llInfo, "yuv420p").empty());
  EXPECT_FALSE(LogLines(llInfo, "s16").empty());
  // "name" is expected in a header line of the listing.
  EXPECT_FALSE(LogLines(llInfo, "name").empty());
  // -1 shows that listing left the pixel format unchosen.
  EXPECT_EQ(engine.Options().framePixelFormat, -1);
}

TEST_F(OptionParserTest, VstatsNamesAFileByTheClock) {
  // The given value is ignored, and the file name is built from the clock instead.
  engine.SetOption("vstats", "ignored");
  // The name must end in vstats_ followed by six digits and .log, after some directory and a
  // slash.
  EXPECT_TRUE(std::regex_match(engine.Options().vstatsFileName, std::regex(".*/vstats_[0-9]{6}\\.log")))
      << engine.Options().vstatsFileName;
}

TEST_F(OptionParserTest, GenericOptionsAreKeptUntilAContextIsConfigured) {
  // set_generic_option returns true when a codec, format or scaler option accepts the value.
  // Values are kept and reach a context only through apply_context_options.
  EXPECT_TRUE(engine.set_generic_option("g", "15"));
  EXPECT_TRUE(engine.set_generic_option("packetsize", "2324"));
  EXPECT_TRUE(engine.set_generic_option("sws_flags", "bilinear"));
  EXPECT_FALSE(engine.set_generic_option("g", "fifteen"));  // found, refused
  EXPECT_FALSE(engine.set_generic_option("no_such_option", "1"));
  // A blank value is refused for the integer option g.
  EXPECT_FALSE(engine.set_generic_option("g", " "));
  EXPECT_FALSE(engine.set_generic_option("coder", "0"));  // private to an encoder not chosen yet
  // muxrate is also private to a muxer not yet chosen, so it is refused until a format is set, as
  // the next test shows.
  EXPECT_FALSE(engine.set_generic_option("muxrate", "1411200"));

  // These contexts are allocated with no codec, so only the generic codec options can apply to
  // them.
  component::CodecContextPtr videoEncoder(ff::avcodec.avcodec_alloc_context3(nullptr));
  component::CodecContextPtr audioEncoder(ff::avcodec.avcodec_alloc_context3(nullptr));
  engine.apply_context_options(videoEncoder.get(), engine.CodecOptions(AVMEDIA_TYPE_VIDEO), 17);
  engine.apply_context_options(audioEncoder.get(), engine.CodecOptions(AVMEDIA_TYPE_AUDIO), 9);
  // The stored g of 15 ends up as the video encoder's gop_size.
  EXPECT_EQ(videoEncoder->gop_size, 15);
  EXPECT_NE(audioEncoder->gop_size, 15);  // a video option does not reach an audio encoder

  // The muxer context is a raw pointer, so it is freed by hand after the check.
  AVFormatContext* muxer = ff::avformat.avformat_alloc_context();
  engine.apply_context_options(muxer, engine.FormatOptions(), 1);
  // The stored packetsize of 2324 lands in the muxer's packet_size.
  EXPECT_EQ(muxer->packet_size, 2324u);
  ff::avformat.avformat_free_context(muxer);
}

// Private options wait in per-kind pending lists until a matching context is configured.
TEST_F(OptionParserTest, PrivateOptionsOfTheChosenEncoderAndMuxerWaitForTheirContexts) {
  // Choosing libx264 and the vcd format first makes their private options known to
  // set_generic_option.
  engine.SetOption("vcodec", "libx264");
  engine.SetOption("f", "vcd");
  EXPECT_TRUE(engine.set_generic_option("coder", "cavlc"));
  EXPECT_TRUE(engine.set_generic_option("coder", "0"));  // replaces the earlier value
  EXPECT_TRUE(engine.set_generic_option("muxrate", "1411200"));
  EXPECT_FALSE(engine.set_generic_option("crf", "soft"));  // known, refused
  EXPECT_FALSE(engine.set_generic_option("cdoer", "0"));   // misspelt: still unknown

  // The pending list keeps one entry per name, holding the latest value, so setting coder twice
  // leaves a single "0".
  const auto& video = engine.PendingPrivateOptions(TPrivateOptionKind::Video);
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].name, "coder");
  EXPECT_EQ(video[0].value, "0");
  ASSERT_EQ(engine.PendingPrivateOptions(TPrivateOptionKind::Muxer).size(), 1u);

  // The rest of the test needs an encoder built into the libraries, so a missing libx264 stops it
  // here.
  const AVCodec* x264 = ff::avcodec.avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(x264, nullptr);
  component::CodecContextPtr encoder(ff::avcodec.avcodec_alloc_context3(x264));
  // apply_private_options writes the pending video options into the encoder's priv_data.
  engine.apply_private_options(encoder->priv_data, TPrivateOptionKind::Video, 17);
  // -2 makes a read that fails differ from the expected 0.
  std::int64_t coder = -2;
  ff::avutil.av_opt_get_int(encoder->priv_data, "coder", 0, &coder);
  EXPECT_EQ(coder, 0);
}

TEST_F(OptionParserTest, ResetTaskRestoresEveryDefault) {
  // Before the reset, this touches picture size, crop, codec, private option, metadata, time,
  // generic option and map state.
  for (const auto& [name, value] : Options{{"s", "640x480"}, {"croptop", "8"}, {"vcodec", "libx264"}, {"coder", "0"},
                                           {"metadata", "a=b"}, {"t", "5"}, {"g", "3"}, {"map", "0:0"}})
    engine.SetOption(name, value);
  engine.ResetTask();
  const TOptionState& o = engine.Options();
  const TOptionState defaults;
  EXPECT_EQ(o.frameWidth, defaults.frameWidth);
  EXPECT_EQ(o.cropTop, 0);
  EXPECT_EQ(o.videoCodecName, "");
  EXPECT_TRUE(o.metadata.empty());
  EXPECT_TRUE(o.streamMaps.empty());
  // The recording time returns to kNoTimeLimit, and the expected total duration returns to -1.
  EXPECT_EQ(o.recordingTime, engine::kNoTimeLimit);
  EXPECT_EQ(engine.ExpectedTotalDuration(), -1);
  // The set-option names and the pending private options are emptied too.
  EXPECT_TRUE(engine.SetOptionNames().empty());
  EXPECT_TRUE(engine.PendingPrivateOptions(TPrivateOptionKind::Video).empty());
  // The stored generic g of 3 no longer appears in the video codec options.
  EXPECT_NE(engine.CodecOptions(AVMEDIA_TYPE_VIDEO)->gop_size, 3);
  // Defaults that are not zero are checked as literal values, so a changed default shows up here.
  EXPECT_EQ(o.audioSampleRate, 44100);
  EXPECT_FLOAT_EQ(o.audioQScale, -99999.0f);
  EXPECT_EQ(o.swsFlags, 4);
}

}  // namespace
}  // namespace reelsmith::test
