// The job builder's main line: target, video encoder and preset, video bit
// rate, frame rate and container; the size, zoom and audio steps are in
// JobVideoFit.cpp and JobAudio.cpp.
#include "JobBuilder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "app/ChoiceList.h"
#include "app/JobBuilderSteps.h"
#include "app/TextValues.h"

namespace reelsmith::app {
namespace {

// TOutputOptions::TargetType and TargetNorm values.
constexpr int kTargetVcd = 1;
constexpr int kTargetSvcd = 2;
constexpr int kTargetDvd = 3;
constexpr int kNormPal = 1;
constexpr int kNormNtsc = 2;

struct TTarget {
  std::string_view format;
  int type;
  int norm;
  std::string_view wideSize;  // the user size that makes the aspect 16:9; empty: always 4:3
};

constexpr std::array<TTarget, 6> kTargets{{
    {"ntsc-dvd", kTargetDvd, kNormNtsc, "720x480"},
    {"pal-dvd", kTargetDvd, kNormPal, "720x576"},
    {"ntsc-vcd", kTargetVcd, kNormNtsc, ""},
    {"pal-vcd", kTargetVcd, kNormPal, ""},
    {"ntsc-svcd", kTargetSvcd, kNormNtsc, ""},
    {"pal-svcd", kTargetSvcd, kNormPal, ""},
}};

// Encoders whose stored name is the engine's codec name.
constexpr std::array<std::string_view, 20> kVideoEncodersByName{
    "mpeg4", "libxvid", "mpeg1video", "mpeg2video", "msmpeg4", "msmpeg4v1", "msmpeg4v2",
    "huffyuv", "dvvideo", "rawvideo", "h263p", "h263", "rv10", "rv20",
    "ljpeg", "mjpeg", "svq1", "zlib", "wmv1", "wmv2",
};

// Containers named by "Format" that the output is forced into; for other
// values the engine goes by the file extension or the target.
constexpr std::array<std::string_view, 12> kVideoContainers{
    "ipod", "3gp", "3g2", "avi", "psp", "mov", "vcd", "flv", "mpegts", "vob", "asf", "dv",
};
constexpr std::array<std::string_view, 11> kAudioContainers{
    "amr", "ac3", "asf", "aiff", "au", "voc", "flac", "flv", "avi", "matroska", "mmf",
};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

void ApplyTarget(const std::string& format, const TUserValues& user, component::TOutputOptions& Out) {
  const auto target = std::ranges::find(kTargets, std::string_view(format), &TTarget::format);
  if (target == kTargets.end()) return;
  Out.TargetType = target->type;
  Out.TargetNorm = target->norm;
  Out.Aspect = !target->wideSize.empty() && user.VideoSize == target->wideSize ? "16:9" : "4:3";
}

std::string X264PresetFor(const std::string& format) {
  if (format == "psp") return "libx264-psp";
  if (format == "ipod") return "libx264-ipod";
  if (format == "ps3") return "libx264-ps3";
  return "libx264-mp4";
}

// The device's level, entropy coder and decoder buffer limits, over the
// preset's: the presets name level 3.0 and peaks for small players, which
// would label a 1280x720 stream with a level it exceeds. Values as the
// profile dialog copies them (whole numbers; the coder may be 0).
void ApplyH264Extras(const TUserValues& user, component::TOutputOptions& Out) {
  const auto whole = [](const std::string& text, int least) {
    const std::optional<int> value = ParseWholeNumber(text);
    return value && *value >= least ? value : std::nullopt;
  };
  const auto addLine = [&Out](const std::string& line) {
    Out.ExtOptions = Out.ExtOptions.empty() ? line : Out.ExtOptions + "\n" + line;
  };
  if (const auto level = whole(user.H264Level, 1)) addLine("level=" + std::to_string(*level));
  if (const auto coder = whole(user.H264Coder, 0)) addLine("coder=" + std::to_string(*coder));
  if (const auto peak = whole(user.H264MaxBitrate, 1)) Out.MaxRate = *peak;
  if (const auto buffer = whole(user.H264BufferSize, 1)) Out.BufSize = *buffer;
}

// Other names ("mov", "3gp", "flv", "wmv3" and the like, which the profile
// dialog also stores) leave the codec to the container's default.
void ApplyVideoEncoder(const TUserValues& user, const std::string& format, component::TOutputOptions& Out) {
  const std::string& encoder = user.VideoEncoder;
  if (encoder == "libx264") {
    Out.VideoCodec = encoder;
    Out.VideoPreset = X264PresetFor(format);
    ApplyH264Extras(user, Out);
  } else if (Contains(kVideoEncodersByName, encoder)) {
    Out.VideoCodec = encoder;
    if (encoder == "mpeg2video") Out.TargetType = kTargetDvd;
  }
}

// kbit/s to bit/s, saturating instead of overflowing.
int KilobitsToBits(int kilobits) { return TruncateToInt(static_cast<TReal>(kilobits) * 1000); }

void ApplyVideoBitRate(const TJobParameters& parameters, const TSourceFacts& source, component::TOutputOptions& Out) {
  const std::string& v = parameters.User.VideoBitRate;
  const std::optional<int> kilobits = ParseWholeNumber(v);
  if (v != kAsSource && kilobits) {
    if (*kilobits > 0) Out.VideoBitrate = KilobitsToBits(*kilobits);
    return;
  }
  if (SourceFitsChoices(parameters.Profile, TChoiceKind::VideoBitRate, source.VideoBitRate)) {
    Out.VideoBitrate = source.VideoBitRate;
    return;
  }
  const std::string& fallback = parameters.Profile.FallbackVideoBitRate;
  const std::optional<int> fallbackKilobits = ParseWholeNumber(fallback);
  if (AsciiLower(fallback) != kAsSource && fallbackKilobits && *fallbackKilobits > 0)
    Out.VideoBitrate = KilobitsToBits(*fallbackKilobits);
}

// An empty field keeps the source's rate.
void ApplyFrameRate(const std::string& v, component::TOutputOptions& Out) {
  const std::optional<TReal> rate = ParseNumber(v);
  if (v != kAsSource && rate && *rate > 0) Out.FrameRate = v;
}

void BuildWithoutVideo(const TJobParameters& parameters, const TSourceFacts& source, const std::string& format,
                       component::TOutputOptions& Out, component::TInputOptions& In) {
  Out.AudioCodec = AudioCodecForEncoder(parameters.User.AudioEncoder);
  if (Contains(kAudioContainers, format)) Out.FileFormat = format;
  ApplyAudioRules(parameters, source, Out);
  // The input's video is not even decoded.
  In.ExtOptions = "vn=1";
  Out.DisableVideo = true;
  Out.DisableSubtitle = true;
}

void BuildWithVideo(const TJobParameters& parameters, const TSourceFacts& source, const edit::TlvFilesRecord& rec,
                    const std::string& format, component::TOutputOptions& Out, TUserPrompt& prompt) {
  const TUserValues& user = parameters.User;
  ApplyVideoEncoder(user, format, Out);
  if (source.VideoStreamCount < 1) {
    Out.DisableVideo = true;
  } else {
    ApplyVideoBitRate(parameters, source, Out);
    ApplyFrameRate(user.FrameRate, Out);
    if (Contains(kVideoContainers, format)) Out.FileFormat = parameters.Profile.Format;
    // The DV muxer builds each frame from one picture and its share of the
    // sound, and fails when a picture comes before the sound for the last
    // one: the sound must start with the picture and have no gaps, which
    // the first sync method gives by filling both with silence.
    if (format == "dv") Out.AudioSync = 1;
    const TFrameSize size = ChooseOutputSize(user.VideoSize, Out.VideoCodec, source, prompt);
    const std::string filter = FitPicture(size, source, rec, Out);
    if (!filter.empty()) Out.VideoFilters = Out.VideoFilters.empty() ? filter : Out.VideoFilters + "," + filter;
  }
  const std::string audioCodec = AudioCodecForEncoder(user.AudioEncoder);
  Out.AudioCodec = audioCodec;
  if (IsBlank(audioCodec)) Out.DisableAudio = true;
  ApplyAudioRules(parameters, source, Out);
}

}  // namespace

bool SourceFitsChoices(const TProfileValues& profile, TChoiceKind kind, int value) {
  const std::string& list = kind == TChoiceKind::AudioSampleRate ? profile.SampleRateList
                            : kind == TChoiceKind::AudioBitRate  ? profile.AudioBitRateList
                                                                 : profile.VideoBitRateList;
  const std::optional<TChoiceRange> range = ChoiceListRange(list);
  if (!range) return false;
  const std::optional<TReal> lower = ParseNumber(range->lower);
  const std::optional<TReal> upper = ParseNumber(range->upper);
  if (!lower || !upper) return false;
  const TReal compared = kind == TChoiceKind::AudioSampleRate ? static_cast<TReal>(value) : value / TReal(1000);
  return *lower <= compared && compared <= *upper;
}

void StartOutputOptions(const edit::TlvFilesRecord& rec, const std::string& fileName,
                        component::TOutputOptions& Out) {
  component::InitOutputOptions(Out);
  Out.FileName = fileName;
  if (rec.CropTop > 0 || rec.CropBottom > 0 || rec.CropLeft > 0 || rec.CropRight > 0) {
    Out.CropTop = rec.CropTop;
    Out.CropBottom = rec.CropBottom;
    Out.CropLeft = rec.CropLeft;
    Out.CropRight = rec.CropRight;
  }
  if (rec.TrimLength > 0) Out.Duration = rec.TrimLength;
}

void BuildOutputOptions(const TJobParameters& parameters, const TSourceFacts& source,
                        const edit::TlvFilesRecord& rec, component::TOutputOptions& Out,
                        component::TInputOptions& In, TUserPrompt& prompt) {
  const std::string format = AsciiLower(parameters.Profile.Format);
  ApplyTarget(format, parameters.User, Out);
  if (IsProfileWithoutVideo(parameters.User))
    BuildWithoutVideo(parameters, source, format, Out, In);
  else
    BuildWithVideo(parameters, source, rec, format, Out, prompt);
}

}  // namespace reelsmith::app
