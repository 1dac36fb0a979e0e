// MPEG-4 Part 2 video: the FourCC that players of the DivX and Xvid
// families look for, and the Simple Profile level the stream really needs,
// with the peak rate and decoder buffer that keep it within that level and
// within the device's limit.
//
// The libraries' "mpeg4" encoder writes the level it is given (level 1 when
// given none) and honours a peak rate and buffer. The Xvid library chooses
// its own level and takes neither from its wrapper, so for "libxvid" only
// the tag and the bound on the average apply. No output uses B-frames or
// quarter-pixel motion, so Simple Profile is the one profile written.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "app/JobBuilderSteps.h"
#include "app/TextValues.h"

namespace reelsmith::app {
namespace {

// The libraries' average rate when none is given.
constexpr int kEncoderDefaultBitRate = 200000;
// The engine's rate for a source that states none.
constexpr TReal kEngineDefaultFrameRate = 25;
// Decoder buffer sizes are counted in units of 16384 bits.
constexpr int kBufferUnitBits = 16384;

struct TSimpleLevel {
  int level;           // the encoder's "level": the low half of the profile-and-level byte (4 for 4a)
  int macroblocks;     // per picture
  int macroblockRate;  // per second
  int peakKilobits;    // kbit/s
  int bufferUnits;     // decoder buffer
};

// The Simple Profile levels of the MPEG-4 visual standard, lowest first.
constexpr std::array<TSimpleLevel, 6> kSimpleLevels{{
    {1, 99, 1485, 64, 10},
    {2, 396, 5940, 128, 40},
    {3, 396, 11880, 384, 40},
    {4, 1200, 36000, 4000, 80},
    {5, 1620, 40500, 8000, 112},
    {6, 3600, 108000, 12000, 248},
}};

// The lowest level that takes the stream; the highest when none does (a
// frame beyond 1280x720), which then says less than the stream needs.
const TSimpleLevel& LevelFor(TFrameSize size, TReal frameRate, int bitRate) {
  const int macroblocks = ((size.Width + 15) / 16) * ((size.Height + 15) / 16);
  const auto fits = [&](const TSimpleLevel& level) {
    // A hundredth of a macroblock a second spares 29.97 fps its rounding.
    return macroblocks <= level.macroblocks && macroblocks * frameRate <= level.macroblockRate + TReal(0.01) &&
           bitRate <= static_cast<std::int64_t>(level.peakKilobits) * 1000;
  };
  const auto found = std::ranges::find_if(kSimpleLevels, fits);
  return found != kSimpleLevels.end() ? *found : kSimpleLevels.back();
}

std::optional<int> PositiveWhole(const std::string& text) {
  const std::optional<int> value = ParseWholeNumber(text);
  return value && *value > 0 ? value : std::nullopt;
}

TReal OutputFrameRate(const TSourceFacts& source, const component::TOutputOptions& Out) {
  if (const std::optional<TReal> chosen = ParseNumber(Out.FrameRate); chosen && *chosen > 0) return *chosen;
  return source.FrameRate > 0 ? static_cast<TReal>(source.FrameRate) : kEngineDefaultFrameRate;
}

// The average never exceeds the peak: the encoder refuses such a pair.
void BoundAverage(int peak, component::TOutputOptions& Out) {
  const int average = Out.VideoBitrate > 0 ? Out.VideoBitrate : kEncoderDefaultBitRate;
  if (average > peak) Out.VideoBitrate = peak;
}

}  // namespace

void ApplyMpeg4Rules(const TProfileValues& profile, const TSourceFacts& source, TFrameSize size,
                     component::TOutputOptions& Out) {
  const bool xvid = Out.VideoCodec == "libxvid";
  if (Out.VideoCodec != "mpeg4" && !xvid) return;
  if (profile.VideoTag.size() == 4) Out.VideoTag = profile.VideoTag;
  const std::optional<int> devicePeak = PositiveWhole(profile.Mpeg4MaxBitrate);
  if (xvid) {
    if (devicePeak) BoundAverage(*devicePeak, Out);
    return;
  }

  const int average = Out.VideoBitrate > 0 ? Out.VideoBitrate : kEncoderDefaultBitRate;
  const TSimpleLevel& level = LevelFor(size, OutputFrameRate(source, Out), std::min(average, devicePeak.value_or(average)));
  AddOptionLine("vlevel=" + std::to_string(level.level), Out);
  int peak = level.peakKilobits * 1000;
  int buffer = level.bufferUnits * kBufferUnitBits;
  if (devicePeak) peak = std::min(peak, *devicePeak);
  if (const std::optional<int> deviceBuffer = PositiveWhole(profile.Mpeg4BufferSize))
    buffer = std::min(buffer, *deviceBuffer);
  Out.MaxRate = peak;
  Out.BufSize = buffer;
  BoundAverage(peak, Out);
}

}  // namespace reelsmith::app
