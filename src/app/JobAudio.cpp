// The audio rules: channels, volume, sample rate (rule SR), audio bit rate
// (rule AB), and the codec a stored encoder name stands for.
#include <array>
#include <string_view>
#include <utility>

#include "app/JobBuilder.h"
#include "app/JobBuilderSteps.h"
#include "app/TextValues.h"

namespace reelsmith::app {
namespace {

constexpr std::string_view kUnchangedVolume = "256";

// Stored names and the encoders that serve them now: the old AMR and AAC
// library wrappers are gone, and the library's own Vorbis encoder is
// experimental, so the Vorbis library's takes its place.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kEncoderSuccessors{{
    {"libamr_nb", "libopencore_amrnb"},
    {"libfaac", "aac"},
    {"vorbis", "libvorbis"},
}};

void ApplyChannels(const std::string& v, component::TOutputOptions& Out) {
  const std::optional<int> channels = ParseWholeNumber(v);
  if (v != kAsSource && channels && *channels > 0) Out.AudioChannels = *channels;
}

void ApplyVolume(const std::string& v, component::TOutputOptions& Out) {
  const std::optional<int> volume = ParseWholeNumber(v);
  if (v != kUnchangedVolume && volume) Out.Volume = *volume;
}

// A positive number of Hz.
std::optional<int> PositiveWholeNumber(const std::string& text) {
  const std::optional<int> value = ParseWholeNumber(text);
  return value && *value > 0 ? value : std::nullopt;
}

// kbit/s (a fraction allowed) to bit/s, truncated: 24.5 gives 24500.
std::optional<int> PositiveBitRate(const std::string& kilobits) {
  const std::optional<TReal> value = ParseNumber(kilobits);
  if (!value) return std::nullopt;
  const TReal bits = *value * 1000;
  return bits > 0 ? std::optional<int>(TruncateToInt(bits)) : std::nullopt;
}

void ApplySampleRate(const TJobParameters& parameters, const TSourceFacts& source, component::TOutputOptions& Out) {
  const std::string& v = parameters.User.SampleRate;
  if (v != kAsSource && ParseWholeNumber(v)) {
    if (const auto rate = PositiveWholeNumber(v)) Out.AudioSampleRate = *rate;
    return;
  }
  if (SourceFitsChoices(parameters.Profile, TChoiceKind::AudioSampleRate, source.SampleRate)) {
    Out.AudioSampleRate = source.SampleRate;
  } else if (const auto fallback = PositiveWholeNumber(parameters.Profile.FallbackSampleRate)) {
    Out.AudioSampleRate = *fallback;
  }
}

void ApplyAudioBitRate(const TJobParameters& parameters, const TSourceFacts& source, component::TOutputOptions& Out) {
  const std::string& v = parameters.User.AudioBitRate;
  if (v != kAsSource && ParseNumber(v)) {
    if (const auto bits = PositiveBitRate(v)) Out.AudioBitrate = *bits;
    return;
  }
  if (SourceFitsChoices(parameters.Profile, TChoiceKind::AudioBitRate, source.AudioBitRate)) {
    Out.AudioBitrate = source.AudioBitRate;
  } else if (const auto fallback = PositiveBitRate(parameters.Profile.FallbackAudioBitRate)) {
    Out.AudioBitrate = *fallback;
  }
}

}  // namespace

std::string AudioCodecForEncoder(const std::string& encoderName) {
  for (const auto& [stored, successor] : kEncoderSuccessors)
    if (encoderName == stored) return std::string(successor);
  return encoderName;
}

void ApplyAudioRules(const TJobParameters& parameters, const TSourceFacts& source, component::TOutputOptions& Out) {
  ApplyChannels(parameters.User.Channel, Out);
  ApplyVolume(parameters.User.Volume, Out);
  ApplySampleRate(parameters, source, Out);
  ApplyAudioBitRate(parameters, source, Out);
}

}  // namespace reelsmith::app
