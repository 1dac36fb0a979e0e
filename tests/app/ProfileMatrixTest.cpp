// Every profile of the shipped profile file, with its factory choices,
// converts a short 640x480 stereo clip (audio profiles also a sound-only
// file), and the output holds what the profile's choices say.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ConversionFixture.h"
#include "app/ConversionStart.h"
#include "app/FileAdding.h"
#include "app/JobBuilder.h"
#include "app/ProfileCatalogue.h"
#include "app/ScriptedPrompt.h"
#include "app/Settings.h"
#include "component/FFmpegLogger.h"
#include "probe/AVProbe.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"

namespace reelsmith::app {
namespace {

// What the probe says of a converted file.
struct Facts {
  bool readable = false;
  std::string extension;
  int videoStreams = 0, audioStreams = 0;
  std::string videoCodec, audioCodec;
  int width = -1, height = -1;
  std::int64_t duration = -1;
};

Facts Probe(const std::string& path) {
  Facts facts;
  probe::TAVProbe probe;
  if (!probe.LoadFile(path, "")) return facts;
  facts.readable = true;
  facts.extension = std::filesystem::path(path).extension().string();
  facts.videoStreams = probe.VideoStreamCount();
  facts.audioStreams = probe.AudioStreamCount();
  if (facts.videoStreams > 0) {
    const probe::TVideoStreamInfo video = probe.GetVideoStreamInfo(-1);
    facts.videoCodec = video.CodecName;
    facts.width = video.Width;
    facts.height = video.Height;
  }
  if (facts.audioStreams > 0) facts.audioCodec = probe.GetAudioStreamInfo(-1).CodecName;
  facts.duration = probe.GetFileStreamInfo().Duration;
  return facts;
}

// The codec name the probe shows for an encoder entry of the settings
// (stored audio names through the job builder's own mapping).
std::string CodecOfEncoder(const std::string& encoder) {
  const std::string name = AudioCodecForEncoder(encoder);
  const AVCodec* codec = ff::avcodec.avcodec_find_encoder_by_name(name.c_str());
  return codec ? ff::avcodec.avcodec_get_name(codec->id) : "";
}

class ProfileMatrixTest : public ConversionFixture {
 protected:
  void SetUp() override {
    ConversionFixture::SetUp();
    std::filesystem::copy_file(REELSMITH_SHIPPED_PROFILE_FILE, m_global.ProfileIniPath());
    ASSERT_EQ(test::MakeClip(m_picture, {.seconds = 1.0, .width = 640, .height = 480}), "");
    ASSERT_EQ(test::MakeClip(m_sound, {.seconds = 1.0, .videoCodec = ""}), "");
  }

  // Converts `source` with the profile; the output's facts.
  Facts Convert(int code, const std::string& source) {
    WriteSetting(m_global.SettingsIniPath(), settings::kFormatCode, code);
    edit::TlvFilesRecord row;
    row.SourceFile = source;
    const TConversionRow rows[] = {{&row, true}};
    const TConversionTasks tasks = BuildConversionTasks(m_converter, m_global, rows, m_prompt);
    if (!tasks.Failures.empty()) {
      ADD_FAILURE() << tasks.Failures[0].ErrorMessage;
      return {};
    }
    std::string error;
    m_converter.SetOnTerminate([&](component::TFFBaseComponent*, const component::TTerminateInfo& info) {
      if (info.TaskIndex >= 0 && (!info.Finished || info.ErrorOccurred)) error = info.ErrorMessage + " (not finished)";
    });
    m_converter.StartTask(0);
    m_converter.SetOnTerminate(nullptr);
    m_converter.ClearTasks();
    EXPECT_EQ(error, "");
    const std::string output = tasks.OutputFiles.at(0);
    Facts facts = Probe(output);
    std::filesystem::remove(output);
    return facts;
  }

  std::string Parameter(int code, const ProfileSetting& setting) {
    return ReadProfileSetting(m_global.SettingsIniPath(), code, setting);
  }

  std::string m_picture = m_home.dir().File("picture.mp4");
  std::string m_sound = m_home.dir().File("sound.m4a");
};

TEST_F(ProfileMatrixTest, EveryProfileConvertsWithItsFactoryChoices) {
  for (int group = 0; group < kProfileGroupCount; ++group) {
    for (std::size_t position = 0; position < GroupProfiles(group).size(); ++position) {
      const int code = ProfileCode(group, static_cast<int>(position));
      SCOPED_TRACE("profile " + std::to_string(code) + " " + std::string(ProfileNameByCode(code)));
      const Facts facts = Convert(code, m_picture);
      ASSERT_TRUE(facts.readable);
      // The factory choices are in the settings now (stored before the first job).
      const std::string extension =
          "." + ReadProfileSetting(m_global.ProfileIniPath(), code, settings::profile::kFileExt);
      EXPECT_EQ(facts.extension, extension);
      EXPECT_NEAR(facts.duration, 1000000, 200000);
      const std::string videoEncoder = Parameter(code, settings::params::kVideoEncoder);
      const bool videoProfile = !videoEncoder.empty() && videoEncoder != "null";
      if (videoProfile) {
        ASSERT_EQ(facts.videoStreams, 1);
        EXPECT_EQ(facts.videoCodec.rfind(CodecOfEncoder(videoEncoder), 0), 0u) << facts.videoCodec;
        const std::string size = Parameter(code, settings::params::kVideoSize);
        if (size.find('x') != std::string::npos) {
          EXPECT_EQ(std::to_string(facts.width) + "x" + std::to_string(facts.height), size);
        }
      } else {
        EXPECT_EQ(facts.videoStreams, 0);
        const Facts sound = Convert(code, m_sound);
        ASSERT_TRUE(sound.readable);
        EXPECT_EQ(sound.audioStreams, 1);
        EXPECT_NEAR(sound.duration, 1000000, 200000);
      }
      const std::string audioEncoder = Parameter(code, settings::params::kAudioEncoder);
      if (!audioEncoder.empty() && audioEncoder != "null") {
        ASSERT_EQ(facts.audioStreams, 1);
        EXPECT_EQ(facts.audioCodec.rfind(CodecOfEncoder(audioEncoder), 0), 0u) << facts.audioCodec;
      }
    }
  }
}

}  // namespace
}  // namespace reelsmith::app
