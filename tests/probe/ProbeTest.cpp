/*
 * Tests TAVProbe on the shared sample media. The cases cover missing libraries, queries made
 * before any file is loaded, stream counts, per-stream records, the error messages for bad stream
 * indices and bad inputs, the information text, borrowed contexts and file names in many scripts.
 * The converter libraries are loaded once per suite, and every test is skipped when the media
 * directory is absent. Each failed load must set a message and leave the probe with no file, which
 * StreamCount shows by returning -1.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "component/FFmpegLoader.h"
#include "probe/AVProbe.h"
#include "support/SpecialFiles.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace reelsmith::probe {
namespace {

namespace fs = std::filesystem;
using component::FFmpegLoader;

const std::string kMedia = REELSMITH_SHARED_MEDIA;

class ProbeTest : public ::testing::Test {
 protected:
  // The test that unloads these libraries loads them again at its end, so the tests after it still
  // have them.
  static void SetUpTestSuite() { ASSERT_TRUE(FFmpegLoader().LoadLibs(component::kConverterLibraries)); }
  void SetUp() override {
    if (!fs::is_directory(kMedia)) GTEST_SKIP() << "no sample media at " << kMedia;
  }
  static bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
  }

  // The fixture is created anew for each test, so no file stays loaded from one test to the next.
  TAVProbe m_probe;
  test::TempDir m_dir;
};

// The reload at the end also runs after a failed expectation, because EXPECT and ADD_FAILURE do
// not return. An exception of any other type escapes and fails the test.
TEST_F(ProbeTest, WithoutLibrariesLoadingThrowsNamingTheFirstMissing) {
  FFmpegLoader().UnloadLibs(component::kConverterLibraries);
  try {
    m_probe.LoadFile(kMedia + "/ac3-5.1-48k.ac3", "");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "LibAVCodec not loaded.");
  }
  ASSERT_TRUE(FFmpegLoader().LoadLibs(component::kConverterLibraries));
}

TEST_F(ProbeTest, WithoutAFileEveryQueryFails) {
  EXPECT_EQ(m_probe.InfoText(), "");
  EXPECT_EQ(m_probe.LastErrMsg(), "file not loaded.");
  // Index -1 asks for the first stream of that kind; in other tests it finds the file's video
  // stream, or fails with "no video stream." when the file has none.
  const TVideoStreamInfo video = m_probe.GetVideoStreamInfo(-1);
  EXPECT_EQ(video.Width, -1);
  EXPECT_EQ(video.AspectRatio, -1.0f);
  EXPECT_EQ(m_probe.GetFileStreamInfo().Duration, -1);
  EXPECT_EQ(m_probe.StreamCount(), -1);
  EXPECT_EQ(m_probe.FileSize(), -1);
  EXPECT_EQ(m_probe.DefaultStream(), -1);
}

TEST_F(ProbeTest, CountsStreamsByKind) {
  // The file has 11 streams: video at 0, audio at 1 and 8, and subtitles in the other eight slots.
  // Index 11 is past the end and answers false instead of failing.
  ASSERT_TRUE(m_probe.LoadFile(kMedia + "/h264-aac-2audio-8srt-subs.mkv", "")) << m_probe.LastErrMsg();
  EXPECT_EQ(m_probe.VideoStreamCount(), 1);
  EXPECT_EQ(m_probe.AudioStreamCount(), 2);
  EXPECT_EQ(m_probe.SubtitleStreamCount(), 8);
  EXPECT_EQ(m_probe.FirstVideoStreamIndex(), 0);
  EXPECT_EQ(m_probe.FirstAudioStreamIndex(), 1);
  EXPECT_EQ(m_probe.FirstSubtitleStreamIndex(), 2);
  EXPECT_EQ(m_probe.FileSize(), 2068227);
  EXPECT_EQ(m_probe.FormatShortName(), "matroska,webm");
  EXPECT_TRUE(m_probe.IsVideoStream(0));
  EXPECT_TRUE(m_probe.IsAudioStream(8));
  EXPECT_FALSE(m_probe.IsAudioStream(2));
  EXPECT_FALSE(m_probe.IsAudioStream(11));
}

TEST_F(ProbeTest, StreamRecordsOfAVideoFile) {
  ASSERT_TRUE(m_probe.LoadFile(kMedia + "/mpeg2-xdcamhd-1440x1080-anamorphic.mov", "")) << m_probe.LastErrMsg();
  const TVideoStreamInfo video = m_probe.GetVideoStreamInfo(-1);
  EXPECT_EQ(video.Width, 1440);
  EXPECT_EQ(video.Height, 1080);
  // 1440 × 4/3 = 1920 and 1920/1080 = 16/9: the aspect ratio is the displayed one, not 1440/1080.
  EXPECT_NEAR(video.AspectRatio, 16.0 / 9.0, 1e-4);  // SAR 4:3 on 1440x1080
  EXPECT_EQ(video.FrameRateNum * 1.0 / video.FrameRateDen, 25.0);
  // rfind at position 0 is a prefix test: the codec name starts with "mpeg2video(".
  EXPECT_EQ(video.CodecName.rfind("mpeg2video(", 0), 0u) << video.CodecName;
  EXPECT_NEAR(video.Duration, 1000000, 50000);

  // This file has no audio, so the failed query returns -1 fields and sets the message.
  const TAudioStreamInfo none = m_probe.GetAudioStreamInfo(-1);
  EXPECT_EQ(m_probe.LastErrMsg(), "no audio stream.");
  EXPECT_EQ(none.SampleRate, -1);
}

TEST_F(ProbeTest, StreamIndexErrors) {
  ASSERT_TRUE(m_probe.LoadFile(kMedia + "/ac3-5.1-48k.ac3", ""));
  const TAudioStreamInfo audio = m_probe.GetAudioStreamInfo(-1);
  EXPECT_EQ(audio.Channels, 6);
  EXPECT_EQ(audio.SampleRate, 48000);
  EXPECT_EQ(m_probe.DefaultStream(), 0);

  struct Case {
    int index;
    bool audio;
    const char* message;
  };
  // An index is checked against the stream count before the stream's kind. On this one-stream
  // sound file, index 1 is reported as invalid, and only index 0 reaches the "not video" message.
  const Case cases[] = {{-1, false, "no video stream."},
                        {5, true, "stream index #5 is invalid."},
                        {1, false, "stream index #1 is invalid."},
                        {0, false, "stream #0 is not video stream."}};
  for (const Case& c : cases) {
    if (c.audio) {
      EXPECT_EQ(m_probe.GetAudioStreamInfo(c.index).Channels, -1);
    } else {
      const TVideoStreamInfo video = m_probe.GetVideoStreamInfo(c.index);
      EXPECT_EQ(video.Width, -1);
      EXPECT_EQ(video.CodecName, "");
    }
    EXPECT_EQ(m_probe.LastErrMsg(), c.message) << c.index;
  }

  // This file's stream 0 is not audio, so the same kind check is made the other way round.
  ASSERT_TRUE(m_probe.LoadFile(kMedia + "/prores422-proxy-quicktime.mov", ""));
  m_probe.GetAudioStreamInfo(0);
  EXPECT_EQ(m_probe.LastErrMsg(), "stream #0 is not audio stream.");
}

TEST_F(ProbeTest, InformationTextOfABroadcastStream) {
  const std::string file = kMedia + "/mpeg2-mp2-1080p24-broadcast.ts";
  ASSERT_TRUE(m_probe.LoadFile(file, ""));
  const std::string text = m_probe.InfoText();
  // Each entry must occur somewhere in the text. Lines are separated by CRLF, so a leading "\r\n"
  // pins an entry to the start of a line.
  const char* lines[] = {
      "File Name: ",
      "\r\nFormat Name: mpegts\r\n",
      "\r\nFile Size: 1.83 MB\r\n",
      "\r\nDuration: 00:00:02.512\r\n",
      "\r\nStartTime: 1.514089\r\n",
      "\r\nProgram 1 FFmpeg@Service01\r\n  Metadata:\r\n",
      "\r\n    service_provider: FFmpeg\r\n",
      "\r\nStream #0[0x100], 1/90000: Video: mpeg2video",
      ", 24 fps, 24 tbr, 90k tbn, StartTime: 1.525000, Duration: 00:00:02.500\r\n",
      "\r\nStream #1[0x101], 1/90000: Audio: mp2",
  };
  for (const char* line : lines) EXPECT_TRUE(Contains(text, line)) << line << "\n--- in ---\n" << text;
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // Each stream is listed once, under its program.
  EXPECT_EQ(text.find("Stream #0"), text.rfind("Stream #0"));
}

TEST_F(ProbeTest, AStreamWhoseOnlyTagIsItsLanguageShowsNoMetadataBlock) {
  ASSERT_TRUE(m_probe.LoadFile(kMedia + "/vc1-wmapro-720p.wmv", ""));
  const std::string text = m_probe.InfoText();
  const std::size_t stream = text.find("Stream #1(eng)");
  ASSERT_NE(stream, std::string::npos) << text;
  // next is the start of the line after the stream line. The 11 compared characters are exactly "
  // Metadata:".
  const std::size_t next = text.find("\r\n", stream) + 2;
  EXPECT_NE(text.compare(next, 11, "  Metadata:"), 0) << text;
}

TEST_F(ProbeTest, CloseLeavesAnAttachedContextOpen) {
  AVFormatContext* context = nullptr;
  ASSERT_GE(ff::avformat.avformat_open_input(&context, (kMedia + "/ac3-5.1-48k.ac3").c_str(), nullptr, nullptr), 0);
  // owner closes the context at the end of the test; the probe only borrows it, so Close must not
  // free it.
  component::InputFormatPtr owner(context);
  ASSERT_GE(ff::avformat.avformat_find_stream_info(context, nullptr), 0);
  m_probe.AttachContext(context);
  EXPECT_EQ(m_probe.AudioStreamCount(), 1);
  EXPECT_EQ(m_probe.GetAudioStreamInfo(-1).SampleRate, 48000);
  m_probe.Close();
  EXPECT_EQ(m_probe.StreamCount(), -1);
  component::PacketPtr packet(ff::avcodec.av_packet_alloc());
  // Reading a packet after Close shows that the borrowed context is still open.
  EXPECT_GE(ff::avformat.av_read_frame(context, packet.get()), 0) << "the task's input must stay usable";
}

TEST_F(ProbeTest, NamesOfEveryKindOpen) {
  // Cyrillic, Japanese and emoji names, plus names with colons, which FFmpeg's URL parsing can
  // read as a protocol prefix, and names with doubled or trailing spaces.
  const char* names[] = {"Клип.ac3", "日本語 クリップ.ac3", "clip 🎬.ac3", "clip 10:30.ac3", "a:b.ac3", "with  spaces .ac3"};
  for (const char* name : names) {
    const std::string path = m_dir.File(name);
    fs::copy_file(kMedia + "/ac3-5.1-48k.ac3", path);
    EXPECT_TRUE(m_probe.LoadFile(path, "")) << name << ": " << m_probe.LastErrMsg();
    EXPECT_EQ(m_probe.FileName(), path);
    // Every name is a copy of the same 13354-byte file.
    EXPECT_EQ(m_probe.FileSize(), 13354);
  }
  // A relative name with a colon, as typed.
  const fs::path previous = fs::current_path();
  // The working directory changes so that the bare relative name resolves. The directory is
  // restored afterwards, and FileName keeps the name exactly as it was given.
  fs::current_path(m_dir.path());
  EXPECT_TRUE(m_probe.LoadFile("a:b.ac3", "")) << m_probe.LastErrMsg();
  EXPECT_EQ(m_probe.FileName(), "a:b.ac3");
  fs::current_path(previous);
}

TEST_F(ProbeTest, BadInputFailsWithAMessageAndLeavesNoFile) {
  std::ofstream(m_dir.File("empty.mp4")).close();
  {
    std::ofstream random(m_dir.File("random.avi"), std::ios::binary);
    // The fixed seed writes the same 64 KiB of bytes on every run.
    std::mt19937 generator(7);
    for (int i = 0; i < 65536; ++i) random.put(static_cast<char>(generator()));
  }
  // A directory that carries a media extension.
  fs::create_directory(m_dir.File("folder.mkv"));
  struct Case {
    std::string path;
    std::string format;
    std::string message;  // empty: any message
  };
  // An empty message accepts any text. The given messages are the path, then ": ", then the
  // reason.
  const Case cases[] = {
      {m_dir.File("missing.mp4"), "", m_dir.File("missing.mp4") + ": No such file or directory"},
      {m_dir.File("empty.mp4"), "", ""},
      {m_dir.File("random.avi"), "", ""},
      {m_dir.File("folder.mkv"), "", ""},
      {kMedia + "/broken-no-moov.mp4", "", kMedia + "/broken-no-moov.mp4: Invalid data found when processing input"},
      {kMedia + "/ac3-5.1-48k.ac3", "nosuchformat", "Unknown input format: nosuchformat"},
  };
  for (const Case& c : cases) {
    // A good file is loaded before each case, so each case also shows that a failed load drops the
    // file that was loaded before it.
    ASSERT_TRUE(m_probe.LoadFile(kMedia + "/ac3-5.1-48k.ac3", ""));
    EXPECT_FALSE(m_probe.LoadFile(c.path, c.format)) << c.path;
    EXPECT_FALSE(m_probe.LastErrMsg().empty()) << c.path;
    if (!c.message.empty()) {
      EXPECT_EQ(m_probe.LastErrMsg(), c.message);
    }
    EXPECT_EQ(m_probe.StreamCount(), -1) << c.path;
  }
}

// A FIFO, a socket or a device would leave the open waiting for data that
// never comes (adding one to the file list froze the window): refused at once.
TEST_F(ProbeTest, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  const test::SpecialFiles special(m_dir);
  ASSERT_EQ(special.error(), "");
  // If a load blocks on one of these inputs, the watchdog ends the program after 20 s instead of
  // letting it hang.
  const test::Watchdog watchdog(std::chrono::seconds(20));
  for (const std::string& name : special.Names()) {
    EXPECT_FALSE(m_probe.LoadFile(name, "")) << name;
    EXPECT_EQ(m_probe.LastErrMsg(), name + ": Not a regular file");
    EXPECT_EQ(m_probe.StreamCount(), -1) << name;
    // Reloading shows the probe still works after a refusal, and it gives the next refusal a
    // loaded file to drop.
    EXPECT_TRUE(m_probe.LoadFile(kMedia + "/ac3-5.1-48k.ac3", "")) << m_probe.LastErrMsg();
  }
}

TEST_F(ProbeTest, EverySampleFileLoadsOrFailsCleanly) {
  for (const fs::directory_entry& entry : fs::directory_iterator(kMedia)) {
    if (entry.path().extension() == ".md") continue;
    const std::string name = entry.path().filename().string();
    const bool loaded = m_probe.LoadFile(entry.path().string(), "");
    // Only names that start with "broken-" may fail to load.
    if (name.rfind("broken-", 0) != 0) {
      EXPECT_TRUE(loaded) << name << ": " << m_probe.LastErrMsg();
    }
    if (loaded) {
      EXPECT_FALSE(m_probe.InfoText().empty()) << name;
    } else {
      // A failure message must start with the full path followed by ": ".
      EXPECT_EQ(m_probe.LastErrMsg().rfind(entry.path().string() + ": ", 0), 0u) << m_probe.LastErrMsg();
    }
  }
}

}  // namespace
}  // namespace reelsmith::probe
