// The conversion start and the file adder on generated clips, with the
// media libraries loaded as the program loads them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/ConversionFixture.h"
#include "app/ConversionStart.h"
#include "app/FileAdding.h"
#include "app/IniFile.h"
#include "app/ProfileCatalogue.h"
#include "app/ScriptedPrompt.h"
#include "app/Settings.h"
#include "component/FFmpegLogger.h"
#include "platform/FileSystem.h"
#include "probe/AVProbe.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"

namespace reelsmith::app {
namespace {

using Section = std::map<std::string, std::string>;

// 64x48 MPEG-4 with AAC stereo, 0.4 s.
test::ClipShape SmallClip() { return {.seconds = 0.4, .width = 64, .height = 48}; }

// -1 marks a fact not probed: the file could not be read, or it has no stream of that kind.
struct OutputFacts {
  int videoStreams = -1, width = -1, height = -1, audioStreams = -1, sampleRate = -1;
};

OutputFacts Probe(const std::string& path) {
  probe::TAVProbe probe;
  OutputFacts facts;
  // A file that cannot be opened fails the test and leaves every fact at -1.
  if (!probe.LoadFile(path, "")) {
    ADD_FAILURE() << path << ": " << probe.LastErrMsg();
    return facts;
  }
  facts.videoStreams = probe.VideoStreamCount();
  facts.audioStreams = probe.AudioStreamCount();
  if (facts.videoStreams > 0) {
    facts.width = probe.GetVideoStreamInfo(-1).Width;
    facts.height = probe.GetVideoStreamInfo(-1).Height;
  }
  if (facts.audioStreams > 0) facts.sampleRate = probe.GetAudioStreamInfo(-1).SampleRate;
  return facts;
}

class ConversionStartTest : public ConversionFixture {
 protected:
  // Writes the code as the current profile, the profile's lists into its section of the profile
  // file, and the user's stored choices into the section of the same name in the settings file. An
  // ASSERT inside this helper only leaves the helper, not the test.
  void UseProfile(int code, const Section& profile, const Section& user) {
    WriteSetting(m_global.SettingsIniPath(), settings::kFormatCode, code);
    for (const auto& [key, value] : profile)
      ASSERT_TRUE(IniWriteString(m_global.ProfileIniPath(), FormatInfoSection(code), key, value));
    for (const auto& [key, value] : user)
      ASSERT_TRUE(IniWriteString(m_global.SettingsIniPath(), FormatInfoSection(code), key, value));
  }

  std::string Clip(const std::string& name, const test::ClipShape& shape = SmallClip()) {
    const std::string path = m_home.dir().File(name);
    // The clip's folder, everything before the last '/', is created first; MakeClip returns an
    // empty text on success.
    platform::ForceDirectories(path.substr(0, path.rfind('/')));
    EXPECT_EQ(test::MakeClip(path, shape), "");
    return path;
  }

  edit::TlvFilesRecord Row(const std::string& source) {
    edit::TlvFilesRecord rec;
    rec.SourceFile = source;
    return rec;
  }

  // Runs the built tasks one after another in this thread; the indices of
  // the tasks that did not finish.
  std::vector<int> RunTasks() {
    std::vector<int> unfinished;
    // The handler captures the local `unfinished` by reference, so it is removed before returning;
    // tasks with a negative index are ignored.
    m_converter.SetOnTerminate([&](component::TFFBaseComponent*, const component::TTerminateInfo& info) {
      if (info.TaskIndex >= 0 && !info.Finished) unfinished.push_back(info.TaskIndex);
    });
    m_converter.StartTask(0);
    m_converter.SetOnTerminate(nullptr);
    // Clearing lets the next build start its tasks at index 0.
    m_converter.ClearTasks();
    return unfinished;
  }
};

// The i-keys name factory entries: iSampleRate 2 in "as source,44100,48000" is 48000,
// iAudioBitRate 2 gives 96, and iChannel 1 gives "mono 1 channel". Lists without an i-key use
// entry 0, such as 160x120 and 25, as the never-opened test expects.
const Section kMpeg4Profile{
    {"Format", "null"},
    {"FileExt", "mp4"},
    {"VideoSize", "160x120,320x240"},
    {"VideoBitRate", "as source,256,512"},
    {"FrameRate", "25,29.97"},
    {"VideoEncoder", "MPEG-4,H264"},
    {"SampleRate", "as source,44100,48000"},
    {"iSampleRate", "2"},
    {"AudioBitRate", "as source,64,96,128"},
    {"iAudioBitRate", "2"},
    {"AudioEncoder", "AAC"},
    {"Channel", "as source,mono 1 channel,stereo 2 channels"},
    {"iChannel", "1"},
    {"Volume", "100%"},
};

TEST_F(ConversionStartTest, RowsSharingABaseNameGetDistinctOutputsInOneRun) {
  // Both clips are named clip, in folders a and b; the second is Matroska, but both outputs take
  // the profile's mp4 extension.
  UseProfile(402, kMpeg4Profile,
             {{"paraVideoEncoder", "mpeg4"}, {"paraVideoSize", "160x120"}, {"paraZoom", "lbox"},
              {"paraAudioEncoder", "libfaac"}, {"paraVolume", "256"}});
  edit::TlvFilesRecord first = Row(Clip("a/clip.mp4"));
  edit::TlvFilesRecord second = Row(Clip("b/clip.mkv", {.container = "matroska", .seconds = 0.4, .width = 64,
                                                        .height = 48}));
  const TConversionRow rows[] = {{&first, true}, {&second, true}};

  const TConversionTasks tasks = BuildConversionTasks(m_converter, m_global, rows, m_prompt);
  EXPECT_EQ(tasks.TaskRows, (std::vector<int>{0, 1}));
  // The second output gets "_(new_1)" because the first name is already claimed in this run.
  EXPECT_EQ(tasks.OutputFiles, (std::vector<std::string>{m_out + "/clip_(new).mp4", m_out + "/clip_(new_1).mp4"}));
  EXPECT_TRUE(tasks.Failures.empty());
  // No question was asked, so the name clash is settled without the prompt.
  EXPECT_TRUE(m_prompt.questions.empty());
  EXPECT_EQ(RunTasks(), std::vector<int>{});
  for (const std::string& name : tasks.OutputFiles) {
    const OutputFacts facts = Probe(name);
    EXPECT_EQ(facts.width, 160) << name;
    EXPECT_EQ(facts.height, 120) << name;
    EXPECT_EQ(facts.audioStreams, 1) << name;
  }
}

TEST_F(ConversionStartTest, ProfileNeverOpenedConvertsWithItsFactoryChoices) {
  // There are no user keys, so the settings file holds no choices for code 403 yet.
  UseProfile(403, kMpeg4Profile, {});
  edit::TlvFilesRecord rec = Row(Clip("clip.mp4"));

  const TRowTask task = AddRowTask(m_converter, m_global, rec, m_prompt);
  ASSERT_EQ(task.TaskIndex, 0) << task.ErrorMessage;
  // Stored as the profile dialog's Default and Ok would, then used.
  const std::string section = FormatInfoSection(403);
  // Building the task wrote the factory choices into the settings section, just as Default
  // followed by Ok would.
  EXPECT_EQ(IniReadString(m_global.SettingsIniPath(), section, "paraVideoEncoder", ""), "mpeg4");
  EXPECT_EQ(IniReadString(m_global.SettingsIniPath(), section, "paraAudioEncoder", ""), "libfaac");
  EXPECT_EQ(rec.ZoomMode, "lbox");
  EXPECT_EQ(task.Out.VideoCodec, "mpeg4");
  EXPECT_EQ(task.Out.FrameSize, "160x120");
  EXPECT_EQ(task.Out.FrameRate, "25");
  // The stored encoder text and the codec handed to the task differ: "libfaac" is stored, while
  // "aac" is used.
  EXPECT_EQ(task.Out.AudioCodec, "aac");
  // 48000, 96000 and 1 come from entries 2, 2 and 1 of kMpeg4Profile's lists, with 96 Kbps
  // becoming 96000 bits per second.
  EXPECT_EQ(task.Out.AudioSampleRate, 48000);
  EXPECT_EQ(task.Out.AudioBitrate, 96000);
  EXPECT_EQ(task.Out.AudioChannels, 1);
  EXPECT_EQ(task.Out.FileName, m_out + "/clip_(new).mp4");
  EXPECT_TRUE(m_prompt.questions.empty());

  EXPECT_EQ(RunTasks(), std::vector<int>{});
  const OutputFacts facts = Probe(m_out + "/clip_(new).mp4");
  EXPECT_EQ(facts.width, 160);
  EXPECT_EQ(facts.height, 120);
  EXPECT_EQ(facts.sampleRate, 48000);
}

TEST_F(ConversionStartTest, SoundProfileDropsThePicture) {
  // An empty video encoder makes a sound-only task.
  UseProfile(502, {{"Format", "null"}, {"FileExt", "m4a"}},
             {{"paraVideoEncoder", ""}, {"paraAudioEncoder", "libfaac"}, {"paraSampleRate", "22050"}});
  edit::TlvFilesRecord rec = Row(Clip("clip.mp4"));
  const TRowTask task = AddRowTask(m_converter, m_global, rec, m_prompt);
  ASSERT_EQ(task.TaskIndex, 0) << task.ErrorMessage;
  // vn=1 drops the video; threads=0 because no threads setting is stored.
  EXPECT_EQ(task.In.ExtOptions, "vn=1\nthreads=0");
  EXPECT_EQ(RunTasks(), std::vector<int>{});
  const OutputFacts facts = Probe(m_out + "/clip_(new).m4a");
  EXPECT_EQ(facts.videoStreams, 0);
  EXPECT_EQ(facts.audioStreams, 1);
  EXPECT_EQ(facts.sampleRate, 22050);
}

// The "threads" setting gives the codec threads of every task: a positive
// count as stored, anything else the libraries' own choice (0).
TEST_F(ConversionStartTest, ThreadsSettingReachesEveryTask) {
  UseProfile(403, kMpeg4Profile, {});
  const std::string source = Clip("clip.mp4");
  const struct {
    const char* stored;  // nullptr: no key
    int threadCount;
  } cases[] = {{nullptr, 0}, {"0", 0}, {"1", 1}, {"3", 3}, {"-2", 0}, {"many", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "no key");
    if (c.stored) {
      ASSERT_TRUE(IniWriteString(m_global.SettingsIniPath(), "settings", "threads", c.stored));
    }
    edit::TlvFilesRecord rec = Row(source);
    const TConversionRow rows[] = {{&rec, true}};
    const TConversionTasks tasks = BuildConversionTasks(m_converter, m_global, rows, m_prompt);
    ASSERT_EQ(tasks.TaskRows, std::vector<int>{0});
    EXPECT_EQ(m_converter.Task(0).Options().threadCount, c.threadCount);
    // Clearing keeps each case's task at index 0.
    m_converter.ClearTasks();
  }
}

// The filter texts of the zoom modes, with the row's crops, as the engine
// and the libraries take them.
TEST_F(ConversionStartTest, ZoomModesWithCropsConvert) {
  // A 128x72 clip with no audio and 8 pixels cropped from each side leaves 112x72, which each zoom
  // mode must scale to 160x120.
  const std::string clip = Clip("wide.mp4", {.seconds = 0.4, .width = 128, .height = 72, .audioCodec = ""});
  for (const char* zoom : {"full", "lbox", "pan"}) {
    // paraZoom is overwritten on each pass, so each mode converts with the same other choices.
    UseProfile(402, kMpeg4Profile, {{"paraVideoEncoder", "mpeg4"}, {"paraVideoSize", "160x120"}, {"paraZoom", zoom}});
    edit::TlvFilesRecord rec = Row(clip);
    rec.CropLeft = rec.CropRight = 8;
    const TRowTask task = AddRowTask(m_converter, m_global, rec, m_prompt);
    ASSERT_EQ(task.TaskIndex, 0) << zoom << ": " << task.ErrorMessage;
    EXPECT_EQ(RunTasks(), std::vector<int>{}) << zoom;
    const OutputFacts facts = Probe(task.Out.FileName);
    EXPECT_EQ(facts.width, 160) << zoom;
    EXPECT_EQ(facts.height, 120) << zoom;
  }
}

TEST_F(ConversionStartTest, TasksFollowTheCheckedRowsThatCouldBeBuilt) {
  UseProfile(402, kMpeg4Profile, {{"paraVideoEncoder", "mpeg4"}, {"paraVideoSize", "160x120"}});
  const std::string notMedia = m_home.dir().File("notes.txt");
  std::ofstream(notMedia) << "not a clip";
  const std::string clip = Clip("clip.mp4");
  edit::TlvFilesRecord rec[] = {Row(clip), Row(clip), Row(notMedia), Row(clip)};
  // Row 1 is unchecked and skipped, and row 2 is not media and fails; rows 0 and 3 become tasks 0
  // and 1, which TaskRows maps back to their rows.
  const TConversionRow rows[] = {{&rec[0], true}, {&rec[1], false}, {&rec[2], true}, {&rec[3], true}};

  WriteSetting(m_global.SettingsIniPath(), settings::kPriority, 2);
  const TConversionTasks tasks = BuildConversionTasks(m_converter, m_global, rows, m_prompt);
  EXPECT_EQ(tasks.TaskRows, (std::vector<int>{0, 3}));
  ASSERT_EQ(tasks.Failures.size(), 1u);
  EXPECT_EQ(tasks.Failures[0].Row, 2);
  EXPECT_FALSE(tasks.Failures[0].ErrorMessage.empty());
  EXPECT_EQ(m_converter.TaskCount(), 2);
  // A stored priority of 2 gives ThreadPriority::Lower.
  EXPECT_EQ(m_converter.ThreadPriority(), platform::ThreadPriority::Lower);
  EXPECT_TRUE(m_converter.Preview());

  // A priority outside 0..3 leaves the component's as it is.
  WriteSetting(m_global.SettingsIniPath(), settings::kPriority, 7);
  // Only the first row is built; the count dropping from 2 to 1 shows that a build replaces the
  // earlier tasks.
  BuildConversionTasks(m_converter, m_global, std::span(rows, 1), m_prompt);
  EXPECT_EQ(m_converter.ThreadPriority(), platform::ThreadPriority::Lower);
  EXPECT_EQ(m_converter.TaskCount(), 1);
  m_converter.ClearTasks();
}

TEST_F(ConversionStartTest, AddedFileGetsItsRecord) {
  // Profile code 0 has only an extension; the zoom "pan" comes from the settings file.
  UseProfile(0, {{"FileExt", "mp4"}}, {{"paraZoom", "pan"}});
  const std::string clip = Clip("holiday.mov", {.container = "mov", .seconds = 2.5, .width = 64, .height = 48});
  const TFileAdding adding = ReadFileAdding(m_global);
  // ReadFileAdding gives this profile the destination suffix "_ipod.mp4".
  EXPECT_EQ(adding.DestinationExt, "_ipod.mp4");

  const TAddedFile added = CreateFileRecord(m_converter, m_global, adding, clip, 3, m_prompt);
  ASSERT_TRUE(added.Record) << added.ErrorMessage;
  edit::TlvFilesRecord expected;
  expected.BatchIndex = 3;
  expected.SourceFile = clip;
  expected.DestFile = m_out + "/holiday_(new)_ipod.mp4";
  // The 2.5-second clip is recorded as 2 whole seconds.
  expected.LengthSeconds = 2;
  expected.ZoomMode = "pan";
  EXPECT_EQ(*added.Record, expected);
  // Making a record adds no task.
  EXPECT_EQ(m_converter.TaskCount(), 0);

  // A folder gives no record and no message, unlike an unreadable file, which gives a message.
  const TAddedFile folder = CreateFileRecord(m_converter, m_global, adding, m_home.dir().path(), 0, m_prompt);
  EXPECT_FALSE(folder.Record);
  EXPECT_EQ(folder.ErrorMessage, "");

  const std::string notMedia = m_home.dir().File("notes.txt");
  std::ofstream(notMedia) << "not a clip";
  const TAddedFile unreadable = CreateFileRecord(m_converter, m_global, adding, notMedia, 1, m_prompt);
  EXPECT_FALSE(unreadable.Record);
  EXPECT_FALSE(unreadable.ErrorMessage.empty());
  EXPECT_EQ(m_converter.TaskCount(), 0);
}

}  // namespace
}  // namespace reelsmith::app
