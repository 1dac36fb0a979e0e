// The job builder's main line: target, video encoder and preset, video bit
// rate, frame rate and container; the size, zoom and audio steps are in
// JobVideoFit.cpp and JobAudio.cpp, the MPEG-4 Part 2 rules in
// JobMpeg4.cpp, the muxer's and the tags' in JobContainer.cpp.
#include "JobBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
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
};

constexpr std::array<TTarget, 6> kTargets{{
    {"ntsc-dvd", kTargetDvd, kNormNtsc},
    {"pal-dvd", kTargetDvd, kNormPal},
    {"ntsc-vcd", kTargetVcd, kNormNtsc},
    {"pal-vcd", kTargetVcd, kNormPal},
    {"ntsc-svcd", kTargetSvcd, kNormNtsc},
    {"pal-svcd", kTargetSvcd, kNormPal},
}};

// A DVD's norm and what goes with it: the frame's line counts, the frame
// rate the disc takes without pulldown flags, and the size that is shown
// 16:9 (every other size is 4:3).
struct TDvdNorm {
  int norm;
  int fullHeight, halfHeight;
  TReal frameRate;
  std::string_view wideSize;
};
constexpr std::array<TDvdNorm, 2> kDvdNorms{{
    {kNormNtsc, 480, 240, TReal(30000) / 1001, "720x480"},
    {kNormPal, 576, 288, 25, "720x576"},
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

// DVD's aspect is settled with its norm (ApplyDvdRules); (S)VCD is 4:3.
void ApplyTarget(const std::string& format, component::TOutputOptions& Out) {
  const auto target = std::ranges::find(kTargets, std::string_view(format), &TTarget::format);
  if (target == kTargets.end()) return;
  Out.TargetType = target->type;
  Out.TargetNorm = target->norm;
  if (target->type != kTargetDvd) Out.Aspect = "4:3";
}

// A DVD title holds one norm: the frame's line count decides it (the
// profile's norm when the count is neither norm's), and a frame rate of
// the other norm gives way to the norm's own, which the target sets. The
// display shape is 4:3 or 16:9, the only two the disc format knows.
void ApplyDvdRules(const TUserValues& user, component::TOutputOptions& Out) {
  const std::size_t x = user.VideoSize.find('x');
  const std::optional<int> lines =
      x == std::string::npos ? std::nullopt : ParseWholeNumber(user.VideoSize.substr(x + 1));
  const auto byLines = std::ranges::find_if(kDvdNorms, [&](const TDvdNorm& n) {
    return lines && (*lines == n.fullHeight || *lines == n.halfHeight);
  });
  const auto byProfile = std::ranges::find(kDvdNorms, Out.TargetNorm, &TDvdNorm::norm);
  const auto norm = byLines != kDvdNorms.end() ? byLines : byProfile;
  if (norm == kDvdNorms.end()) {
    Out.Aspect = "4:3";
    return;
  }
  Out.TargetNorm = norm->norm;
  Out.Aspect = user.VideoSize == norm->wideSize ? "16:9" : "4:3";
  const std::optional<TReal> rate = ParseNumber(Out.FrameRate);
  if (rate && std::abs(*rate - norm->frameRate) > TReal(0.01)) Out.FrameRate.clear();
}

// DV flags its pictures 4:3 or 16:9: the shape nearer the source's.
std::string DvAspect(const TSourceFacts& source) {
  double aspect = source.DisplayAspect;
  if (aspect <= 0 && source.Height > 0) aspect = static_cast<double>(source.Width) / source.Height;
  const double between = (4.0 / 3.0 + 16.0 / 9.0) / 2;
  return aspect > between ? "16:9" : "4:3";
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
  if (const auto level = whole(user.H264Level, 1)) AddOptionLine("level=" + std::to_string(*level), Out);
  if (const auto coder = whole(user.H264Coder, 0)) AddOptionLine("coder=" + std::to_string(*coder), Out);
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
  Out.DisableSubtitle = true;
  if (TakeCoverPicture(format, source, Out)) return;
  // The input's video is not even decoded.
  In.ExtOptions = "vn=1";
  Out.DisableVideo = true;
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
    if (Out.TargetType == kTargetDvd) ApplyDvdRules(user, Out);
    if (Contains(kVideoContainers, format)) Out.FileFormat = parameters.Profile.Format;
    if (format == "dv") {
      // The DV muxer builds each frame from one picture and its share of
      // the sound, and fails when a picture comes before the sound for the
      // last one: the sound must start with the picture and have no gaps,
      // which the first sync method gives by filling both with silence.
      Out.AudioSync = 1;
      Out.Aspect = DvAspect(source);
    }
    const TFrameSize size = ChooseOutputSize(user.VideoSize, Out.VideoCodec, source, prompt);
    const std::string filter = FitPicture(size, source, rec, Out);
    if (!filter.empty()) Out.VideoFilters = Out.VideoFilters.empty() ? filter : Out.VideoFilters + "," + filter;
    ApplyMpeg4Rules(parameters.Profile, source, size, Out);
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
  ApplyTarget(format, Out);
  if (IsProfileWithoutVideo(parameters.User))
    BuildWithoutVideo(parameters, source, format, Out, In);
  else
    BuildWithVideo(parameters, source, rec, format, Out, prompt);
  ApplyContainerRules(format, Out);
}

}  // namespace reelsmith::app
