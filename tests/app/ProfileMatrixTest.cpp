// Every profile of the shipped profile file converts a short 640x480 stereo
// clip with its factory choices (audio profiles also a sound-only file) and
// with each encoder entry it offers, and the output holds what the choices
// say.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ChoiceList.h"
#include "app/ConversionFixture.h"
#include "app/ConversionStart.h"
#include "app/FileAdding.h"
#include "app/JobBuilder.h"
#include "app/ProfileCatalogue.h"
#include "app/ProfileChoices.h"
#include "app/ScriptedPrompt.h"
#include "app/Settings.h"
#include "component/FFmpegLogger.h"
#include "component/FFmpegPtr.h"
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
  int videoLevel = -1;  // as the stream's parameters give it
};

int VideoLevel(const std::string& path) {
  AVFormatContext* opened = nullptr;
  if (ff::avformat.avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return -1;
  component::InputFormatPtr input(opened);
  if (ff::avformat.avformat_find_stream_info(opened, nullptr) < 0) return -1;
  for (unsigned i = 0; i < opened->nb_streams; ++i)
    if (opened->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return opened->streams[i]->codecpar->level;
  return -1;
}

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
    facts.videoLevel = VideoLevel(path);
  }
  if (facts.audioStreams > 0) facts.audioCodec = probe.GetAudioStreamInfo(-1).CodecName;
  facts.duration = probe.GetFileStreamInfo().Duration;
  return facts;
}

// Whether the probe's codec text names the codec of a stored encoder name
// (audio names through the job builder's own mapping): the probe gives the
// decoder's name, which is the codec's ("mpeg4") or its own ("msmpeg4").
bool NamesCodecOf(const std::string& codecText, const std::string& encoder) {
  const std::string name = AudioCodecForEncoder(encoder);
  const AVCodec* codec = ff::avcodec.avcodec_find_encoder_by_name(name.c_str());
  if (!codec) return false;
  const AVCodec* decoder = ff::avcodec.avcodec_find_decoder(codec->id);
  for (const char* known : {ff::avcodec.avcodec_get_name(codec->id), decoder ? decoder->name : ""})
    if (*known && codecText.rfind(known, 0) == 0) return true;
  return false;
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

  // Converts the picture clip with the choices stored for `code` and checks
  // the output against them; sound-only profiles also convert the sound
  // file when `withSoundFile`.
  void ConvertAndCheck(int code, bool withSoundFile) {
    const Facts facts = Convert(code, m_picture);
    ASSERT_TRUE(facts.readable);
    const std::string extension =
        "." + ReadProfileSetting(m_global.ProfileIniPath(), code, settings::profile::kFileExt);
    EXPECT_EQ(facts.extension, extension);
    EXPECT_NEAR(facts.duration, 1000000, 200000);
    const std::string videoEncoder = Parameter(code, settings::params::kVideoEncoder);
    const bool videoProfile = !videoEncoder.empty() && videoEncoder != "null";
    if (videoProfile) {
      ASSERT_EQ(facts.videoStreams, 1);
      EXPECT_TRUE(NamesCodecOf(facts.videoCodec, videoEncoder)) << facts.videoCodec;
      const std::string size = Parameter(code, settings::params::kVideoSize);
      if (size.find('x') != std::string::npos) {
        EXPECT_EQ(std::to_string(facts.width) + "x" + std::to_string(facts.height), size);
      }
      // H.264 carries the device's level, not the preset's.
      if (videoEncoder == "libx264") {
        const std::string level = ReadProfileSetting(m_global.ProfileIniPath(), code, settings::h264::kLevel);
        EXPECT_EQ(std::to_string(facts.videoLevel), level);
      }
    } else {
      EXPECT_EQ(facts.videoStreams, 0);
      if (withSoundFile) {
        const Facts sound = Convert(code, m_sound);
        ASSERT_TRUE(sound.readable);
        EXPECT_EQ(sound.audioStreams, 1);
        EXPECT_NEAR(sound.duration, 1000000, 200000);
      }
    }
    const std::string audioEncoder = Parameter(code, settings::params::kAudioEncoder);
    if (!audioEncoder.empty() && audioEncoder != "null") {
      ASSERT_EQ(facts.audioStreams, 1);
      EXPECT_TRUE(NamesCodecOf(facts.audioCodec, audioEncoder)) << facts.audioCodec;
    }
  }

  // Every profile code of the catalogue, with a trace naming it.
  template <typename Body>
  void ForEachProfile(Body body) {
    for (int group = 0; group < kProfileGroupCount; ++group) {
      for (std::size_t position = 0; position < GroupProfiles(group).size(); ++position) {
        const int code = ProfileCode(group, static_cast<int>(position));
        SCOPED_TRACE("profile " + std::to_string(code) + " " + std::string(ProfileNameByCode(code)));
        body(code);
      }
    }
  }

  std::string m_picture = m_home.dir().File("picture.mp4");
  std::string m_sound = m_home.dir().File("sound.m4a");
};

TEST_F(ProfileMatrixTest, EveryProfileConvertsWithItsFactoryChoices) {
  // The factory choices are stored before the first job of a profile.
  ForEachProfile([&](int code) { ConvertAndCheck(code, true); });
}

// Each encoder entry picked in the profile dialog, the other lists at their
// factory entries, as "&Ok" stores it.
TEST_F(ProfileMatrixTest, EveryEncoderEntryConverts) {
  const std::string profileFile = m_global.ProfileIniPath();
  ForEachProfile([&](int code) {
    const std::pair<const ProfileSetting*, TComboChoice TProfileChoices::*> lists[] = {
        {&settings::profile::kVideoEncoderList, &TProfileChoices::VideoEncoder},
        {&settings::profile::kAudioEncoderList, &TProfileChoices::AudioEncoder},
    };
    for (const auto& [list, choice] : lists) {
      const std::optional<TChoiceItems> entries = ReadChoiceList(profileFile, code, list->key);
      if (!entries) continue;
      for (std::size_t entry = 0; entry < entries->size(); ++entry) {
        TProfileChoices choices = FactoryChoices(profileFile, code);
        if ((choices.*choice).Entry == static_cast<int>(entry)) continue;  // the factory pass has it
        SCOPED_TRACE("entry " + (*entries)[entry]);
        choices.*choice = {static_cast<int>(entry), (*entries)[entry]};
        StoreProfileChoices(m_global.SettingsIniPath(), profileFile, code, std::string(ProfileNameByCode(code)),
                            choices);
        ConvertAndCheck(code, false);
      }
    }
  });
}

}  // namespace
}  // namespace reelsmith::app
