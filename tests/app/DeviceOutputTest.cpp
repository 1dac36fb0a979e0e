// What the outputs of the shipped profiles say about themselves, read the
// way devices, players and disc authoring read them: the picture's shape
// on the screen, the DVD rules, the MPEG-4 level and FourCC, the index
// ahead of the media data, and a sound file's tags and cover picture.
// Tiny generated clips go through the conversion start with the factory
// choices, stored as for a profile never opened in the dialog.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ChoiceList.h"
#include "app/ConversionFixture.h"
#include "app/ConversionStart.h"
#include "app/ProfileCatalogue.h"
#include "app/ProfileChoices.h"
#include "app/Settings.h"
#include "component/FFmpegPtr.h"
#include "component/VAvudaZOZRecords.h"
#include "support/DecodedPictures.h"
#include "support/MediaMaker.h"

namespace reelsmith::app {
namespace {

// Short and small: the tables convert every profile.
constexpr double kClipSeconds = 0.3;
// Black bars are luma 16; the clips draw nothing darker than 48 below
// their marker strip, whose rows are never all black after the first picture.
constexpr int kBarLuma = 32;

// The facts of an output's first video or audio stream and its file tags,
// read with the libraries as a device would read them.
struct TStreamFacts {
  bool hasVideo = false;
  int width = 0, height = 0;
  AVRational sampleAspect{0, 1};
  std::uint32_t codecTag = 0;
  int level = -1;
  bool coverPicture = false;
  std::map<std::string, std::string> tags;  // the file's, and the sound stream's (Ogg keeps them there)
};

TStreamFacts ReadFacts(const std::string& path) {
  TStreamFacts facts;
  AVFormatContext* opened = nullptr;
  if (ff::avformat.avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return facts;
  }
  component::InputFormatPtr input(opened);
  if (ff::avformat.avformat_find_stream_info(opened, nullptr) < 0) ADD_FAILURE() << "cannot read " << path;
  auto takeTags = [&](const AVDictionary* tags) {
    for (const AVDictionaryEntry* entry = nullptr;
         (entry = ff::avutil.av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX));)
      facts.tags.emplace(entry->key, entry->value);
  };
  takeTags(opened->metadata);
  for (unsigned i = 0; i < opened->nb_streams; ++i) {
    const AVStream* stream = opened->streams[i];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) takeTags(stream->metadata);
    if (parameters->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
      facts.coverPicture = true;
      continue;
    }
    if (facts.hasVideo) continue;
    facts.hasVideo = true;
    facts.width = parameters->width;
    facts.height = parameters->height;
    facts.sampleAspect = stream->sample_aspect_ratio.num != 0 ? stream->sample_aspect_ratio
                                                               : parameters->sample_aspect_ratio;
    facts.codecTag = parameters->codec_tag;
    facts.level = parameters->level;
  }
  return facts;
}

// The picture inside the black bars of a decoded picture.
struct TInner {
  int width = 0, height = 0;
};

TInner InnerPicture(const test::LumaPicture& picture) {
  auto darkRow = [&](int y) {
    long sum = 0;
    for (int x = 0; x < picture.width; ++x) sum += picture.At(x, y);
    return sum <= static_cast<long>(kBarLuma) * picture.width;
  };
  int top = 0, bottom = picture.height - 1;
  while (top < bottom && darkRow(top)) ++top;
  while (bottom > top && darkRow(bottom)) --bottom;
  auto darkColumn = [&](int x) {
    long sum = 0;
    for (int y = top; y <= bottom; ++y) sum += picture.At(x, y);
    return sum <= static_cast<long>(kBarLuma) * (bottom - top + 1);
  };
  int left = 0, right = picture.width - 1;
  while (left < right && darkColumn(left)) ++left;
  while (right > left && darkColumn(right)) --right;
  return {right - left + 1, bottom - top + 1};
}

double SampleAspect(const TStreamFacts& facts) {
  return facts.sampleAspect.num > 0 && facts.sampleAspect.den > 0
             ? static_cast<double>(facts.sampleAspect.num) / facts.sampleAspect.den
             : 1.0;
}

// The file's top-level boxes, in order (MP4-family files).
std::vector<std::string> TopLevelBoxes(const std::string& path) {
  std::vector<std::string> boxes;
  std::ifstream file(path, std::ios::binary);
  const auto fileSize = static_cast<std::uint64_t>(std::filesystem::file_size(path));
  for (std::uint64_t position = 0; position + 8 <= fileSize;) {
    unsigned char header[16] = {};
    file.seekg(static_cast<std::streamoff>(position));
    if (!file.read(reinterpret_cast<char*>(header), 8)) break;
    std::uint64_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | header[i];
    if (size == 1 && file.read(reinterpret_cast<char*>(header + 8), 8)) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = size << 8 | header[i];
    }
    boxes.emplace_back(reinterpret_cast<const char*>(header + 4), 4);
    if (size < 8) break;  // "to the end of the file"
    position += size;
  }
  return boxes;
}

bool IsMp4Family(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  return extension == ".mp4" || extension == ".m4a" || extension == ".mov" || extension == ".3gp";
}

// The index (moov) ahead of the media data (mdat), as a player reading the
// file over a network needs it.
bool IndexFirst(const std::string& path) {
  const std::vector<std::string> boxes = TopLevelBoxes(path);
  const auto moov = std::ranges::find(boxes, "moov");
  return moov != boxes.end() && moov < std::ranges::find(boxes, "mdat");
}

std::uint32_t FourCc(const std::string& text) {
  return text.size() == 4 ? static_cast<std::uint32_t>(MKTAG(text[0], text[1], text[2], text[3])) : 0;
}

std::string OptionValue(const component::TOutputOptions& out, const std::string& name) {
  for (const component::TOptionLine& line : component::SplitOptionLines(out.ExtOptions))
    if (line.name == name) return line.value;
  return {};
}

class DeviceOutputTest : public ConversionFixture {
 protected:
  void SetUp() override {
    ConversionFixture::SetUp();
    std::filesystem::copy_file(REELSMITH_SHIPPED_PROFILE_FILE, m_global.ProfileIniPath());
  }

  std::string Clip(const std::string& name, const test::ClipShape& shape) {
    const std::string path = m_home.dir().File(name);
    EXPECT_EQ(test::MakeClip(path, shape), "") << name;
    return path;
  }

  // Converts `source` with profile `code` as the conversion start does; the
  // output's record (as handed to the engine) with its file name, empty on
  // failure.
  component::TOutputOptions Convert(int code, const std::string& source) {
    WriteSetting(m_global.SettingsIniPath(), settings::kFormatCode, code);
    m_converter.ClearTasks();
    m_converter.SetPreview(true);
    edit::TlvFilesRecord row;
    row.SourceFile = source;
    const TRowTask task = AddRowTask(m_converter, m_global, row, m_prompt);
    if (task.TaskIndex < 0) {
      ADD_FAILURE() << task.ErrorMessage;
      return {};
    }
    std::string error;
    m_converter.SetOnTerminate([&](component::TFFBaseComponent*, const component::TTerminateInfo& info) {
      if (info.TaskIndex >= 0 && (!info.Finished || info.ErrorOccurred)) error = info.ErrorMessage + " (not finished)";
    });
    m_converter.StartTask(0);
    m_converter.SetOnTerminate(nullptr);
    m_converter.ClearTasks();
    if (!error.empty()) {
      ADD_FAILURE() << error;
      return {};
    }
    return task.Out;
  }

  // The profile's factory choices as "&Default" then "&Ok" store them, with
  // other entries where `entries` names a list.
  void StoreChoices(int code, const std::vector<std::pair<TComboChoice TProfileChoices::*, std::string>>& entries, int zoom) {
    TProfileChoices choices = FactoryChoices(m_global.ProfileIniPath(), code);
    for (const auto& [field, text] : entries) choices.*field = {-1, text};
    choices.Zoom = zoom;
    StoreProfileChoices(m_global.SettingsIniPath(), m_global.ProfileIniPath(), code,
                        std::string(ProfileNameByCode(code)), choices);
  }

  // Every profile of the catalogue that makes video, with a trace naming it.
  template <typename Body>
  void ForEachVideoProfile(Body body) {
    for (int group = 0; group < kProfileGroupCount; ++group) {
      for (std::size_t position = 0; position < GroupProfiles(group).size(); ++position) {
        const int code = ProfileCode(group, static_cast<int>(position));
        if (!ReadChoiceList(m_global.ProfileIniPath(), code, settings::profile::kVideoEncoderList.key)) continue;
        SCOPED_TRACE("profile " + std::to_string(code) + " " + std::string(ProfileNameByCode(code)));
        body(code);
      }
    }
  }

  // The output's picture: its frame, the inner picture of its last decoded
  // frame, and the display aspect of each.
  struct TPictureShape {
    TStreamFacts facts;
    TInner inner;
    double frameAspect = 0, innerAspect = 0;
  };
  TPictureShape Shape(const std::string& output) {
    TPictureShape shape;
    shape.facts = ReadFacts(output);
    const std::vector<test::LumaPicture> pictures = test::DecodeLuma(output);
    if (pictures.empty() || shape.facts.height <= 0) {
      ADD_FAILURE() << "no picture in " << output;
      return shape;
    }
    shape.inner = InnerPicture(pictures.back());
    const double pixel = SampleAspect(shape.facts);
    shape.frameAspect = shape.facts.width * pixel / shape.facts.height;
    shape.innerAspect = shape.inner.width * pixel / shape.inner.height;
    return shape;
  }

  std::string m_wide = Clip("wide.mp4", {.seconds = kClipSeconds, .width = 192, .height = 108});
  std::string m_narrow = Clip("narrow.mp4", {.seconds = kClipSeconds, .width = 160, .height = 120});
};

// A profile nobody opened keeps the picture's shape: a 16:9 and a 4:3 source
// look the same on the screen, within 1 %, in every video profile,
// whatever the frame and its pixels. The same outputs (converting each
// profile once more would double the time) carry what players read in the
// headers: the MPEG-4 level the job asked for, the FourCC of the DivX and
// Xvid profiles, and in MP4-family files the index ahead of the media data.
TEST_F(DeviceOutputTest, FactoryChoicesKeepTheShapeAndLabelTheStream) {
  const std::pair<const std::string*, double> sources[] = {{&m_wide, 16.0 / 9.0}, {&m_narrow, 4.0 / 3.0}};
  // The FourCCs the stand-alone players of each family match.
  const std::map<int, std::string> fourCcs{{406, "DX50"}, {407, "XVID"}};
  ForEachVideoProfile([&](int code) {
    const auto tag = fourCcs.find(code);
    for (const auto& [source, aspect] : sources) {
      SCOPED_TRACE(*source);
      const component::TOutputOptions out = Convert(code, *source);
      if (out.FileName.empty()) continue;
      const TPictureShape shape = Shape(out.FileName);
      EXPECT_NEAR(shape.innerAspect / aspect, 1.0, 0.01)
          << "inner " << shape.inner.width << "x" << shape.inner.height << " of " << shape.facts.width << "x"
          << shape.facts.height << " SAR " << shape.facts.sampleAspect.num << ":" << shape.facts.sampleAspect.den;

      if (out.VideoCodec == "mpeg4") {
        const std::string level = OptionValue(out, "vlevel");
        EXPECT_FALSE(level.empty());
        EXPECT_EQ(std::to_string(shape.facts.level), level);
      }
      if (tag != fourCcs.end()) {
        EXPECT_EQ(shape.facts.codecTag, FourCc(tag->second)) << tag->second;
      }
      EXPECT_TRUE(!IsMp4Family(out.FileName) || IndexFirst(out.FileName));
      std::filesystem::remove(out.FileName);
    }
  });
}

// "Full screen" chosen in the dialog still stretches the picture over the
// whole frame.
TEST_F(DeviceOutputTest, FullScreenChosenFillsTheFrame) {
  ForEachVideoProfile([&](int code) {
    StoreChoices(code, {}, zeFull);
    const component::TOutputOptions out = Convert(code, m_wide);
    if (out.FileName.empty()) return;
    const TPictureShape shape = Shape(out.FileName);
    EXPECT_EQ(shape.inner.width, shape.facts.width);
    EXPECT_EQ(shape.inner.height, shape.facts.height);
    std::filesystem::remove(out.FileName);
  });
}

// The DVD profile makes titles a disc authoring tool takes without a word:
// NTSC with the factory choices, PAL with PAL's size and rate chosen. The
// tool checks the sequence header's aspect (4:3 or 16:9 only), the norm's
// sizes and rates, the sound and the multiplex.
TEST_F(DeviceOutputTest, DvdOutputsMakeATitleWithoutWarnings) {
  if (std::system("command -v dvdauthor > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "dvdauthor is not installed (scripts/install-deps installs it)";
  constexpr int kDvdProfile = 401;
  struct Case {
    const char* norm;
    std::vector<std::pair<TComboChoice TProfileChoices::*, std::string>> entries;
    const std::string* source;
  };
  const Case cases[] = {
      {"NTSC", {}, &m_wide},
      {"PAL", {{&TProfileChoices::VideoSize, "720x576"}, {&TProfileChoices::FrameRate, "25"}}, &m_narrow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.norm);
    StoreChoices(kDvdProfile, c.entries, zeNone);
    const component::TOutputOptions out = Convert(kDvdProfile, *c.source);
    ASSERT_FALSE(out.FileName.empty());
    const std::string disc = m_home.dir().File(std::string("disc-") + c.norm);
    const std::string command = std::string("VIDEO_FORMAT=") + c.norm + " dvdauthor -o '" + disc + "' -t '" +
                                out.FileName + "' 2>&1";
    std::string report;
    FILE* tool = popen(command.c_str(), "r");
    ASSERT_NE(tool, nullptr);
    char line[512];
    while (std::fgets(line, sizeof line, tool)) report += line;
    const int status = pclose(tool);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    EXPECT_EQ(report.find("WARN"), std::string::npos) << report;
    EXPECT_EQ(report.find("ERR"), std::string::npos) << report;
    EXPECT_NE(report.find(std::string("TV standard: ") + (c.norm == std::string("PAL") ? "pal" : "ntsc")),
              std::string::npos)
        << report;
  }
}

// A tagged MP3 with album art: every sound profile whose file can hold tags
// keeps the title, artist, album, date, track, genre and comment; MP3 and
// M4A keep the picture too, and the M4A has its index first.
TEST_F(DeviceOutputTest, SoundProfilesKeepTheTagsAndTheCover) {
  const std::map<std::string, std::string> tags{
      {"title", "Night Drive"}, {"artist", "The Testers"}, {"album", "Fixtures"}, {"date", "2024"},
      {"track", "7"},           {"genre", "Ambient"},      {"comment", "made by the tests"},
  };
  const std::string song = Clip("song.mp3", {.container = "mp3",
                                             .seconds = kClipSeconds,
                                             .videoCodec = "",
                                             .width = 64,
                                             .height = 64,
                                             .audioCodec = "libmp3lame",
                                             .fileMetadata = {tags.begin(), tags.end()},
                                             .coverCodec = "mjpeg"});
  struct Case {
    int code;
    bool holdsTags;
    bool holdsCover;
  };
  const Case cases[] = {
      {500, true, true},  {501, true, false},  {502, true, true},  {503, true, false},
      {504, true, false}, {505, true, false}, {506, false, false},  // raw AC-3 has no place for either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("profile " + std::to_string(c.code));
    const component::TOutputOptions out = Convert(c.code, song);
    if (out.FileName.empty()) continue;
    const TStreamFacts facts = ReadFacts(out.FileName);
    if (c.holdsTags) {
      for (const auto& [key, value] : tags) {
        const auto found = facts.tags.find(key);
        EXPECT_TRUE(found != facts.tags.end() && found->second == value) << key;
      }
    }
    EXPECT_EQ(facts.coverPicture, c.holdsCover);
    EXPECT_FALSE(facts.hasVideo);
    EXPECT_TRUE(!IsMp4Family(out.FileName) || IndexFirst(out.FileName));
  }
}

}  // namespace
}  // namespace reelsmith::app
