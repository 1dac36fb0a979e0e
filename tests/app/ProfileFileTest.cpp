// The shipped profile file against the catalogue and the media libraries
// this machine loads: every profile of the catalogue has its section, a
// container the libraries can write with an extension that names the same
// kind of file, lists the profile dialog and the job builder can read,
// factory choices inside their lists, and only encoder entries that stand
// for an encoder of the libraries. Whether each entry really converts is
// the conversion matrix's business; nothing is converted here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ChoiceList.h"
#include "app/IniFile.h"
#include "app/JobBuilder.h"
#include "app/ProfileCatalogue.h"
#include "app/ProfileChoices.h"
#include "app/TextValues.h"
#include "component/FFmpegLoader.h"

namespace reelsmith::app {
namespace {

const std::string kProfileFile = REELSMITH_PROFILE_FILE;

constexpr char kAsSource[] = "as source";

// The nine lists with the key of their factory choice.
struct TListKeys {
  const char* list;
  const char* factory;
};
constexpr std::array<TListKeys, 9> kLists{{
    {"VideoSize", "iVideoSize"},
    {"VideoBitRate", "iVideoBitRate"},
    {"FrameRate", "iFrameRate"},
    {"VideoEncoder", "iVideoEncoder"},
    {"AudioBitRate", "iAudioBitRate"},
    {"SampleRate", "iSampleRate"},
    {"AudioEncoder", "iAudioEncoder"},
    {"Channel", "iChannel"},
    {"Volume", "iVolume"},
}};

// Stored video encoder names that the job builder does not hand to the
// engine: the output gets the container's default encoder, so such an
// entry would not say what the output holds.
constexpr std::array<std::string_view, 6> kContainerDefaultEncoders{"3gp", "3g2", "mov", "flv", "swf", "wmv3"};

// The disc set-ups "Format" may name instead of a muxer, and the muxer
// each writes with.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kTargetMuxers{{
    {"ntsc-dvd", "dvd"},
    {"pal-dvd", "dvd"},
    {"ntsc-vcd", "vcd"},
    {"pal-vcd", "vcd"},
    {"ntsc-svcd", "svcd"},
    {"pal-svcd", "svcd"},
}};

constexpr std::array<std::string_view, 3> kChannelEntries{"as source", "mono 1 channel", "stereo 2 channels"};
constexpr std::array<std::string_view, 12> kVolumeEntries{"25%",  "50%",  "75%",  "100%", "125%", "150%",
                                                          "175%", "200%", "250%", "300%", "350%", "400%"};

// The H.264 extras and the least value each may hold.
struct TExtraKey {
  const char* key;
  int least;
};
constexpr std::array<TExtraKey, 4> kH264Extras{{
    {"paraLevel", 10},
    {"paraCoder", 0},
    {"paraMaxBitrate", 1},
    {"paraBufferSize", 1},
}};

std::vector<int> CatalogueCodes() {
  std::vector<int> codes;
  for (int group = 0; group < kProfileGroupCount; ++group)
    for (size_t position = 0; position < GroupProfiles(group).size(); ++position)
      codes.push_back(ProfileCode(group, static_cast<int>(position)));
  return codes;
}

bool Contains(const auto& names, std::string_view name) { return std::ranges::find(names, name) != names.end(); }

bool InCommaList(const char* list, const std::string& name) {
  if (list == nullptr) return false;
  std::istringstream items(list);
  for (std::string item; std::getline(items, item, ',');)
    if (item == name) return true;
  return false;
}

std::string MuxerName(const std::string& format) {
  const auto target = std::ranges::find(kTargetMuxers, std::string_view(format),
                                        &std::pair<std::string_view, std::string_view>::first);
  return target == kTargetMuxers.end() ? format : std::string(target->second);
}

bool PositiveNumber(const std::string& text) {
  const std::optional<TReal> value = ParseNumber(text);
  return value && *value > 0;
}

bool PositiveWholeNumber(const std::string& text) {
  const std::optional<int> value = ParseWholeNumber(text);
  return value && *value > 0;
}

// A size the profile dialog accepts: even, non-zero width and height.
bool EvenFrameSize(const std::string& text) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const std::optional<int> width = ParseWholeNumber(text.substr(0, x));
  const std::optional<int> height = ParseWholeNumber(text.substr(x + 1));
  return width && height && *width > 0 && *height > 0 && *width % 2 == 0 && *height % 2 == 0;
}

// Whether an item of `list` holds a value the job builder can use.
bool ReadableItem(const std::string& list, const std::string& item, bool first) {
  if (list == "VideoSize") return EvenFrameSize(item);
  if (list == "Channel") return Contains(kChannelEntries, item);
  if (list == "Volume") return Contains(kVolumeEntries, item);
  if (list == "VideoEncoder" || list == "AudioEncoder") return !item.empty();
  // The rates: "as source" only first, where the range rule skips it.
  if (item == kAsSource) return first;
  return list == "FrameRate" || list == "AudioBitRate" ? PositiveNumber(item) : PositiveWholeNumber(item);
}

const AVCodec* EncoderOfType(const std::string& name, AVMediaType type) {
  const AVCodec* codec = ff::avcodec.avcodec_find_encoder_by_name(name.c_str());
  return codec != nullptr && codec->type == type ? codec : nullptr;
}

class ProfileFileTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(component::FFmpegLoader().LoadLibs(component::kConverterLibraries))
        << component::FFmpegLoader().LastError();
  }
  void SetUp() override { ASSERT_TRUE(IniHasSection(kProfileFile, FormatInfoSection(GetParam()))); }

  std::string Read(const std::string& key) const {
    return IniReadString(kProfileFile, FormatInfoSection(GetParam()), key, "");
  }
  std::optional<TChoiceItems> List(const std::string& key) const {
    return ReadChoiceList(kProfileFile, GetParam(), key);
  }
};

TEST_P(ProfileFileTest, ContainerIsAMuxerAndTheExtensionNamesItsKindOfFile) {
  const std::string format = Read("Format");
  const std::string extension = Read("FileExt");
  ASSERT_FALSE(extension.empty());
  EXPECT_EQ(extension.find('.'), std::string::npos) << extension;

  const std::string muxerName = MuxerName(format);
  const AVOutputFormat* muxer = ff::avformat.av_guess_format(muxerName.c_str(), nullptr, nullptr);
  ASSERT_NE(muxer, nullptr) << "no muxer " << muxerName;
  ASSERT_EQ(std::string(muxer->name), muxerName);

  // Where neither the job builder nor a disc set-up forces the container,
  // the extension chooses it; "ipod" writes an .mp4 as "mp4" does, "dvd"
  // an .mpg as "mpeg" does.
  const std::string fileName = "x." + extension;
  const AVOutputFormat* byExtension = ff::avformat.av_guess_format(nullptr, fileName.c_str(), nullptr);
  const bool sameKind = byExtension != nullptr && byExtension->mime_type != nullptr && muxer->mime_type != nullptr &&
                        std::strcmp(byExtension->mime_type, muxer->mime_type) == 0;
  EXPECT_TRUE(InCommaList(muxer->extensions, extension) || sameKind)
      << muxerName << " with ." << extension << " (." << extension << " chooses "
      << (byExtension ? byExtension->name : "nothing") << ")";
}

TEST_P(ProfileFileTest, ListsFactoryChoicesAndEncodersAreUsable) {
  const bool withVideo = List("VideoEncoder").has_value();
  for (const char* videoList : {"VideoSize", "FrameRate"})
    EXPECT_EQ(List(videoList).has_value(), withVideo) << videoList;
  if (!withVideo) {
    EXPECT_FALSE(List("VideoBitRate").has_value());
  }
  for (const char* soundList : {"SampleRate", "AudioEncoder", "Channel", "Volume"})
    EXPECT_TRUE(List(soundList).has_value()) << soundList;

  for (const TListKeys& keys : kLists) {
    SCOPED_TRACE(keys.list);
    const std::optional<TChoiceItems> items = List(keys.list);
    if (!items) continue;
    ASSERT_FALSE(items->empty());
    for (size_t i = 0; i < items->size(); ++i)
      EXPECT_TRUE(ReadableItem(keys.list, (*items)[i], i == 0)) << '"' << (*items)[i] << '"';
    const int factory = IniReadInteger(kProfileFile, FormatInfoSection(GetParam()), keys.factory, -1);
    EXPECT_TRUE(factory >= 0 && factory < static_cast<int>(items->size())) << keys.factory << "=" << factory;
  }

  for (const std::string& entry : List("VideoEncoder").value_or(TChoiceItems{})) {
    const std::optional<std::string> stored = VideoEncoderForEntry(AsciiLower(entry));
    ASSERT_TRUE(stored) << "video encoder entry " << entry;
    EXPECT_FALSE(Contains(kContainerDefaultEncoders, *stored)) << entry;
    EXPECT_NE(EncoderOfType(*stored, AVMEDIA_TYPE_VIDEO), nullptr) << entry << " -> " << *stored;
  }
  for (const std::string& entry : List("AudioEncoder").value_or(TChoiceItems{})) {
    const std::optional<std::string> stored = AudioEncoderForEntry(AsciiLower(entry));
    ASSERT_TRUE(stored) << "audio encoder entry " << entry;
    const std::string codec = AudioCodecForEncoder(*stored);
    EXPECT_NE(EncoderOfType(codec, AVMEDIA_TYPE_AUDIO), nullptr) << entry << " -> " << codec;
  }
}

TEST_P(ProfileFileTest, FallbacksAreTheFactoryValuesAndExtrasComeWithH264) {
  // A fallback replaces an "as source" that does not fit: the profile's
  // factory value; without a list it leaves the rate to the encoder.
  struct TFallback {
    const char* key;
    const char* list;
    const char* factory;
  };
  for (const TFallback& fallback : {TFallback{"paraVideoBitRate", "VideoBitRate", "iVideoBitRate"},
                                    TFallback{"paraAudioBitRate", "AudioBitRate", "iAudioBitRate"},
                                    TFallback{"paraSampleRate", "SampleRate", "iSampleRate"}}) {
    const std::optional<TChoiceItems> items = List(fallback.list);
    const std::string value = Read(fallback.key);
    if (items) {
      const int factory = IniReadInteger(kProfileFile, FormatInfoSection(GetParam()), fallback.factory, -1);
      ASSERT_TRUE(factory >= 0 && factory < static_cast<int>(items->size())) << fallback.factory;
      EXPECT_EQ(value, (*items)[static_cast<size_t>(factory)]) << fallback.key;
    } else {
      EXPECT_TRUE(value.empty() || value == kAsSource) << fallback.key << "=" << value;
    }
  }

  const std::optional<TChoiceItems> encoders = List("VideoEncoder");
  const bool offersH264 = encoders && std::ranges::any_of(*encoders, [](const std::string& entry) {
                            return VideoEncoderForEntry(AsciiLower(entry)) == "libx264";
                          });
  for (const TExtraKey& extra : kH264Extras) {
    const std::string value = Read(extra.key);
    if (!offersH264) {
      EXPECT_EQ(value, "") << extra.key;
      continue;
    }
    const std::optional<int> number = ParseWholeNumber(value);
    EXPECT_TRUE(number && *number >= extra.least) << extra.key << "=" << value;
  }
}

// The MPEG-4 Part 2 keys come with an MPEG-4 Part 2 encoder entry: a
// four-letter FourCC, a peak rate and a buffer in whole numbers; every
// average the list offers lies within the peak.
TEST_P(ProfileFileTest, Mpeg4LimitsComeWithMpeg4) {
  const std::optional<TChoiceItems> encoders = List("VideoEncoder");
  const bool offersMpeg4 = encoders && std::ranges::any_of(*encoders, [](const std::string& entry) {
                             const std::optional<std::string> stored = VideoEncoderForEntry(AsciiLower(entry));
                             return stored == "mpeg4" || stored == "libxvid";
                           });
  const std::string tag = Read("VideoTag");
  const std::string peak = Read("Mpeg4MaxBitrate");
  const std::string buffer = Read("Mpeg4BufferSize");
  if (!offersMpeg4) {
    EXPECT_EQ(tag + peak + buffer, "");
    return;
  }
  EXPECT_TRUE(tag.empty() || tag.size() == 4) << tag;
  for (const std::string& value : {peak, buffer}) EXPECT_TRUE(value.empty() || PositiveWholeNumber(value)) << value;
  if (peak.empty()) return;
  for (const std::string& rate : List("VideoBitRate").value_or(TChoiceItems{})) {
    if (rate == kAsSource) continue;
    EXPECT_LE(ParseWholeNumber(rate).value_or(0) * 1000LL, *ParseWholeNumber(peak)) << rate;
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ProfileFileTest, ::testing::ValuesIn(CatalogueCodes()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Code" + std::to_string(info.param); });

// A DVD title set holds only the DVD-Video sizes, the norms' frame rates
// without pulldown and 48 kHz sound.
TEST(ProfileFileDvd, ListsHoldWhatTheDiscTakes) {
  constexpr std::array<std::string_view, 8> kDvdSizes{"720x480", "704x480", "352x480", "352x240",
                                                      "720x576", "704x576", "352x576", "352x288"};
  int dvdProfiles = 0;
  for (const int code : CatalogueCodes()) {
    if (!IniReadString(kProfileFile, FormatInfoSection(code), "Format", "").ends_with("-dvd")) continue;
    SCOPED_TRACE("profile " + std::to_string(code));
    ++dvdProfiles;
    for (const std::string& size : ReadChoiceList(kProfileFile, code, "VideoSize").value_or(TChoiceItems{}))
      EXPECT_TRUE(Contains(kDvdSizes, size)) << size;
    for (const std::string& rate : ReadChoiceList(kProfileFile, code, "FrameRate").value_or(TChoiceItems{}))
      EXPECT_TRUE(rate == "25" || rate == "29.97") << rate;
    EXPECT_EQ(ReadChoiceList(kProfileFile, code, "SampleRate"), TChoiceItems{"48000"});
  }
  EXPECT_GT(dvdProfiles, 0);
}

}  // namespace
}  // namespace reelsmith::app
