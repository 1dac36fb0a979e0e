// A file's cover picture (and its tags) through the engine's own
// mechanisms: a copied video stream carries an attached still into a file
// that holds one, whether the mapping finds it or maps name it, with the
// preview on; a moving picture still cannot be copied past the preview.
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "probe/AVProbe.h"
#include "support/MediaMaker.h"

namespace reelsmith::test {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// The engine's preview-bitmap notification; any preview flag counts.
constexpr int kPreviewBitmap = 2;

class CoverAndTagsTest : public EngineTest {
 protected:
  std::string Clip(const std::string& name, const ClipShape& shape) {
    const std::string path = dir.File(name);
    EXPECT_EQ(MakeClip(path, shape), "");
    return path;
  }
  void Convert(const std::string& input, const Options& outputOptions, const std::string& output) {
    ASSERT_TRUE(engine.open_input_file(input)) << engine.LastErrMsg();
    for (const auto& [name, value] : outputOptions) ASSERT_EQ(OptionError(name, value), "") << name;
    ASSERT_GT(engine.open_output_file(output, false), 0) << engine.LastErrMsg();
    engine.run_task();
  }

  std::string m_song = Clip("song.mp3", {.container = "mp3",
                                         .seconds = 0.5,
                                         .videoCodec = "",
                                         .width = 64,
                                         .height = 48,
                                         .audioCodec = "libmp3lame",
                                         .fileMetadata = {{"title", "Night Drive"}, {"artist", "The Testers"}},
                                         .coverCodec = "mjpeg"});

  // Converts the song with the preview on; the output holds its sound, its
  // cover picture and its title.
  void ExpectCoverCopied(const Options& options, const std::string& name) {
    engine.SetPreviewFlags(kPreviewBitmap);
    const std::string output = dir.File(name);
    ASSERT_NO_FATAL_FAILURE(Convert(m_song, options, output));
    ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();

    probe::TAVProbe reader;
    ASSERT_TRUE(reader.LoadFile(output, "")) << reader.LastErrMsg();
    EXPECT_EQ(reader.AudioStreamCount(), 1);
    ASSERT_EQ(reader.VideoStreamCount(), 1);
    EXPECT_TRUE(reader.IsCoverPicture(reader.FirstVideoStreamIndex()));
    const probe::TVideoStreamInfo cover = reader.GetVideoStreamInfo(-1);
    EXPECT_EQ(cover.Width, 64);
    EXPECT_EQ(cover.Height, 48);
    EXPECT_EQ(reader.GetFileStreamInfo().Title, "Night Drive");
  }
};

// No moving picture: the mapping falls back to the still for a copy.
TEST_F(CoverAndTagsTest, CopiedVideoStreamFindsTheCoverPicture) {
  ExpectCoverCopied({{"vcodec", "copy"}, {"acodec", "aac"}, {"map_meta_data", "0:0"}}, "found.m4a");
}

// The sound is the MP3's stream 0 and its picture stream 1; the output's
// video stream comes first.
TEST_F(CoverAndTagsTest, MapsNameTheCoverPicture) {
  ExpectCoverCopied(
      {{"vcodec", "copy"}, {"acodec", "libmp3lame"}, {"map", "0:1"}, {"map", "0:0"}, {"map_meta_data", "0:0"}},
      "mapped.mp3");
}

// Without a copy the still stays out, as before: an encoded video stream has
// no moving picture to take.
TEST_F(CoverAndTagsTest, EncodedOutputLeavesTheCoverOut) {
  const std::string output = dir.File("plain.m4a");
  ASSERT_NO_FATAL_FAILURE(Convert(m_song, {{"acodec", "aac"}}, output));
  ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  probe::TAVProbe reader;
  ASSERT_TRUE(reader.LoadFile(output, ""));
  EXPECT_EQ(reader.VideoStreamCount(), 0);
}

TEST_F(CoverAndTagsTest, MovingPictureIsNotCopiedPastThePreview) {
  const std::string clip = Clip("clip.mp4", {.seconds = 0.3});
  engine.SetPreviewFlags(kPreviewBitmap);
  ASSERT_NO_FATAL_FAILURE(Convert(clip, {{"vcodec", "copy"}}, dir.File("copy.mp4")));
  EXPECT_TRUE(engine.ErrorOccurred());
  EXPECT_EQ(engine.ErrorMessage(), "-vcodec copy and PostHooks are incompatible (frames are not decoded)");
}

}  // namespace
}  // namespace reelsmith::test
