/*
 * Checks MakeClip by writing clips into a scratch folder, reopening them with libavformat and
 * comparing the demuxer, duration, tags, stream parameters and the decoded frame markers against
 * the shape that was asked for. A parameterized suite runs each entry of kClips and skips a case
 * whose encoder the local libraries lack. Two plain tests cover cover pictures in MP3 and M4A
 * files, and the error text and file removal when MakeClip fails. Library objects are owned by
 * unique_ptr aliases with free-function deleters. DecodedFrameIndices reads the input to its end,
 * so it is called last on an opened file.
 */
#include "support/MediaMaker.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace reelsmith::test {
namespace {

// The library's free functions take a pointer to the pointer, so each deleter takes its own copy
// and passes that copy's address.
void CloseInput(AVFormatContext* input) { avformat_close_input(&input); }
void FreeCodec(AVCodecContext* codec) { avcodec_free_context(&codec); }
void FreeFrame(AVFrame* frame) { av_frame_free(&frame); }
void FreePacket(AVPacket* packet) { av_packet_free(&packet); }
using InputPtr = std::unique_ptr<AVFormatContext, decltype(&CloseInput)>;
using CodecPtr = std::unique_ptr<AVCodecContext, decltype(&FreeCodec)>;
using FramePtr = std::unique_ptr<AVFrame, decltype(&FreeFrame)>;
using PacketPtr = std::unique_ptr<AVPacket, decltype(&FreePacket)>;

// Encoder statistics, logged at the info level, would bury the test report.
[[maybe_unused]] const bool kQuietLibraries = [] {
  // Runs once during static initialization, because the lambda initializes a namespace-scope
  // constant, before any test opens a file.
  av_log_set_level(AV_LOG_WARNING);
  return true;
}();

InputPtr OpenInput(const std::string& path) {
  AVFormatContext* input = nullptr;
  // On failure the library leaves nothing to free, so an empty owner is returned.
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return InputPtr(nullptr, CloseInput);
  // Ownership is taken before the stream probe, so the context is closed if that probe fails.
  InputPtr owned(input, CloseInput);
  if (avformat_find_stream_info(input, nullptr) < 0) return InputPtr(nullptr, CloseInput);
  return owned;
}

// Returns the first stream of the type in stream order, or null when there is none.
const AVStream* FindStream(const AVFormatContext* input, AVMediaType type) {
  for (unsigned i = 0; i < input->nb_streams; ++i)
    if (input->streams[i]->codecpar->codec_type == type) return input->streams[i];
  return nullptr;
}

// Whether `name` is one of the comma-separated names of a demuxer.
bool HasName(const char* names, const std::string& name) {
  // A demuxer may answer to several names, as "matroska,webm" does. Each item must match exactly,
  // so "mp4" does not match "mp4a".
  std::istringstream list(names);
  for (std::string item; std::getline(list, item, ',');)
    if (item == name) return true;
  return false;
}

std::string Tag(AVDictionary* tags, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
  // A missing key and an empty value both give "". The lookup uses flags 0, so keys are matched
  // without regard to case.
  return entry ? entry->value : "";
}

// The marker index of every decoded picture of the video stream, in
// presentation order.
std::vector<int> DecodedFrameIndices(AVFormatContext* input, const AVStream* stream) {
  std::vector<int> indices;
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) {
    ADD_FAILURE() << "no decoder for " << avcodec_get_name(stream->codecpar->codec_id);
    return indices;
  }
  CodecPtr codec(avcodec_alloc_context3(decoder), FreeCodec);
  FramePtr frame(av_frame_alloc(), FreeFrame);
  PacketPtr packet(av_packet_alloc(), FreePacket);
  // Copying the stream's parameters gives the decoder the picture size and extradata that the
  // container stored.
  if (!codec || !frame || !packet || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0 ||
      avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    ADD_FAILURE() << "cannot open the video decoder";
    return indices;
  }
  // Takes every frame the decoder has ready. Each frame is unreferenced before it is reused, and
  // plane 0 is the luma plane that ReadFrameIndex expects.
  const auto drain = [&] {
    while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
      indices.push_back(ReadFrameIndex(frame->data[0], frame->linesize[0], frame->width, frame->height));
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(input, packet.get()) >= 0) {
    // Packets of other streams are dropped. A packet the decoder refuses is skipped without
    // draining.
    if (packet->stream_index == stream->index && avcodec_send_packet(codec.get(), packet.get()) >= 0) drain();
    av_packet_unref(packet.get());
  }
  // A null packet switches the decoder to draining, so frames it held back for reordering still
  // come out.
  avcodec_send_packet(codec.get(), nullptr);
  drain();
  return indices;
}

struct ClipCase {
  const char* name;
  const char* file;
  ClipShape shape;
  const char* demuxer;     // one of the names the reopening demuxer answers to
  const char* videoCodec;  // codec name read back; "" = no video stream
  const char* audioCodec;
};

// Names the case in test reports instead of dumping its bytes.
void PrintTo(const ClipCase& clip, std::ostream* out) { *out << clip.name; }

// The second case gives no container, so the muxer is guessed from ".mkv". At 30000/1001 fps for
// 1.5 s it expects lround(44.955) = 45 pictures.
const ClipCase kClips[] = {
    {"Mp4Mpeg4Aac", "clip.mp4", {.container = "mp4"}, "mp4", "mpeg4", "aac"},
    {"GuessedMatroskaH264Ac3",
     "clip.mkv",
     {.seconds = 1.5,
      .videoCodec = "libx264",
      .width = 176,
      .height = 144,
      .frameRateNum = 30000,
      .frameRateDen = 1001,
      .sampleAspectNum = 4,
      .sampleAspectDen = 3,
      .audioCodec = "ac3",
      .sampleRate = 48000,
      .channels = 6,
      .fileMetadata = {{"title", "Generated clip"}},
      .audioLanguage = "deu",
      .videoLanguage = "eng"},
     "matroska",
     "h264",
     "ac3"},
    {"AviMjpegPcm",
     "clip.avi",
     {.container = "avi",
      .seconds = 2.0,
      .videoCodec = "mjpeg",
      .width = 160,
      .height = 120,
      .frameRateNum = 15,
      .audioCodec = "pcm_s16le",
      .sampleRate = 22050,
      .channels = 1},
     "avi",
     "mjpeg",
     "pcm_s16le"},
    {"MpegTsMpeg2Mp2",
     "clip.ts",
     {.container = "mpegts",
      .videoCodec = "mpeg2video",
      .width = 352,
      .height = 288,
      .audioCodec = "mp2",
      .sampleRate = 48000,
      .videoBitRate = 1000000,
      .audioBitRate = 192000},
     "mpegts",
     "mpeg2video",
     "mp2"},
    {"WavPcm", "clip.wav", {.container = "wav", .videoCodec = "", .audioCodec = "pcm_s16le"}, "wav", "", "pcm_s16le"},
    {"Mp3Lame",
     "clip.mp3",
     {.container = "mp3", .seconds = 2.0, .videoCodec = "", .audioCodec = "libmp3lame", .sampleRate = 48000},
     "mp3",
     "",
     "mp3"},
};

class MediaMakerClipTest : public testing::TestWithParam<ClipCase> {};

// The clip reopens with what was asked for, and every picture decodes to the
// marker of its own index, in order, none missing or repeated: what later
// tests rely on to see dropped frames.
TEST_P(MediaMakerClipTest, ReopensAsRequested) {
  const ClipCase& clip = GetParam();
  const ClipShape& shape = clip.shape;
  // GTEST_SKIP returns from the test body, so a missing video or audio encoder skips the whole
  // case.
  for (const std::string& encoder : {shape.videoCodec, shape.audioCodec})
    if (!encoder.empty() && !avcodec_find_encoder_by_name(encoder.c_str()))
      GTEST_SKIP() << "the media libraries here have no encoder '" << encoder << "'";
  TempDir dir;
  const std::string path = dir.File(clip.file);
  ASSERT_EQ(MakeClip(path, shape), "");
  const InputPtr opened = OpenInput(path);
  ASSERT_NE(opened, nullptr) << "cannot reopen " << path;
  AVFormatContext* input = opened.get();

  EXPECT_TRUE(HasName(input->iformat->name, clip.demuxer)) << input->iformat->name;
  // The duration is in AV_TIME_BASE units (microseconds) and is compared in seconds, within 0.1 s.
  EXPECT_NEAR(input->duration / double(AV_TIME_BASE), shape.seconds, 0.1);
  for (const auto& [key, value] : shape.fileMetadata) EXPECT_EQ(Tag(input->metadata, key.c_str()), value) << key;

  const AVStream* audio = FindStream(input, AVMEDIA_TYPE_AUDIO);
  // An empty expected codec name means the stream must be absent.
  if (*clip.audioCodec == '\0') {
    EXPECT_EQ(audio, nullptr);
  } else if (audio) {
    // The name read back is the codec's, not the encoder's: libmp3lame reads back as "mp3" and
    // libx264 as "h264".
    EXPECT_STREQ(avcodec_get_name(audio->codecpar->codec_id), clip.audioCodec);
    EXPECT_EQ(audio->codecpar->sample_rate, shape.sampleRate);
    EXPECT_EQ(audio->codecpar->ch_layout.nb_channels, shape.channels);
    // Some containers tag an unset language "und".
    if (!shape.audioLanguage.empty()) {
      EXPECT_EQ(Tag(audio->metadata, "language"), shape.audioLanguage);
    }
  } else {
    ADD_FAILURE() << "no audio stream";
  }

  const AVStream* video = FindStream(input, AVMEDIA_TYPE_VIDEO);
  // Audio-only cases end here.
  if (*clip.videoCodec == '\0') {
    EXPECT_EQ(video, nullptr);
    return;
  }
  ASSERT_NE(video, nullptr);
  EXPECT_STREQ(avcodec_get_name(video->codecpar->codec_id), clip.videoCodec);
  EXPECT_EQ(video->codecpar->width, shape.width);
  EXPECT_EQ(video->codecpar->height, shape.height);
  // The 30000/1001 case must come out as about 29.97 fps, within 0.01.
  const AVRational rate = av_guess_frame_rate(input, const_cast<AVStream*>(video), nullptr);
  EXPECT_NEAR(av_q2d(rate), double(shape.frameRateNum) / shape.frameRateDen, 0.01);
  if (shape.sampleAspectNum > 0) {
    const AVRational aspect = av_guess_sample_aspect_ratio(input, const_cast<AVStream*>(video), nullptr);
    // av_cmp_q compares values, so a stored 8:6 would also pass against 4:3.
    EXPECT_EQ(av_cmp_q(aspect, AVRational{shape.sampleAspectNum, shape.sampleAspectDen}), 0)
        << aspect.num << ":" << aspect.den;
  }
  if (!shape.videoLanguage.empty()) {
    EXPECT_EQ(Tag(video->metadata, "language"), shape.videoLanguage);
  }

  // For example, the AVI case gives 2.0 * 15 / 1 = 30 pictures. Expected indices wrap modulo 256,
  // like the marker strip.
  const long frames = std::lround(shape.seconds * shape.frameRateNum / shape.frameRateDen);
  std::vector<int> expected(frames);
  for (long i = 0; i < frames; ++i) expected[i] = static_cast<int>(i % (1 << kFrameMarkerBits));
  // Comparing whole vectors catches dropped, repeated and reordered pictures, and illegible
  // markers that read as -1.
  EXPECT_EQ(DecodedFrameIndices(input, video), expected);
}

// The case name becomes the test name, so it must stay a valid identifier.
INSTANTIATE_TEST_SUITE_P(Clips, MediaMakerClipTest, testing::ValuesIn(kClips),
                         [](const testing::TestParamInfo<ClipCase>& info) { return info.param.name; });

// A cover picture reopens as an attached still beside the sound and the
// tags, in both containers that carry album art.
TEST(MediaMakerTest, CoverPictureIsAttached) {
  TempDir dir;
  for (const char* file : {"cover.mp3", "cover.m4a"}) {
    SCOPED_TRACE(file);
    const std::string path = dir.File(file);
    // The M4A file uses aac and the MP3 file uses libmp3lame. The shape is otherwise the same for
    // both.
    const std::string encoder = std::string(file).ends_with(".mp3") ? "libmp3lame" : "aac";
    // There is no video stream, yet width and height still give the size of the cover still.
    ASSERT_EQ(MakeClip(path, {.seconds = 0.5,
                              .videoCodec = "",
                              .width = 64,
                              .height = 48,
                              .audioCodec = encoder,
                              .fileMetadata = {{"title", "Cover clip"}},
                              .coverCodec = "mjpeg"}),
              "");
    const InputPtr opened = OpenInput(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Tag(opened->metadata, "title"), "Cover clip");
    ASSERT_NE(FindStream(opened.get(), AVMEDIA_TYPE_AUDIO), nullptr);
    const AVStream* cover = FindStream(opened.get(), AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(cover, nullptr);
    // The cover must be flagged as an attached picture, with its encoded still held in
    // attached_pic.
    EXPECT_TRUE(cover->disposition & AV_DISPOSITION_ATTACHED_PIC);
    EXPECT_STREQ(avcodec_get_name(cover->codecpar->codec_id), "mjpeg");
    EXPECT_EQ(cover->codecpar->width, 64);
    EXPECT_EQ(cover->codecpar->height, 48);
    EXPECT_GT(cover->attached_pic.size, 0);
  }
}

// A failed clip says which step failed and leaves nothing at the path, also
// when the failure comes after the file was created.
TEST(MediaMakerTest, FailureNamesTheStepAndLeavesNoFile) {
  struct Failure {
    ClipShape shape;
    const char* file;
    const char* message;  // part of the expected error text
  };
  // Each case fails at a different step. The last one fails only after the file has been created,
  // which checks that the partly written file is removed.
  const Failure failures[] = {
      {{.videoCodec = "no-such-encoder"}, "a.mp4", "no video encoder named 'no-such-encoder'"},
      {{.container = "no-such-muxer"}, "b.mp4", "no container named 'no-such-muxer'"},
      {{}, "c.unknown-extension", "cannot tell the container"},
      {{.container = "wav"}, "d.wav", "container 'wav' cannot hold video codec 'mpeg4'"},
      {{.audioCodec = "aac", .sampleRate = 12345}, "e.mp4", "audio encoder 'aac' cannot take 12345 Hz"},
      {{.seconds = 0}, "f.mp4", "clip length"},
      {{.container = "mp4"}, "missing-folder/g.mp4", "cannot create"},
      // The mp3 muxer takes a video stream as cover art and refuses its
      // packets only while writing, after the file exists.
      {{.container = "mp3", .audioCodec = "libmp3lame"}, "h.mp3", "cannot write packets"},
  };
  TempDir dir;
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.file);
    const std::string path = dir.File(failure.file);
    const std::string error = MakeClip(path, failure.shape);
    // A substring match, so the error text may carry more detail around the expected words.
    EXPECT_NE(error.find(failure.message), std::string::npos) << error;
    // This holds for every case, including the path inside a folder that does not exist.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

}  // namespace
}  // namespace reelsmith::test
