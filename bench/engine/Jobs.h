// The standard conversions the benchmark measures. Each job is written down
// twice on purpose: as the option pairs an application gives the engine,
// and as the explicit settings the reference program uses, which are what
// the engine makes of those options. That includes its defaults: the
// input's frame rate, sample rate and channels; the input's display aspect
// ratio on the output size; the input's pixel and sample format where the
// encoder takes it, else the encoder's first; bicubic scaling; the muxer's
// largest delay. The codec thread count is not part of a job: the
// benchmark gives both sides the same. It compares the encoded streams of
// both outputs, so a setting that differs shows.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reelsmith::bench {

using TOptionList = std::vector<std::pair<std::string, std::string>>;

// The generated input a job reads (Clips.h).
enum class TClipKind { Video720, Video1080, Audio };

struct TVideoSettings {
  std::string encoder{};
  int width = 0;
  int height = 0;
  int frameRate = 25;
  int sampleAspectNum = 0;  // 0: unknown
  int sampleAspectDen = 1;
  // Between the decoder (or the hook) and the encoder: a filter graph text
  // from "in" to "out", or when empty one bicubic scaler pass to the
  // encoder's size and format.
  std::string filter{};
  TOptionList options{};  // encoder context and private options, by name
};

struct TAudioSettings {
  std::string encoder{};
  int sampleRate = 44100;
  int channels = 2;
  TOptionList options{};
};

struct TReferenceSettings {
  std::optional<TVideoSettings> video{};  // none: the input's video is not read
  std::optional<TAudioSettings> audio{};
  std::string muxer{};           // empty: guessed from the output's name
  TOptionList muxerOptions{};    // the format context's and the muxer's own options
};

struct TJob {
  std::string key{};         // the name on the command line
  std::string title{};       // the row of the table
  TClipKind clip = TClipKind::Video720;
  std::string extension{};   // of the output file, which chooses the muxer unless one is named
  bool hook = false;         // a custom hook that changes nothing: a 24-bit round trip per picture
  TOptionList engineOptions{};  // SetOption pairs between the input and the output
  TReferenceSettings reference{};
};

const std::vector<TJob>& Jobs();
// Null when no job has that key.
const TJob* FindJob(const std::string& key);

}  // namespace reelsmith::bench
