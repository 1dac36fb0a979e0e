#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/JobBuilder.h"
#include "app/ScriptedPrompt.h"
#include "component/VAvudaZOZRecords.h"

namespace reelsmith::app {
namespace {

using component::TInputOptions;
using component::TOutputOptions;

TSourceFacts VideoSource(int width, int height) {
  return {.VideoStreamCount = 1, .Width = width, .Height = height, .VideoBitRate = 1000000,
          .SampleRate = 44100, .AudioBitRate = 128000};
}

TJobParameters VideoProfile(const std::string& size = "320x240") {
  TJobParameters parameters;
  parameters.User.VideoEncoder = "mpeg4";
  parameters.User.VideoSize = size;
  parameters.User.AudioEncoder = "libfaac";
  return parameters;
}

edit::TlvFilesRecord Row(const std::string& zoom, int left = 0, int top = 0, int right = 0, int bottom = 0) {
  edit::TlvFilesRecord rec;
  rec.ZoomMode = zoom;
  rec.CropLeft = left;
  rec.CropTop = top;
  rec.CropRight = right;
  rec.CropBottom = bottom;
  return rec;
}

struct Built {
  TOutputOptions Out;
  TInputOptions In;
  std::vector<std::string> questions;
};

Built Build(const TJobParameters& parameters, const TSourceFacts& source, const edit::TlvFilesRecord& rec = Row("full"),
            bool answerYes = true) {
  Built built;
  component::InitInputOptions(built.In);
  StartOutputOptions(rec, "out.mp4", built.Out);
  test::ScriptedPrompt prompt(answerYes);
  BuildOutputOptions(parameters, source, rec, built.Out, built.In, prompt);
  built.questions = prompt.questions;
  return built;
}

// The option lines of the given names, in their order.
std::string OptionLines(const TOutputOptions& out, std::initializer_list<std::string_view> names) {
  std::string lines;
  for (const component::TOptionLine& line : component::SplitOptionLines(out.ExtOptions))
    if (std::ranges::find(names, line.name) != names.end())
      lines += (lines.empty() ? "" : "\n") + line.name + "=" + line.value;
  return lines;
}

// The fields by which the zoom modes shape the picture; crops as top,
// bottom, left, right.
std::string PictureFit(const TOutputOptions& out) {
  return "s=" + out.FrameSize + " aspect=" + out.Aspect + " vf=" + out.VideoFilters + " crop=" +
         std::to_string(out.CropTop) + "," + std::to_string(out.CropBottom) + "," + std::to_string(out.CropLeft) +
         "," + std::to_string(out.CropRight);
}

TEST(JobBuilderZoom, FitsThePictureByEachMode) {
  struct Case {
    edit::TlvFilesRecord row;
    int sourceWidth, sourceHeight;
    const char* size;
    const char* expected;
  };
  const Case cases[] = {
      // Full screen: stretched to the frame; crops reach the engine.
      {Row("full"), 1280, 720, "320x240", "s=320x240 aspect=320:240 vf= crop=0,0,0,0"},
      {Row("full", 8, 0, 8, 0), 1280, 720, "320x240", "s=320x240 aspect=320:240 vf= crop=0,0,8,8"},
      {Row("full"), 352, 287, "320x240", "s=320x240 aspect=320:240 vf= crop=0,0,0,0"},
      // Letterbox on 4:3, 16:9 and odd sources.
      {Row("lbox"), 640, 480, "320x240", "s=320x240 aspect=320:240 vf=pad=320:240:0:0 crop=0,0,0,0"},
      {Row("lbox"), 1280, 720, "320x240", "s=320x180 aspect=320:180 vf=pad=320:240:0:30 crop=0,0,0,0"},
      {Row("lbox", 8, 0, 8, 0), 1280, 720, "320x240",
       "s= aspect=320:180 vf=crop=w=1264:h=720:x=8:y=0,scale=320:180,pad=320:240:0:30 crop=0,0,8,8"},
      {Row("lbox"), 640, 480, "640x360", "s=480x360 aspect=480:360 vf=pad=640:360:80:0 crop=0,0,0,0"},
      {Row("lbox"), 854, 480, "320x240", "s=320x180 aspect=320:180 vf=pad=320:240:0:30 crop=0,0,0,0"},
      // 294.4 pixels wide in proportion: 294, with bars of 12 and 14.
      {Row("lbox"), 352, 287, "320x240", "s=294x240 aspect=294:240 vf=pad=320:240:12:0 crop=0,0,0,0"},
      // 198 lines in proportion: bars of 20 and 22 (equal ones would
      // stretch the picture by 2 lines, 1 %).
      {Row("lbox"), 192, 108, "352x240", "s=352x198 aspect=352:198 vf=pad=352:240:0:20 crop=0,0,0,0"},
      {Row("lbox"), 640, 480, "640x480", "s=640x480 aspect=640:480 vf=pad=640:480:0:0 crop=0,0,0,0"},
      // Pan and scan: the side crops of a wide picture, even, from its own width.
      {Row("pan"), 1280, 720, "320x240", "s=320x240 aspect=320:240 vf= crop=0,0,284,284"},
      {Row("pan"), 1024, 576, "320x240", "s=320x240 aspect=320:240 vf= crop=0,0,226,226"},
      {Row("pan", 16, 0, 0, 0), 1280, 720, "320x240", "s=320x240 aspect=320:240 vf= crop=0,0,282,282"},
      {Row("pan"), 640, 480, "320x240", "s=320x240 aspect=320:240 vf= crop=0,0,0,0"},
      // 3:2 gives 120 / 2 = 60 in exact arithmetic; 4/3 rounded up in
      // extended precision leaves 119.99... and so 58.
      {Row("pan"), 720, 480, "320x240", "s=320x240 aspect=320:240 vf= crop=0,0,58,58"},
      // A narrower picture: the computed amount is negative, so only the
      // top margin remains, on both edges.
      {Row("pan", 0, 6, 0, 2), 720, 576, "320x240", "s=320x240 aspect=320:240 vf= crop=6,6,0,0"},
      {Row("pan"), 480, 640, "320x240", "s=320x240 aspect=320:240 vf= crop=0,0,0,0"},
      // Centre: the cases that hold, in order, the last one winning.
      {Row("center"), 640, 480, "320x240", "s=320x240 aspect=320:240 vf=pad=640:480:0:0:black crop=0,0,0,0"},
      {Row("center"), 1280, 720, "320x240", "s=320x240 aspect=320:240 vf=pad=320:240:0:30:black crop=0,0,0,0"},
      {Row("center"), 640, 480, "320x180", "s=240x180 aspect=320:180 vf=pad=720:480:40:0:black crop=0,0,0,0"},
      {Row("center"), 320, 240, "640x480", "s=640x480 aspect=640:480 vf=pad=320:240:0:0:black crop=0,0,0,0"},
      {Row("center"), 640, 360, "320x480", "s=320x480 aspect=320:480 vf=pad=640:660:0:150:black crop=0,0,0,0"},
      {Row("center"), 352, 287, "320x240", "s=296x240 aspect=320:240 vf=pad=376:287:12:0:black crop=0,0,0,0"},
      {Row("center"), 640, 480, "640x480", "s=640x480 aspect=640:480 vf=pad=640:480:0:0:black crop=0,0,0,0"},
      // Modes are compared exactly; anything else leaves the picture alone.
      {Row("Full"), 640, 480, "320x240", "s= aspect= vf= crop=0,0,0,0"},
  };
  for (const Case& c : cases) {
    const Built built = Build(VideoProfile(c.size), VideoSource(c.sourceWidth, c.sourceHeight), c.row);
    EXPECT_EQ(PictureFit(built.Out), c.expected)
        << c.row.ZoomMode << " " << c.sourceWidth << "x" << c.sourceHeight << " -> " << c.size;
  }
}

// A frame whose display shape is fixed (DVD, DV) or a source whose pixels
// are not square: the letterbox keeps the source's shape as shown, and the
// aspect given to the engine is the inner picture's, so that the frame
// carries the target's 4:3 or 16:9.
TEST(JobBuilderZoom, KeepsTheShapeAsShown) {
  struct Case {
    const char* format;
    const char* size;
    const char* zoom;
    int sourceWidth, sourceHeight;
    double sourceAspect;  // 0: square pixels
    const char* expected;
  };
  const Case cases[] = {
      // NTSC DVD 16:9: a 16:9 source fills it, a 4:3 one gets bars beside.
      {"ntsc-dvd", "720x480", "lbox", 1920, 1080, 0, "s=720x480 aspect=16:9 vf=pad=720:480:0:0 crop=0,0,0,0"},
      {"ntsc-dvd", "720x480", "lbox", 640, 480, 0, "s=540x480 aspect=4:3 vf=pad=720:480:90:0 crop=0,0,0,0"},
      // A 4:3 DVD frame 704 pixels across: a 16:9 source gets bars above and below.
      {"ntsc-dvd", "704x480", "lbox", 1280, 720, 0, "s=704x360 aspect=16:9 vf=pad=704:480:0:60 crop=0,0,0,0"},
      {"ntsc-dvd", "352x288", "lbox", 640, 480, 0, "s=352x288 aspect=4:3 vf=pad=352:288:0:0 crop=0,0,0,0"},
      // Full screen fills the disc's frame, which stays 16:9.
      {"ntsc-dvd", "720x480", "full", 640, 480, 0, "s=720x480 aspect=16:9 vf= crop=0,0,0,0"},
      {"pal-dvd", "720x576", "pan", 640, 480, 0, "s=720x576 aspect=16:9 vf= crop=0,0,0,0"},
      // DV flags the shape nearer the source's.
      {"dv", "720x480", "lbox", 1920, 1080, 0, "s=720x480 aspect=16:9 vf=pad=720:480:0:0 crop=0,0,0,0"},
      {"dv", "720x576", "lbox", 640, 480, 0, "s=720x576 aspect=4:3 vf=pad=720:576:0:0 crop=0,0,0,0"},
      {"dv", "720x480", "lbox", 720, 480, 16.0 / 9, "s=720x480 aspect=16:9 vf=pad=720:480:0:0 crop=0,0,0,0"},
      // Non-square source pixels into square ones: a wide NTSC DV picture
      // is 16:9 on screen, not 3:2.
      {"mp4", "320x240", "lbox", 720, 480, 16.0 / 9, "s=320x180 aspect=320:180 vf=pad=320:240:0:30 crop=0,0,0,0"},
      {"mp4", "640x480", "lbox", 720, 576, 4.0 / 3, "s=640x480 aspect=640:480 vf=pad=640:480:0:0 crop=0,0,0,0"},
      // Stated square pixels change nothing.
      {"mp4", "320x240", "lbox", 1280, 720, 1280.0 / 720, "s=320x180 aspect=320:180 vf=pad=320:240:0:30 crop=0,0,0,0"},
  };
  for (const Case& c : cases) {
    TJobParameters parameters = VideoProfile(c.size);
    parameters.Profile.Format = c.format;
    parameters.User.VideoEncoder = std::string_view(c.format).ends_with("dvd") ? "mpeg2video" : "mpeg4";
    TSourceFacts source = VideoSource(c.sourceWidth, c.sourceHeight);
    source.DisplayAspect = c.sourceAspect;
    EXPECT_EQ(PictureFit(Build(parameters, source, Row(c.zoom)).Out), c.expected)
        << c.format << " " << c.size << " " << c.zoom << " " << c.sourceWidth << "x" << c.sourceHeight;
  }
}

// A DVD title holds one norm: the frame rate of the other norm, or one that
// would need pulldown flags, gives way to the norm's own (set by the target).
TEST(JobBuilderVideo, DvdFrameRateFollowsTheNorm) {
  struct Case {
    const char* size;
    const char* rate;
    const char* expected;  // norm / frame rate
  };
  const Case cases[] = {
      {"720x480", "29.97", "2/29.97"}, {"720x480", "25", "2/"},    {"720x480", "23.976", "2/"},
      {"720x576", "25", "1/25"},       {"720x576", "29.97", "1/"}, {"352x288", "as source", "1/"},
  };
  for (const Case& c : cases) {
    TJobParameters parameters = VideoProfile(c.size);
    parameters.Profile.Format = "ntsc-dvd";
    parameters.User.VideoEncoder = "mpeg2video";
    parameters.User.FrameRate = c.rate;
    const TOutputOptions out = Build(parameters, VideoSource(640, 480), Row("lbox")).Out;
    EXPECT_EQ(std::to_string(out.TargetNorm) + "/" + out.FrameRate, c.expected) << c.size << " " << c.rate;
  }
}

TEST(JobBuilderSize, TakesTheUserSizeOrAsks) {
  struct Case {
    const char* size;
    const char* encoder;
    bool answerYes;
    const char* frameSize;
    bool asked;
  };
  const Case cases[] = {
      {"320x240", "mpeg4", true, "320x240", false},
      {"as source", "mpeg4", true, "640x480", false},
      {"abcx240", "mpeg4", true, "640x240", false},  // a side that is no number takes the source's
      {"null", "mpeg4", true, "320x240", true},      // never set
      {"null", "mpeg4", false, "640x480", true},
      {"x240", "mpeg4", true, "320x240", true},
      {"320x", "mpeg4", false, "640x480", true},
      // H.263 takes a few sizes only; a listed one stays, others snap.
      {"400x300", "h263", true, "704x576", false},
      {"352x288", "h263", true, "352x288", false},
      {"200x150", "h263", true, "352x288", false},
      {"800x600", "h263", true, "704x576", false},
      {"160x100", "h263", true, "160x100", false},
      {"400x300", "h263p", true, "400x300", false},
      {"null", "h263", true, "320x240", true},  // the question's answer is not snapped
  };
  for (const Case& c : cases) {
    TJobParameters parameters = VideoProfile(c.size);
    parameters.User.VideoEncoder = c.encoder;
    const Built built = Build(parameters, VideoSource(640, 480), Row("full"), c.answerYes);
    EXPECT_EQ(built.Out.FrameSize, c.frameSize) << c.size << " " << c.encoder;
    EXPECT_EQ(built.questions, c.asked ? std::vector<std::string>{std::string("Warning|") + kVideoSizeQuestion}
                                       : std::vector<std::string>{})
        << c.size;
  }
}

TEST(JobBuilderVideo, EncodersContainersAndTargets) {
  struct Case {
    const char* format;
    const char* encoder;
    const char* size;
    const char* expected;  // codec, preset, target type and norm, container, aspect
  };
  const Case cases[] = {
      {"null", "mpeg4", "320x240", "mpeg4||0/0||"},
      {"ipod", "libx264", "320x240", "libx264|libx264-ipod|0/0|ipod|"},
      {"PSP", "libx264", "320x240", "libx264|libx264-psp|0/0|PSP|"},
      {"ps3", "libx264", "320x240", "libx264|libx264-ps3|0/0||"},
      {"mp4", "libx264", "320x240", "libx264|libx264-mp4|0/0||"},
      {"avi", "libxvid", "320x240", "libxvid||0/0|avi|"},
      // The DVD target the MPEG-2 encoder brings takes its norm from the lines.
      {"vob", "mpeg2video", "720x576", "mpeg2video||3/1|vob|16:9"},
      // Names the dialog stores for the container's own encoder.
      {"flv", "flv", "320x240", "||0/0|flv|"},
      {"3gp", "3gp", "176x144", "||0/0|3gp|"},
      {"mp4", " mpeg4", "320x240", "||0/0||"},  // compared exactly
      // Targets: DVD 16:9 only for the norm's full size; the frame's lines
      // choose the norm, the profile's norm stands for other sizes.
      {"ntsc-dvd", "mpeg2video", "720x480", "mpeg2video||3/2||16:9"},
      {"pal-dvd", "mpeg2video", "720x480", "mpeg2video||3/2||16:9"},
      {"pal-dvd", "mpeg2video", "720x576", "mpeg2video||3/1||16:9"},
      {"ntsc-dvd", "mpeg2video", "352x288", "mpeg2video||3/1||4:3"},
      {"ntsc-dvd", "mpeg2video", "704x480", "mpeg2video||3/2||4:3"},
      {"pal-dvd", "mpeg2video", "640x360", "mpeg2video||3/1||4:3"},
      {"ntsc-vcd", "mpeg1video", "352x240", "mpeg1video||1/2||4:3"},
      {"pal-svcd", "mpeg2video", "480x576", "mpeg2video||3/1||4:3"},  // the encoder's DVD target wins
      {"ntsc-svcd", "mpeg4", "480x480", "mpeg4||2/2||4:3"},
  };
  for (const Case& c : cases) {
    TJobParameters parameters = VideoProfile(c.size);
    parameters.Profile.Format = c.format;
    parameters.User.VideoEncoder = c.encoder;
    // A mode the builder does not know keeps the target's aspect.
    const TOutputOptions out = Build(parameters, VideoSource(640, 480), Row("none")).Out;
    EXPECT_EQ(out.VideoCodec + "|" + out.VideoPreset + "|" + std::to_string(out.TargetType) + "/" +
                  std::to_string(out.TargetNorm) + "|" + out.FileFormat + "|" + out.Aspect,
              c.expected)
        << c.format << " " << c.encoder;
  }
}

TEST(JobBuilderVideo, H264ExtrasOverThePreset) {
  struct Case {
    const char* encoder;
    const char* level;
    const char* coder;
    const char* peak;
    const char* buffer;
    const char* format;
    const char* expected;  // option lines | maxrate | bufsize | audio sync
  };
  const Case cases[] = {
      {"libx264", "31", "1", "5000000", "10000000", "mp4", "level=31\ncoder=1|5000000|10000000|0"},
      {"libx264", "13", "0", "768000", "2000000", "ipod", "level=13\ncoder=0|768000|2000000|0"},
      // Values the profile dialog would not have copied are not used.
      {"libx264", "0", "-1", "x", "", "mp4", "|-1|-1|0"},
      {"libx264", "", "", "", "", "mp4", "|-1|-1|0"},
      // Only the H.264 encoder takes them.
      {"wmv2", "31", "1", "5000000", "10000000", "asf", "|-1|-1|0"},
      // DV needs its sound from the first picture on and without gaps.
      {"dvvideo", "", "", "", "", "dv", "|-1|-1|1"},
      {"dvvideo", "", "", "", "", "avi", "|-1|-1|0"},
  };
  for (const Case& c : cases) {
    TJobParameters parameters = VideoProfile();
    parameters.Profile.Format = c.format;
    parameters.User.VideoEncoder = c.encoder;
    parameters.User.H264Level = c.level;
    parameters.User.H264Coder = c.coder;
    parameters.User.H264MaxBitrate = c.peak;
    parameters.User.H264BufferSize = c.buffer;
    const TOutputOptions out = Build(parameters, VideoSource(640, 480)).Out;
    EXPECT_EQ(OptionLines(out, {"level", "coder"}) + "|" + std::to_string(out.MaxRate) + "|" +
                  std::to_string(out.BufSize) + "|" + std::to_string(out.AudioSync),
              c.expected)
        << c.encoder << " " << c.format;
  }
}

TEST(JobBuilderVideo, BitRateAndFrameRate) {
  struct Case {
    const char* bitRate;
    const char* list;
    const char* fallback;
    int sourceBitRate;
    int expectedBitRate;
  };
  const char* kList = "as source,256,512,768,1024,1536";
  const Case cases[] = {
      {"512", kList, "256", 1500000, 512000},
      {"0", kList, "256", 1500000, -1},  // a whole number that is not above 0 sets nothing
      {"as source", kList, "256", 1500000, 1500000},
      {"as source", kList, "1024", 2000000, 1024000},
      {"as source", kList, "1536", 200000, 1536000},
      {"as source", kList, "As Source", 2000000, -1},
      {"as source", "null", "768", 1500000, 768000},
      {"fast", kList, "256", 1000000, 1000000},  // not a number: the "as source" path
      {"512.5", kList, "256", 3000000, 256000},
  };
  for (const Case& c : cases) {
    TJobParameters parameters = VideoProfile();
    parameters.User.VideoBitRate = c.bitRate;
    parameters.Profile.VideoBitRateList = c.list;
    parameters.Profile.FallbackVideoBitRate = c.fallback;
    TSourceFacts source = VideoSource(640, 480);
    source.VideoBitRate = c.sourceBitRate;
    EXPECT_EQ(Build(parameters, source).Out.VideoBitrate, c.expectedBitRate) << c.bitRate << " " << c.fallback;
  }

  const std::pair<const char*, const char*> frameRates[] = {
      {"29.97", "29.97"}, {"25", "25"}, {"as source", ""}, {"0", ""}, {"30000/1001", ""}, {"-25", ""},
  };
  for (const auto& [stored, expected] : frameRates) {
    TJobParameters parameters = VideoProfile();
    parameters.User.FrameRate = stored;
    EXPECT_EQ(Build(parameters, VideoSource(640, 480)).Out.FrameRate, expected) << stored;
  }
}

TEST(JobBuilderAudio, SampleRateAndBitRate) {
  struct Case {
    const char* userValue;
    const char* list;
    const char* fallback;
    int sourceValue;
    int expected;
  };
  const Case sampleRates[] = {
      {"48000", "as source,44100", "22050", 44100, 48000},
      {"0", "as source,44100", "22050", 44100, -1},
      {"as source", "as source,44100", "22050", 44100, 44100},  // one comma: lower = upper
      {"as source", "as source,44100", "22050", 48000, 22050},
      {"as source", "as source,22050,44100,48000", "44100", 32000, 32000},
      {"as source", "as source,22050,44100,48000", "as source", 8000, -1},
      {"", "null", "44100", 8000, 44100},  // the dialog stores an empty text for an empty list
  };
  for (const Case& c : sampleRates) {
    TJobParameters parameters = VideoProfile();
    parameters.User.SampleRate = c.userValue;
    parameters.Profile.SampleRateList = c.list;
    parameters.Profile.FallbackSampleRate = c.fallback;
    TSourceFacts source = VideoSource(640, 480);
    source.SampleRate = c.sourceValue;
    EXPECT_EQ(Build(parameters, source).Out.AudioSampleRate, c.expected) << c.userValue << " " << c.sourceValue;
  }

  const Case bitRates[] = {
      {"96", "as source,32,64,128,320", "128", 128000, 96000},
      {"24.5", "as source,32,64,128,320", "128", 128000, 24500},
      {"0", "as source,32,64,128,320", "128", 128000, -1},
      {"as source", "as source,32,64,128,320", "128", 192000, 192000},
      {"as source", "as source,32,64,128,320", "128", 400000, 128000},
      {"as source", "as source,32,64,128,320", "24.5", 16000, 24500},
      {"as source", "as source,32,64,128,320", "as source", 16000, -1},
      {"as source", "as source,32,64,128,320", "96", -1, 96000},  // unknown source rate
  };
  for (const Case& c : bitRates) {
    TJobParameters parameters = VideoProfile();
    parameters.User.AudioBitRate = c.userValue;
    parameters.Profile.AudioBitRateList = c.list;
    parameters.Profile.FallbackAudioBitRate = c.fallback;
    TSourceFacts source = VideoSource(640, 480);
    source.AudioBitRate = c.sourceValue;
    EXPECT_EQ(Build(parameters, source).Out.AudioBitrate, c.expected) << c.userValue << " " << c.sourceValue;
  }
}

TEST(JobBuilderAudio, EncoderChannelsAndVolume) {
  struct Case {
    const char* encoder;
    const char* channel;
    const char* volume;
    const char* expected;  // codec, disabled, channels, volume
  };
  const Case cases[] = {
      // Encoders the libraries no longer have, or only as experimental.
      {"libfaac", "2", "256", "aac|0|2|-1"},
      {"vorbis", "1", "384", "libvorbis|0|1|384"},
      {"libamr_nb", "1", "256", "libopencore_amrnb|0|1|-1"},
      {"libmp3lame", "as source", "64", "libmp3lame|0|-1|64"},
      {"ac3", "0", "1024", "ac3|0|-1|1024"},
      {"", "2", "256", "|1|2|-1"},  // a video profile without sound
      {" ", "2", "256", " |1|2|-1"},
  };
  for (const Case& c : cases) {
    TJobParameters parameters = VideoProfile();
    parameters.User.AudioEncoder = c.encoder;
    parameters.User.Channel = c.channel;
    parameters.User.Volume = c.volume;
    const TOutputOptions out = Build(parameters, VideoSource(640, 480)).Out;
    EXPECT_EQ(out.AudioCodec + "|" + std::to_string(out.DisableAudio) + "|" + std::to_string(out.AudioChannels) +
                  "|" + std::to_string(out.Volume),
              c.expected)
        << c.encoder;
  }
}

TEST(JobBuilderAudio, ProfileWithoutVideoDecodesNoPicture) {
  struct Case {
    const char* format;
    const char* encoder;
    const char* expectedFormat;
    const char* expectedCodec;
  };
  const Case cases[] = {
      {"MMF", "libfaac", "mmf", "aac"},
      {"flac", "flac", "flac", "flac"},
      {"mp3", "libmp3lame", "", "libmp3lame"},  // the extension decides
      {"ogg", "vorbis", "", "libvorbis"},
  };
  for (const Case& c : cases) {
    TJobParameters parameters;
    parameters.Profile.Format = c.format;
    parameters.User.VideoEncoder = "  ";  // blanks count as none
    parameters.User.VideoSize = "null";
    parameters.User.AudioEncoder = c.encoder;
    parameters.User.AudioBitRate = "24.5";
    const Built built = Build(parameters, VideoSource(1280, 720), Row("lbox", 8, 0, 8, 0));
    EXPECT_EQ(built.In.ExtOptions, "vn=1");
    EXPECT_TRUE(built.Out.DisableVideo);
    EXPECT_TRUE(built.Out.DisableSubtitle);
    EXPECT_FALSE(built.Out.DisableAudio);
    EXPECT_EQ(built.Out.FileFormat, c.expectedFormat);
    EXPECT_EQ(built.Out.AudioCodec, c.expectedCodec);
    EXPECT_EQ(built.Out.AudioBitrate, 24500);
    EXPECT_EQ(built.Out.AudioSampleRate, 44100);
    EXPECT_EQ(built.Out.AudioChannels, 2);
    // Nothing of the picture is set; the row's crops stay as the caller set them.
    EXPECT_EQ(PictureFit(built.Out), "s= aspect= vf= crop=0,0,8,8");
    EXPECT_EQ(built.Out.VideoCodec, "");
    EXPECT_TRUE(built.questions.empty());
  }
}

TEST(JobBuilderAudio, VideoProfileOnASoundFile) {
  TJobParameters parameters = VideoProfile("null");
  parameters.Profile.Format = "avi";
  TSourceFacts sound{.VideoStreamCount = 0, .SampleRate = 48000, .AudioBitRate = 192000};
  const Built built = Build(parameters, sound, Row("lbox"));
  EXPECT_TRUE(built.Out.DisableVideo);
  EXPECT_EQ(built.Out.VideoCodec, "mpeg4");
  EXPECT_EQ(built.Out.FileFormat, "");  // the container step belongs to the picture steps
  EXPECT_EQ(PictureFit(built.Out), "s= aspect= vf= crop=-1,-1,-1,-1");
  EXPECT_TRUE(built.questions.empty());
  EXPECT_EQ(built.Out.AudioCodec, "aac");
  EXPECT_EQ(built.In.ExtOptions, "");
}

TEST(JobBuilderRecord, RowGivesFileNameCropsAndLength) {
  edit::TlvFilesRecord rec = Row("full", 0, 4, 0, 0);
  rec.TrimStart = 5000000;
  rec.TrimLength = 12000000;
  TOutputOptions out;
  StartOutputOptions(rec, "/out/a_(new).mp4", out);
  EXPECT_EQ(out.FileName, "/out/a_(new).mp4");
  EXPECT_EQ(PictureFit(out), "s= aspect= vf= crop=4,0,0,0");
  EXPECT_EQ(out.Duration, 12000000);

  StartOutputOptions(Row("full"), "/out/b.mp4", out);
  EXPECT_EQ(PictureFit(out), "s= aspect= vf= crop=-1,-1,-1,-1");
  EXPECT_EQ(out.Duration, AV_NOPTS_VALUE);
}

TEST(SourceFitsChoices, ReadsTheRangeOfTheProfileList) {
  struct Case {
    const char* list;
    TChoiceKind kind;
    int value;
    bool fits;
  };
  const Case cases[] = {
      {"as source,44100", TChoiceKind::AudioSampleRate, 44100, true},
      {"as source,44100", TChoiceKind::AudioSampleRate, 48000, false},
      {"as source,256,512,768,1024,1536", TChoiceKind::VideoBitRate, 1500000, true},
      {"as source,256,512,768,1024,1536", TChoiceKind::VideoBitRate, 255999, false},
      {"as source,256,512,768,1024,1536", TChoiceKind::VideoBitRate, 1536000, true},
      {"as source,256,512,768,1024,1536", TChoiceKind::VideoBitRate, 2000000, false},
      {"32,64,24.5", TChoiceKind::AudioBitRate, 24500, false},  // bounds are the first and last items
      {"16,64,128", TChoiceKind::AudioBitRate, 24500, true},
      {"null", TChoiceKind::AudioBitRate, 128000, false},
      {"128", TChoiceKind::AudioBitRate, 128000, false},
      {",128", TChoiceKind::AudioBitRate, 128000, false},
      {"as source", TChoiceKind::AudioBitRate, 128000, false},
      {"128,as source", TChoiceKind::AudioBitRate, 128000, false},  // a bound that is no number
  };
  for (const Case& c : cases) {
    TProfileValues profile;
    profile.SampleRateList = profile.AudioBitRateList = profile.VideoBitRateList = c.list;
    EXPECT_EQ(SourceFitsChoices(profile, c.kind, c.value), c.fits) << c.list << " " << c.value;
  }
}

TEST(FrameHook, RequestedForEffectsAndTheFirstWatermark) {
  auto with = [](auto change) {
    edit::TlvFilesRecord rec;
    change(rec);
    return rec;
  };
  edit::TWmRec text;
  text.Text = "(c) 2024";
  edit::TWmRec image;
  image.Kind = edit::wkImage;
  image.ImageFile = "/pictures/logo.bmp";
  const edit::TWmRec empty;

  struct Case {
    const char* what;
    edit::TlvFilesRecord rec;
    bool hook;
  };
  const Case cases[] = {
      {"new row", edit::TlvFilesRecord{}, false},
      {"brightness", with([](auto& r) { r.Brightness = 256; }), true},
      {"contrast", with([](auto& r) { r.Contrast = -1; }), true},
      {"saturation", with([](auto& r) { r.Saturation = 0; }), true},
      {"exposure", with([](auto& r) { r.Exposure = 1; }), true},
      {"text item", with([&](auto& r) { r.WaterMarks = {text}; }), true},
      {"image item", with([&](auto& r) { r.WaterMarks = {image}; }), true},
      {"empty item before an image", with([&](auto& r) { r.WaterMarks = {empty, image}; }), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit::RequestsFrameHook(c.rec), c.hook) << c.what;
  }
}

// MPEG-4 Part 2: the lowest Simple Profile level that takes the size, the
// rate of pictures and the average; a peak rate and buffer within that
// level and the profile's device limit; an average never above the peak.
TEST(JobBuilderMpeg4, LevelPeakAndBuffer) {
  struct Case {
    const char* encoder;
    const char* size;
    const char* frameRate;
    const char* kilobits;
    const char* devicePeak;
    const char* deviceBuffer;
    const char* expected;  // level line | maxrate | bufsize | average
  };
  const Case cases[] = {
      {"mpeg4", "176x144", "15", "64", "", "", "vlevel=1|64000|163840|64000"},
      {"mpeg4", "320x240", "15", "256", "", "", "vlevel=3|384000|655360|256000"},
      {"mpeg4", "352x288", "25", "384", "", "", "vlevel=3|384000|655360|384000"},
      // 384 kbit/s is level 3's most; CIF at 30 fps is its most too.
      {"mpeg4", "320x240", "29.97", "768", "", "", "vlevel=4|4000000|1310720|768000"},
      {"mpeg4", "352x288", "50", "256", "", "", "vlevel=4|4000000|1310720|256000"},
      {"mpeg4", "640x480", "29.97", "2500", "2500000", "", "vlevel=4|2500000|1310720|2500000"},
      // A typed average above the device's limit comes down to it.
      {"mpeg4", "640x480", "25", "3000", "2500000", "", "vlevel=4|2500000|1310720|2500000"},
      {"mpeg4", "720x576", "25", "6000", "", "", "vlevel=5|8000000|1835008|6000000"},
      {"mpeg4", "720x480", "29.97", "4000", "4854000", "3145728", "vlevel=5|4854000|1835008|4000000"},
      {"mpeg4", "640x480", "25", "1536", "", "1000000", "vlevel=4|4000000|1000000|1536000"},
      {"mpeg4", "1280x720", "29.97", "4000", "", "", "vlevel=6|12000000|4063232|4000000"},
      // Beyond every level: the highest is written.
      {"mpeg4", "1920x1080", "25", "8000", "", "", "vlevel=6|12000000|4063232|8000000"},
      // The encoder's own 200 kbit/s when no average is chosen.
      {"mpeg4", "320x240", "25", "0", "", "", "vlevel=3|384000|655360|-1"},
      // The Xvid library writes its own level and takes no peak: only the
      // average is bounded.
      {"libxvid", "640x480", "25", "3000", "2500000", "", "|-1|-1|2500000"},
      {"libxvid", "640x480", "25", "1536", "", "", "|-1|-1|1536000"},
      {"msmpeg4", "640x480", "25", "3000", "2500000", "", "|-1|-1|3000000"},
  };
  for (const Case& c : cases) {
    TJobParameters parameters = VideoProfile(c.size);
    parameters.Profile.Format = "avi";
    parameters.Profile.Mpeg4MaxBitrate = c.devicePeak;
    parameters.Profile.Mpeg4BufferSize = c.deviceBuffer;
    parameters.User.VideoEncoder = c.encoder;
    parameters.User.FrameRate = c.frameRate;
    parameters.User.VideoBitRate = c.kilobits;
    const TOutputOptions out = Build(parameters, VideoSource(640, 480), Row("lbox")).Out;
    EXPECT_EQ(OptionLines(out, {"vlevel"}) + "|" + std::to_string(out.MaxRate) + "|" + std::to_string(out.BufSize) +
                  "|" + std::to_string(out.VideoBitrate),
              c.expected)
        << c.encoder << " " << c.size << "@" << c.frameRate << " " << c.kilobits;
  }

  // "as source": the source's rate of pictures counts (50 fps VGA needs level 6).
  TJobParameters parameters = VideoProfile("640x480");
  parameters.User.FrameRate = "as source";
  TSourceFacts source = VideoSource(640, 480);
  source.FrameRate = 50;
  EXPECT_EQ(OptionLines(Build(parameters, source, Row("lbox")).Out, {"vlevel"}), "vlevel=6");
}

// The profile's FourCC goes to MPEG-4 Part 2 streams only.
TEST(JobBuilderMpeg4, ProfileFourCc) {
  const std::pair<const char*, const char*> cases[] = {
      {"mpeg4", "DX50"}, {"libxvid", "DX50"}, {"msmpeg4", ""}, {"libx264", ""},
  };
  for (const auto& [encoder, expected] : cases) {
    TJobParameters parameters = VideoProfile("640x480");
    parameters.Profile.Format = "avi";
    parameters.Profile.VideoTag = "DX50";
    parameters.User.VideoEncoder = encoder;
    EXPECT_EQ(Build(parameters, VideoSource(640, 480), Row("lbox")).Out.VideoTag, expected) << encoder;
  }
  TJobParameters untagged = VideoProfile("640x480");
  EXPECT_EQ(Build(untagged, VideoSource(640, 480), Row("lbox")).Out.VideoTag, "");
}

// Every output takes the source's tags; MP4-family muxers write the index
// first, for which the muxer must be named before its option.
TEST(JobBuilderContainer, TagsAndIndexFirst) {
  const std::pair<const char*, const char*> cases[] = {
      {"mp4", "map_meta_data=0:0\nf=mp4\nmovflags=+faststart"},
      {"ipod", "map_meta_data=0:0\nf=ipod\nmovflags=+faststart"},
      {"MOV", "map_meta_data=0:0\nf=mov\nmovflags=+faststart"},
      {"avi", "map_meta_data=0:0"},
      {"ntsc-dvd", "map_meta_data=0:0"},
      // Raw AAC keeps tags only in the ID3v2 header its muxer writes on request.
      {"adts", "map_meta_data=0:0\nf=adts\nwrite_id3v2=1"},
  };
  for (const auto& [format, expected] : cases) {
    TJobParameters parameters = VideoProfile();
    parameters.Profile.Format = format;
    EXPECT_EQ(OptionLines(Build(parameters, VideoSource(640, 480)).Out,
                          {"map_meta_data", "f", "movflags", "write_id3v2"}),
              expected)
        << format;
  }
  // Sound only: the M4A profile names the "ipod" muxer too.
  TJobParameters sound;
  sound.Profile.Format = "ipod";
  sound.User.AudioEncoder = "libfaac";
  EXPECT_EQ(OptionLines(Build(sound, VideoSource(640, 480)).Out, {"map_meta_data", "f", "movflags"}),
            "map_meta_data=0:0\nf=ipod\nmovflags=+faststart");
}

// A sound file's cover picture goes along, copied, into the outputs that
// hold one; the maps keep any moving picture out. Elsewhere the input's
// video is not even read.
TEST(JobBuilderContainer, CoverPictureWhereTheOutputHoldsOne) {
  struct Case {
    const char* format;
    int cover;
    const char* expected;  // video codec | maps | input lines | video disabled
  };
  const Case cases[] = {
      {"mp3", 1, "copy|map=0:1\nmap=0:0||0"},
      {"ipod", 1, "copy|map=0:1\nmap=0:0||0"},
      {"mp3", -1, "||vn=1|1"},
      {"adts", 1, "||vn=1|1"},
      {"ogg", 1, "||vn=1|1"},
      {"ac3", 1, "||vn=1|1"},
  };
  for (const Case& c : cases) {
    TJobParameters parameters;
    parameters.Profile.Format = c.format;
    parameters.User.AudioEncoder = "libmp3lame";
    TSourceFacts source{.VideoStreamCount = 1, .Width = 300, .Height = 300, .SampleRate = 44100,
                        .AudioBitRate = 128000, .AudioStream = 0, .CoverPicture = c.cover};
    const Built built = Build(parameters, source, Row("lbox"));
    EXPECT_EQ(built.Out.VideoCodec + "|" + OptionLines(built.Out, {"map"}) + "|" + built.In.ExtOptions + "|" +
                  std::to_string(built.Out.DisableVideo),
              c.expected)
        << c.format << " " << c.cover;
  }
}

}  // namespace
}  // namespace reelsmith::app
