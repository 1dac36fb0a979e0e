// The muxer's part of a job: the source's tags carried over by the
// engine's metadata map (and, for raw AAC, a tag header asked of its
// muxer), the index of MP4-family files written ahead of the media data,
// and a sound file's cover picture copied where the output can hold one.
#include <algorithm>
#include <array>
#include <string_view>

#include "app/JobBuilderSteps.h"

namespace reelsmith::app {
namespace {

struct TMuxerOption {
  std::string_view muxer;  // as the profile file's Format names it
  std::string_view option;
};

// The MP4 family's "faststart" rewrites the finished file with the index
// (moov) in front, so that a player reading it over a network can start at
// once. Raw AAC holds tags only in an ID3v2 header, which its muxer writes
// on request.
constexpr std::array<TMuxerOption, 7> kMuxerOptions{{
    {"mp4", "movflags=+faststart"},
    {"ipod", "movflags=+faststart"},
    {"mov", "movflags=+faststart"},
    {"3gp", "movflags=+faststart"},
    {"3g2", "movflags=+faststart"},
    {"psp", "movflags=+faststart"},
    {"adts", "write_id3v2=1"},
}};
// Muxers that store a cover picture: MP3 (ID3 picture frame) and M4A
// (iTunes "covr" item, written by the "ipod" muxer).
constexpr std::array<std::string_view, 2> kCoverMuxers{"mp3", "ipod"};

}  // namespace

void AddOptionLine(const std::string& line, component::TOutputOptions& Out) {
  Out.ExtOptions = Out.ExtOptions.empty() ? line : Out.ExtOptions + "\n" + line;
}

bool TakeCoverPicture(const std::string& format, const TSourceFacts& source, component::TOutputOptions& Out) {
  if (source.CoverPicture < 0 || source.AudioStream < 0 ||
      std::ranges::find(kCoverMuxers, std::string_view(format)) == kCoverMuxers.end())
    return false;
  // Copied as stored: a still is not decoded. The maps name the source of
  // each output stream in the output's order, the picture's stream first,
  // so that a moving picture of the source stays out.
  Out.VideoCodec = "copy";
  AddOptionLine("map=0:" + std::to_string(source.CoverPicture), Out);
  AddOptionLine("map=0:" + std::to_string(source.AudioStream), Out);
  return true;
}

void ApplyContainerRules(const std::string& format, component::TOutputOptions& Out) {
  // Every tag of the source file; tags the record sets win.
  AddOptionLine("map_meta_data=0:0", Out);
  const auto muxer = std::ranges::find(kMuxerOptions, std::string_view(format), &TMuxerOption::muxer);
  if (muxer == kMuxerOptions.end()) return;
  // A muxer's own option is taken only once the muxer is named, and the
  // record's format field comes after the option lines.
  AddOptionLine("f=" + format, Out);
  AddOptionLine(std::string(muxer->option), Out);
}

}  // namespace reelsmith::app
