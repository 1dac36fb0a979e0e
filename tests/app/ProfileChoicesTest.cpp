/*
 * Checks how a profile's factory choices become a user's stored choices and how a job reads them
 * back. StoreFactoryChoicesWhenMissing reads the lists and factory indices of a profile's section
 * in the profile file. Only when the settings file lacks that section does it write a section of
 * the same name there. ReadJobParameters then combines both files and fills defaults for missing
 * keys, while VideoEncoderForEntry and AudioEncoderForEntry map lowered entry texts to encoder
 * names.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/IniFile.h"
#include "app/JobParameters.h"
#include "app/ProfileCatalogue.h"
#include "app/ProfileChoices.h"
#include "support/TempDir.h"

namespace reelsmith::app {
namespace {

using Section = std::map<std::string, std::string>;

// Each test gets its own temporary directory holding the settings file and the profile file.
class ProfileChoicesTest : public ::testing::Test {
 protected:
  // Writes each pair as a key of section FormatInfoSection(code) in the given file; a failed write
  // marks the test failed.
  void WriteSection(const std::string& path, int code, const Section& values) {
    for (const auto& [key, value] : values) ASSERT_TRUE(IniWriteString(path, FormatInfoSection(code), key, value));
  }
  // Reads from the settings file only; the "<absent>" default tells a missing key apart from one
  // stored as an empty string.
  std::string Read(int code, const std::string& key) {
    return IniReadString(m_settings, FormatInfoSection(code), key, "<absent>");
  }

  // Declared before the two paths because their initialisers call m_dir.File.
  test::TempDir m_dir;
  std::string m_settings = m_dir.File("reelsmithclipmill.ini");
  std::string m_profiles = m_dir.File("reelsmithformat.ini");
};

// An H.264 profile as shipped: factory entries pick the second size, H.264,
// stereo and 150 %; the audio bit-rate entry lies outside its list.
const Section kH264Profile{
    {"Format", "ipod"},
    {"FileExt", "mp4"},
    {"VideoSize", "as source,320x240,640x480"},
    {"iVideoSize", "1"},
    {"VideoBitRate", "as source,256,512,768"},
    {"iVideoBitRate", "2"},
    {"FrameRate", "as source,25,29.97"},
    {"iFrameRate", "2"},
    {"VideoEncoder", "MPEG-4,H264"},
    {"iVideoEncoder", "1"},
    {"SampleRate", "as source,44100,48000"},
    {"iSampleRate", "1"},
    {"AudioBitRate", "64,96,128"},
    {"iAudioBitRate", "7"},
    {"AudioEncoder", "AAC,OGG"},
    {"iAudioEncoder", "0"},
    {"Channel", "as source,mono 1 channel,stereo 2 channels"},
    {"iChannel", "2"},
    {"Volume", "50%,100%,150%"},
    {"iVolume", "2"},
    {"paraBitExact", "True"},
    {"paraLevel", "13"},
    {"paraGop", "abc"},
    {"paraQscale", "0"},
    {"paraCoder", "0"},
};

TEST_F(ProfileChoicesTest, MissingSectionGetsTheFactoryChoicesAsDefaultAndOkStoreThem) {
  WriteSection(m_profiles, 1, kH264Profile);
  ASSERT_TRUE(StoreFactoryChoicesWhenMissing(m_settings, m_profiles, 1));

  // Traced from kH264Profile: index 1 of the size list is "320x240", "H264" becomes "libx264",
  // "stereo 2 channels" gives "2" and "150%" gives 384, against 256 for 100%. iAudioBitRate 7 lies
  // past the three-item list, so -1 and an empty value are stored; paraGop "abc" and paraQscale 0
  // are dropped.
  const Section expected{
      {"Description", std::string(ProfileNameByCode(1))},
      {"iVideoSize", "1"},
      {"paraVideoSize", "320x240"},
      {"iVideoBitRate", "2"},
      {"paraVideoBitRate", "512"},
      {"iFrameRate", "2"},
      {"paraFrameRate", "29.97"},
      {"iVideoEncoder", "1"},
      {"paraVideoEncoder", "libx264"},
      // No zoom: the job builder's letterbox keeps the picture's shape.
      {"paraZoom", "<absent>"},
      {"iSampleRate", "1"},
      {"paraSampleRate", "44100"},
      {"iAudioBitRate", "-1"},
      {"paraAudioBitRate", ""},
      {"iAudioEncoder", "0"},
      {"paraAudioEncoder", "libfaac"},
      {"iChannel", "2"},
      {"paraChannel", "2"},
      {"iVolume", "2"},
      {"paraVolume", "384"},
      // The extras that pass their checks.
      {"paraBitExact", "True"},
      {"paraLevel", "13"},
      {"paraCoder", "0"},
      {"paraGop", "<absent>"},
      {"paraQscale", "<absent>"},
      {"paraMaxBitrate", "<absent>"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(Read(1, key), value) << key;

  // The job then reads them; the audio encoder is served by its successor later.
  const TJobParameters parameters = ReadJobParameters(m_settings, m_profiles, 1);
  EXPECT_EQ(parameters.User.VideoEncoder, "libx264");
  EXPECT_EQ(parameters.User.VideoSize, "320x240");
  // Zoom comes back as "lbox" although no paraZoom was stored, so the job supplies it itself.
  EXPECT_EQ(parameters.User.Zoom, "lbox");
  EXPECT_EQ(parameters.User.AudioEncoder, "libfaac");
  EXPECT_EQ(parameters.Profile.Format, "ipod");
}

TEST_F(ProfileChoicesTest, ExistingSectionIsLeftAlone) {
  WriteSection(m_profiles, 402, kH264Profile);
  WriteSection(m_settings, 402, {{"paraVideoEncoder", "mpeg4"}});
  // Section 402 already exists with one key, so false is returned and no factory key such as
  // Description is added beside it.
  EXPECT_FALSE(StoreFactoryChoicesWhenMissing(m_settings, m_profiles, 402));
  EXPECT_EQ(Read(402, "paraVideoEncoder"), "mpeg4");
  EXPECT_EQ(Read(402, "Description"), "<absent>");
}

// GSM at index 1 overrides the profile's rates and stereo entry: 8000 and one channel are stored
// though neither is in its lists, and the only volume entry, 100%, becomes 256.
TEST_F(ProfileChoicesTest, GsmForcesNarrowBandMono) {
  WriteSection(m_profiles, 503, {{"SampleRate", "44100,48000"}, {"Channel", "stereo 2 channels"},
                                 {"AudioEncoder", "MP3,GSM"}, {"iAudioEncoder", "1"}, {"Volume", "100%"}});
  ASSERT_TRUE(StoreFactoryChoicesWhenMissing(m_settings, m_profiles, 503));
  EXPECT_EQ(Read(503, "paraAudioEncoder"), "libgsm");
  EXPECT_EQ(Read(503, "paraSampleRate"), "8000");
  EXPECT_EQ(Read(503, "paraChannel"), "1");
  EXPECT_EQ(Read(503, "paraVolume"), "256");
  // No video encoder list: nothing stored, so the job makes sound only.
  EXPECT_EQ(Read(503, "paraVideoEncoder"), "<absent>");
  // Without a VideoEncoder list the index is still written, as -1, while the name key is left out.
  EXPECT_EQ(Read(503, "iVideoEncoder"), "-1");
}

// Profile 300 has no section in the profile file, yet a section is written: every index is -1,
// sizes and rates are empty strings, and encoder, channel, volume and zoom keys are not written.
TEST_F(ProfileChoicesTest, ProfileWithoutSectionStoresEmptyChoices) {
  ASSERT_TRUE(StoreFactoryChoicesWhenMissing(m_settings, m_profiles, 300));
  for (const char* key : {"iVideoSize", "iVideoBitRate", "iFrameRate", "iVideoEncoder", "iSampleRate",
                          "iAudioBitRate", "iChannel", "iVolume", "iAudioEncoder"})
    EXPECT_EQ(Read(300, key), "-1") << key;
  for (const char* key : {"paraVideoSize", "paraVideoBitRate", "paraFrameRate", "paraSampleRate", "paraAudioBitRate"})
    EXPECT_EQ(Read(300, key), "") << key;
  for (const char* key : {"paraVideoEncoder", "paraAudioEncoder", "paraChannel", "paraVolume"})
    EXPECT_EQ(Read(300, key), "<absent>") << key;
  EXPECT_EQ(Read(300, "paraZoom"), "<absent>");
}

// The maps take lower-case text and match it exactly, trailing space included: "pcm_mulaw " maps
// to "pcm_mulaw", while "pcm_mulaw" without the space gives no name.
TEST_F(ProfileChoicesTest, EntryTextsTranslateToEngineNames) {
  const std::pair<const char*, const char*> video[] = {
      {"mpeg-4", "mpeg4"}, {"xvid", "libxvid"}, {"h264", "libx264"}, {"wmv2", "wmv2"}, {"dvvideo", "dvvideo"},
  };
  for (const auto& [entry, name] : video) EXPECT_EQ(VideoEncoderForEntry(entry), name) << entry;
  const std::pair<const char*, const char*> audio[] = {
      {"mp3", "libmp3lame"}, {"ogg", "vorbis"},       {"aac", "libfaac"},       {"ac-3", "ac3"},
      {"wma2", "wmav2"},     {"pcm_mulaw ", "pcm_mulaw"}, {"ima adpcm(4-bit)", "adpcm_ima_qt"},
  };
  for (const auto& [entry, name] : audio) EXPECT_EQ(AudioEncoderForEntry(entry), name) << entry;
  EXPECT_EQ(VideoEncoderForEntry("MPEG-4"), std::nullopt);  // callers lower the text first
  EXPECT_EQ(AudioEncoderForEntry("pcm_mulaw"), std::nullopt);
}

// Only paraVideoEncoder is stored and the profile file has no section 1, so every other value is a
// ReadJobParameters default, such as "null" for size and format.
TEST_F(ProfileChoicesTest, JobDefaultsForAbsentKeys) {
  WriteSection(m_settings, 1, {{"paraVideoEncoder", "mpeg4"}});
  const TJobParameters video = ReadJobParameters(m_settings, m_profiles, 1);
  EXPECT_EQ(video.User.VideoSize, "null");
  EXPECT_EQ(video.User.VideoBitRate, "512");
  EXPECT_EQ(video.User.FrameRate, "29.97");
  EXPECT_EQ(video.User.Zoom, "lbox");
  EXPECT_EQ(video.User.SampleRate, "44100");
  EXPECT_EQ(video.User.AudioBitRate, "128");
  EXPECT_EQ(video.User.Channel, "2");
  EXPECT_EQ(video.User.Volume, "256");
  EXPECT_EQ(video.User.AudioEncoder, "");
  EXPECT_EQ(video.Profile.Format, "null");
  EXPECT_EQ(video.Profile.FileExt, "mp4");
  EXPECT_EQ(video.Profile.FallbackVideoBitRate, "256");

  // With a paraVideoEncoder of one space, the audio encoder default becomes "libfaac" instead of
  // the empty string seen for section 1.
  WriteSection(m_settings, 500, {{"paraVideoEncoder", " "}});
  EXPECT_EQ(ReadJobParameters(m_settings, m_profiles, 500).User.AudioEncoder, "libfaac");
}

}  // namespace
}  // namespace reelsmith::app
