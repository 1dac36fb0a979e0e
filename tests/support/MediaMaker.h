// Short synthetic clips for the tests of the probe, the engine and the
// player: a moving picture whose frames carry their own index and a sine
// tone, written through the media libraries. Test code only: it links the
// libraries directly, while the product loads them at run time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace reelsmith::test {

// What MakeClip writes. The defaults give a one-second 320x240 25 fps
// MPEG-4 Part 2 + AAC stereo clip. Fields are in the order designated
// initializers must follow; every field has an initializer so that
// designated initialization may leave any of them out.
struct ClipShape {
  // Muxer short name ("mp4", "matroska", "avi", "mpegts", "wav", "mp3"...);
  // empty guesses the muxer from the file name.
  std::string container{};
  double seconds = 1.0;

  // Video; an empty encoder name means no video stream.
  std::string videoCodec = "mpeg4";  // encoder name: "mpeg4", "libx264", "mjpeg", "mpeg2video"...
  int width = 320;
  int height = 240;
  int frameRateNum = 25;
  int frameRateDen = 1;
  int sampleAspectNum = 0;  // 0 leaves the sample aspect ratio unset
  int sampleAspectDen = 1;

  // Audio; an empty encoder name means no audio stream.
  std::string audioCodec = "aac";  // encoder name: "aac", "pcm_s16le", "libmp3lame", "ac3", "mp2"...
  int sampleRate = 44100;
  int channels = 2;  // laid out as the libraries' default layout for that count

  int videoBitRate = 0;  // bits per second; 0 keeps the encoder's default
  int audioBitRate = 0;

  std::vector<std::pair<std::string, std::string>> fileMetadata{};  // container tags
  std::string audioLanguage{};  // stream "language" tag when not empty
  std::string videoLanguage{};

  // A variable frame rate: when not empty, the video counts in 1/1000 s and
  // picture n lasts frameTicks[n % size] ticks; the frame rate fields then
  // only give the stream's stated average. Pictures start before `seconds`.
  std::vector<int> frameTicks{};
  // A second video stream after the first (the stills of a phone's motion
  // photo): half the width and height, this many pictures per second; 0:
  // none.
  double secondVideoRate = 0;
  // A cover picture: one still of the clip's picture size attached to the
  // file (as MP3 and M4A files carry album art), encoded with this encoder
  // ("mjpeg", "png"); empty: none. Written before any other packet.
  std::string coverCodec{};
};

// Writes the clip to `path`, replacing any file there. Returns an empty
// string on success, else a text naming the step that failed; on failure no
// partly written file is left behind.
//
// Video: round(seconds * frame rate) frames (at least one), frame n with
// pts n in the time base 1/frame rate. Audio: round(seconds * sample rate)
// samples of a 440 Hz sine at a quarter of full scale, the same in every
// channel; encoders with a fixed frame size and no short last frame get the
// last frame padded with silence.
//
// Picture of frame n, counted from 0:
// - the top eighth of the picture (at least one row) is a marker strip of
//   kFrameMarkerBits equal cells; cell k, counted from the left, is white
//   (luma 235) when bit k of n is set and black (luma 16) otherwise, with
//   neutral chroma. ReadFrameIndex reads it back, so that a test can see
//   dropped, repeated or reordered frames after any scaling;
// - below it, a diagonal luma/chroma pattern and a bright square that both
//   move with n, so that encoders see real motion.
std::string MakeClip(const std::string& path, const ClipShape& shape);

inline constexpr int kFrameMarkerBits = 8;

// The index (modulo 2^kFrameMarkerBits) shown by a decoded picture of a
// clip made by MakeClip, from its luma plane (limited or full range, any
// picture size); -1 when the marker strip is not legible.
int ReadFrameIndex(const std::uint8_t* luma, int linesize, int width, int height);

}  // namespace reelsmith::test
