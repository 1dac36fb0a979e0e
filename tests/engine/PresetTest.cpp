// Presets (built-in and file) and the target presets, driven through the
// options that reach them.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/PresetTable.h"
#include "support/MediaMaker.h"

namespace reelsmith::test {
namespace {

using component::llInfo;
using component::llVerbose;
using engine::TPrivateOptionKind;
using Options = std::vector<std::pair<std::string, std::string>>;

// The fixture adds readers for stored video options and pending private options, plus a writer for
// preset files in the test directory.
class PresetTest : public EngineTest {
 protected:
  std::int64_t VideoInt(const char* name) {
    // Starting at -12345 makes a failed read unlikely to pass any check.
    std::int64_t value = -12345;
    ff::avutil.av_opt_get_int(engine.CodecOptions(AVMEDIA_TYPE_VIDEO), name, 0, &value);
    return value;
  }
  // The pending private value of `name`, or "" when none is pending.
  std::string Pending(TPrivateOptionKind kind, const std::string& name) {
    // The first entry with the name wins. A name with no pending entry gives "", which is how
    // tests assert that nothing is pending.
    for (const engine::TPendingOption& option : engine.PendingPrivateOptions(kind))
      if (option.name == name) return option.value;
    return "";
  }
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    // Binary mode keeps "\r" bytes as written. The temporary stream is closed at the end of the
    // statement, before the path is used.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Every entry in kOptionsPresets must load through vpre without a failure text.
TEST_F(PresetTest, EveryBuiltinPresetLoadsForLibx264) {
  for (const engine::TOptionsPreset& preset : engine::kOptionsPresets) {
    engine.ResetTask();
    // Presets are looked up for the chosen video codec, so vcodec is set again after each reset.
    engine.SetOption("vcodec", "libx264");
    EXPECT_EQ(OptionError("vpre", preset.name), "") << preset.name;
  }
}

TEST_F(PresetTest, ShortNameFindsThePresetOfTheKindsCodec) {
  // Case does not matter and the codec prefix is optional, so all four names find the same libx264
  // preset.
  for (const char* name : {"ipod", "IPod", "libx264-ipod", "LIBX264-IPOD"}) {
    SCOPED_TRACE(name);
    engine.ResetTask();
    engine.SetOption("vcodec", "libx264");
    ASSERT_EQ(OptionError("vpre", name), "");
    // The preset's generic values go to the video codec options, and its private ones go to the
    // pending video options.
    EXPECT_EQ(VideoInt("maxrate"), 1250000);
    EXPECT_EQ(VideoInt("bufsize"), 4000000);
    EXPECT_EQ(Pending(TPrivateOptionKind::Video, "coder"), "0");
    EXPECT_EQ(Pending(TPrivateOptionKind::Video, "motion-est"), "umh");
  }
  // The audio kind looks for the audio codec's preset, and there is none.
  engine.ResetTask();
  engine.SetOption("vcodec", "libx264");
  EXPECT_EQ(OptionError("apre", "ipod"), "Preset \"ipod\" not found");
  // "fpre" names a file only.
  EXPECT_EQ(OptionError("fpre", "libx264-ipod"), "Preset \"libx264-ipod\" not found");
}

TEST_F(PresetTest, FilePresetSetsCodecsAndOptions) {
  // The text mixes "\r\n", a lone "\r" and "\n" line ends, blank lines, padding around '=' and an
  // uppercase key. The parser must accept all of these.
  const std::string path =
      WriteFile("good.txt", "\r\n  VCODEC = libx264 \r\n\r\ncoder=0\r\nb=300000\rmaxrate=400000\n\n");
  ASSERT_EQ(OptionError("fpre", path), "");
  // VCODEC sets the codec name first, so coder, which is private to libx264, can then become
  // pending.
  EXPECT_EQ(engine.Options().videoCodecName, "libx264");
  EXPECT_EQ(Pending(TPrivateOptionKind::Video, "coder"), "0");
  EXPECT_EQ(VideoInt("b"), 300000);
  EXPECT_EQ(VideoInt("maxrate"), 400000);
}

TEST_F(PresetTest, FilePresetFailuresQuoteTheLine) {
  const struct {
    std::string text;
    std::string failure;  // after "<path>: "
  } cases[] = {
      {"b=300000\nnoequals\n", "Invalid syntax: \"noequals\""},
      {"g=\n", "Invalid syntax: \"g=\""},
      {"=12\n", "Invalid syntax: \"=12\""},
      {"b=300000\nnosuchoption=1\n", "Invalid option or argument: \"nosuchoption=1\", parsed as \"nosuchoption\" = \"1\""},
      {"g=often\n", "Invalid option or argument: \"g=often\", parsed as \"g\" = \"often\""},
  };
  // The same file is rewritten for each case, and the failure applies to that case alone.
  for (const auto& c : cases) {
    const std::string path = WriteFile("bad.txt", c.text);
    // The message is the path, ": ", and then the failure quoting the offending line. A valid line
    // before it does not change the message.
    EXPECT_EQ(OptionError("vpre", path), path + ": " + c.failure) << c.text;
  }
}

TEST_F(PresetTest, MissingPresetIsNotFound) {
  EXPECT_EQ(OptionError("vpre", "no-such-preset"), "Preset \"no-such-preset\" not found");
  // A directory path is not read as a preset file and reports not found.
  EXPECT_EQ(OptionError("vpre", dir.path()), "Preset \"" + dir.path() + "\" not found");
  // An empty preset name is accepted with no failure text.
  EXPECT_EQ(OptionError("vpre", ""), "");
}

TEST_F(PresetTest, TargetsSetTheWholeOutput) {
  // Each case gives the options set before the target, the target itself and the expected output
  // settings.
  const struct {
    Options before;
    std::string target;
    std::string format, videoCodec, audioCodec;
    int width, height, rateNum, rateDen;
    const char* pixelFormat;  // null: unchanged
    std::int64_t gop;         // -1: not set
    int sampleRate, channels;
    std::string muxRate;  // pending muxer option; "" none
  } cases[] = {
      {{}, "pal-dvd", "dvd", "mpeg2video", "ac3", 720, 576, 25, 1, nullptr, 15, 48000, 2, "10080000"},
      {{{"ac", "1"}}, "ntsc-dvd", "dvd", "mpeg2video", "ac3", 720, 480, 30000, 1001, nullptr, 18, 48000, 2, "10080000"},
      {{{"ac", "6"}}, "pal-svcd", "svcd", "mpeg2video", "mp2", 480, 576, 25, 1, nullptr, 15, 44100, 6, ""},
      {{{"ac", "6"}}, "film-vcd", "vcd", "mpeg1video", "mp2", 352, 240, 24000, 1001, nullptr, 18, 44100, 2, "1411200"},
      {{}, "film-dv", "dv", "", "", 720, 480, 24000, 1001, "yuv411p", -1, 48000, 2, ""},
      {{}, "pal-dv", "dv", "", "", 720, 576, 25, 1, "yuv420p", -1, 48000, 2, ""},
      {{}, "ntsc-dv50", "dv", "", "", 720, 480, 30000, 1001, "yuv422p", -1, 48000, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    engine.ResetTask();
    // These options come before the target. ntsc-dvd turns ac 1 into 2 and film-vcd turns ac 6
    // into 2, while pal-svcd keeps 6.
    for (const auto& [name, value] : c.before) engine.SetOption(name, value);
    ASSERT_EQ(OptionError("target", c.target), "");
    const engine::TOptionState& o = engine.Options();
    EXPECT_EQ(o.formatName, c.format);
    EXPECT_EQ(o.videoCodecName, c.videoCodec);
    EXPECT_EQ(o.audioCodecName, c.audioCodec);
    EXPECT_EQ(o.frameWidth, c.width);
    EXPECT_EQ(o.frameHeight, c.height);
    EXPECT_EQ(o.frameRateNum, c.rateNum);
    EXPECT_EQ(o.frameRateDen, c.rateDen);
    // The pixel format is checked only for dv targets, which pick one per norm.
    if (c.pixelFormat) {
      EXPECT_EQ(o.framePixelFormat, ff::avutil.av_get_pix_fmt(c.pixelFormat));
    }
    // gop is read only where the case expects the target to set g.
    if (c.gop >= 0) {
      EXPECT_EQ(VideoInt("g"), c.gop);
    }
    EXPECT_EQ(o.audioSampleRate, c.sampleRate);
    EXPECT_EQ(o.audioChannels, c.channels);
    // The dvd and vcd cases expect a pending muxrate, while the svcd and dv cases expect none.
    EXPECT_EQ(Pending(TPrivateOptionKind::Muxer, "muxrate"), c.muxRate);
  }
}

TEST_F(PresetTest, DiscTargetDetails) {
  ASSERT_EQ(OptionError("target", "pal-vcd"), "");
  // pal-vcd sets preload and, in the codec and format options, minrate, bufsize, packetsize and
  // the audio bitrate.
  EXPECT_FLOAT_EQ(engine.Options().muxPreload, 0.44f);
  EXPECT_EQ(VideoInt("minrate"), 1150000);
  EXPECT_EQ(VideoInt("bufsize"), 327680);
  std::int64_t packetSize = 0;
  ff::avutil.av_opt_get_int(engine.FormatOptions(), "packetsize", 0, &packetSize);
  EXPECT_EQ(packetSize, 2324);
  std::int64_t audioBitRate = 0;
  ff::avutil.av_opt_get_int(engine.CodecOptions(AVMEDIA_TYPE_AUDIO), "b", 0, &audioBitRate);
  EXPECT_EQ(audioBitRate, 224000);
  // With no aspect given, the disc target assumes 4:3 and logs that assumption.
  EXPECT_NEAR(engine.Options().frameAspectRatio, 4.0 / 3.0, 1e-6);
  EXPECT_TRUE(Logged(llInfo, "Assuming 4:3 for aspect ratio"));

  engine.ResetTask();
  ASSERT_EQ(OptionError("target", "ntsc-svcd"), "");
  // ntsc-svcd leaves scan_offset pending as a private video option.
  EXPECT_EQ(Pending(TPrivateOptionKind::Video, "scan_offset"), "1");

  // A set aspect ratio stays.
  engine.ResetTask();
  engine.SetOption("aspect", "4:3");
  ASSERT_EQ(OptionError("target", "pal-dvd"), "");
  EXPECT_NEAR(engine.Options().frameAspectRatio, 4.0 / 3.0, 1e-6);
  // The 16:9 assumption is not logged, so the earlier aspect was used as given.
  EXPECT_FALSE(Logged(llInfo, "Assuming 16:9 for aspect ratio"));
}

// With norm "auto", the frame rate picks the norm when it matches one. Otherwise the fallback
// decides, and the choice is logged.
TEST_F(PresetTest, TargetNormFromTheFrameRateOrTheFallback) {
  const struct {
    std::string rate, fallback;
    int height, rateNum, rateDen;
    const char* assumed;
  } cases[] = {
      {"30000/1001", "pal", 240, 30000, 1001, "NTSC"},  // the frame rate decides
      {"25", "ntsc", 288, 25, 1, "PAL"},
      {"24000/1001", "pal", 240, 30000, 1001, "NTSC"},  // 23.976 is NTSC timing
      {"50", "ntsc", 240, 30000, 1001, "NTSC"},         // nothing decides
      {"50", "film", 240, 24000, 1001, "NTSC"},
      {"50", "", 288, 25, 1, "PAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate + " " + c.fallback);
    engine.ResetTask();
    engine.SetOption("r", c.rate);
    // The fallback applies only when the rate decides nothing. "ntsc" and "film" give NTSC
    // heights, "film" keeping 24000/1001, and an empty fallback gives PAL.
    ASSERT_NO_THROW(engine.set_target("vcd", "auto", c.fallback));
    // The vcd height is 240 for NTSC and 288 for PAL.
    EXPECT_EQ(engine.Options().frameHeight, c.height);
    EXPECT_EQ(engine.Options().frameRateNum, c.rateNum);
    EXPECT_EQ(engine.Options().frameRateDen, c.rateDen);
    EXPECT_TRUE(Logged(llVerbose, std::string("Assuming ") + c.assumed + " for target."));
  }
  // Quiet at verbosity 0.
  const std::size_t linesBefore = LogLines(llVerbose, "for target.").size();
  engine.ResetTask();
  // At verbosity 0 the verbose "Assuming" line is not written, so the count taken before stays the
  // same.
  engine.SetOption("v", "0");
  engine.SetOption("r", "25");
  ASSERT_EQ(OptionError("target", "vcd"), "");
  EXPECT_EQ(LogLines(llVerbose, "for target.").size(), linesBefore);
}

TEST_F(PresetTest, TargetNormFromTheInputs) {
  const std::string ntscClip = dir.File("ntsc.mp4");
  ASSERT_EQ(MakeClip(ntscClip, {.seconds = 0.4, .frameRateNum = 30000, .frameRateDen = 1001}), "");
  // With no rate set, the opened input's 30000/1001 stream makes the vcd target NTSC.
  ASSERT_TRUE(engine.open_input_file(ntscClip)) << engine.LastErrMsg();
  ASSERT_EQ(OptionError("target", "vcd"), "");
  EXPECT_EQ(engine.Options().frameWidth, 352);
  EXPECT_EQ(engine.Options().frameHeight, 240);
  EXPECT_EQ(engine.Options().frameRateNum, 30000);
  EXPECT_EQ(engine.Options().frameRateDen, 1001);

  // A frame rate of no norm leaves the choice to the inputs' video streams.
  const std::string palClip = dir.File("pal.mp4");
  ASSERT_EQ(MakeClip(palClip, {.seconds = 0.4}), "");
  engine.ResetTask();
  ASSERT_TRUE(engine.open_input_file(palClip)) << engine.LastErrMsg();
  // r 50 matches no norm, so the opened clip decides, and the result of 288 at 25 is the PAL
  // layout.
  engine.SetOption("r", "50");
  ASSERT_EQ(OptionError("target", "vcd"), "");
  EXPECT_EQ(engine.Options().frameHeight, 288);
  EXPECT_EQ(engine.Options().frameRateNum, 25);
}

// What a target sets reaches the muxer and the encoders of the output.
TEST_F(PresetTest, TargetReachesTheOpenedOutput) {
  const std::string clip = dir.File("pal.mp4");
  ASSERT_EQ(MakeClip(clip, {.seconds = 0.4}), "");
  // This reads an integer private option of the first output's muxer, giving -1 when the read
  // leaves it.
  const auto muxerInt = [this](const char* name) {
    std::int64_t value = -1;
    ff::avutil.av_opt_get_int(engine.OutputFile(0).context->priv_data, name, 0, &value);
    return value;
  };

  ASSERT_TRUE(engine.open_input_file(clip)) << engine.LastErrMsg();
  engine.SetOption("target", "vcd");
  // open_output_file returns 1 here. Options the target left pending must now be in the created
  // contexts.
  ASSERT_EQ(engine.open_output_file(dir.File("out.mpg"), false), 1) << engine.LastErrMsg();
  EXPECT_EQ(muxerInt("muxrate"), 1411200);
  // The target's preload of 0.44 reaches the muxer as 440000.
  EXPECT_EQ(muxerInt("preload"), 440000);
  ASSERT_EQ(engine.OutputFile(0).streams.size(), 2u);
  const AVCodecContext* video = engine.OutputFile(0).streams[0].codec.get();
  EXPECT_EQ(video->codec_id, AV_CODEC_ID_MPEG1VIDEO);
  EXPECT_EQ(video->width, 352);
  // The clip made the norm PAL, so the height is 288 even though vcd was given no norm.
  EXPECT_EQ(video->height, 288);
  EXPECT_EQ(video->gop_size, 15);
  EXPECT_EQ(video->bit_rate, 1150000);
  EXPECT_EQ(video->rc_buffer_size, 327680);
  const AVCodecContext* audio = engine.OutputFile(0).streams[1].codec.get();
  EXPECT_EQ(audio->codec_id, AV_CODEC_ID_MP2);
  EXPECT_EQ(audio->sample_rate, 44100);
  EXPECT_EQ(audio->bit_rate, 224000);

  engine.ResetTask();
  ASSERT_TRUE(engine.open_input_file(clip)) << engine.LastErrMsg();
  engine.SetOption("target", "svcd");
  ASSERT_EQ(engine.open_output_file(dir.File("out2.mpg"), false), 1) << engine.LastErrMsg();
  std::int64_t scanOffset = -1;
  // scan_offset, left pending by svcd, must reach the created video encoder's priv_data.
  ff::avutil.av_opt_get_int(engine.OutputFile(0).streams[0].codec->priv_data, "scan_offset", 0, &scanOffset);
  EXPECT_EQ(scanOffset, 1);
}

TEST_F(PresetTest, TargetFailures) {
  // With no rate set and no inputs open, vcd has no norm to use and fails on the frame rate.
  EXPECT_EQ(OptionError("target", "vcd"), "frame_rate is invalid.");
  // An unknown type fails as an unknown target, with or without a norm and whether or not a rate
  // is set.
  EXPECT_EQ(OptionError("target", "pal-bluray"), "Unknown target type");
  engine.SetOption("r", "25");
  EXPECT_EQ(OptionError("target", "bluray"), "Unknown target type");
}

}  // namespace
}  // namespace reelsmith::test
