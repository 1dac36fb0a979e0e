// Target presets: the whole output set up for a disc or DV format at PAL,
// NTSC or film timing.
#include <bit>
#include <cmath>
#include <optional>

#include "engine/FFmpeg.h"

namespace reelsmith::engine {

using component::llInfo;
using component::llVerbose;

namespace {

enum class TNorm { Pal, Ntsc, Film };

// The norm whose frame rate is num/den, rounded to thousandths of a frame.
std::optional<TNorm> NormOfFrameRate(int num, int den) {
  if (num <= 0 || den <= 0) return std::nullopt;
  const long millihertz = std::lround(num * 1000.0 / den);
  if (millihertz == 23976 || millihertz == 29970) return TNorm::Ntsc;
  if (millihertz == 25000) return TNorm::Pal;
  return std::nullopt;
}

// The norm of the first video stream of the opened inputs that has one.
// The current demuxers give a stream's frame rate rather than the
// per-frame codec time base, which is its inverse; the average rate is
// used, or the real base rate where no average is known.
std::optional<TNorm> NormOfInputs(const TCustomFFmpeg& engine) {
  for (int file = 0; file < engine.InputCount(); ++file) {
    const AVFormatContext* context = engine.InputFile(file).context.get();
    if (!context) continue;
    for (unsigned index = 0; index < context->nb_streams; ++index) {
      const AVStream* stream = context->streams[index];
      if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      const AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0
                                  ? stream->avg_frame_rate
                                  : stream->r_frame_rate;
      if (const std::optional<TNorm> norm = NormOfFrameRate(rate.num, rate.den)) return norm;
    }
  }
  return std::nullopt;
}

// The disc formats differ only in these values.
struct TDiscTarget {
  const char* type;
  const char* videoCodec;
  const char* audioCodec;
  const char* palSize;
  const char* ntscSize;  // NTSC and film
  const char* bitRate;
  const char* maxRate;
  const char* minRate;
  const char* bufferSize;
  const char* audioBitRate;
  int sampleRate;
  const char* packetSize;
  const char* muxRate;       // null: the muxer's own
  float muxPreload;          // seconds; 0: unchanged
  bool alwaysStereo;         // else only mono becomes stereo
  const char* videoPrivate;  // an encoder option "name=1", or null
  const char* aspect;        // assumed when none is set
};

constexpr TDiscTarget kDiscTargets[] = {
    {"vcd", "mpeg1video", "mp2", "352x288", "352x240", "1150000", "1150000", "1150000", "327680", "224000", 44100,
     "2324", "1411200", 0.44f, true, nullptr, "4:3"},
    {"svcd", "mpeg2video", "mp2", "480x576", "480x480", "2040000", "2516000", "0", "1835008", "224000", 44100, "2324",
     nullptr, 0.0f, false, "scan_offset", "4:3"},
    {"dvd", "mpeg2video", "ac3", "720x576", "720x480", "6000000", "9000000", "0", "1835008", "448000", 48000, "2048",
     "10080000", 0.0f, false, nullptr, "16:9"},
};

}  // namespace

void TCustomFFmpeg::set_target(const std::string& type, const std::string& norm, const std::string& fallbackNorm) {
  TNorm targetNorm = TNorm::Pal;
  if (norm == "pal") {
    targetNorm = TNorm::Pal;
  } else if (norm == "ntsc") {
    targetNorm = TNorm::Ntsc;
  } else if (norm == "film") {
    targetNorm = TNorm::Film;
  } else {
    if (m_opt.frameRateDen == 0) throw FFmpegException("frame_rate is invalid.");
    std::optional<TNorm> detected = NormOfFrameRate(m_opt.frameRateNum, m_opt.frameRateDen);
    if (!detected) detected = NormOfInputs(*this);
    if (!detected) detected = fallbackNorm == "film" ? TNorm::Film : fallbackNorm == "ntsc" ? TNorm::Ntsc : TNorm::Pal;
    targetNorm = *detected;
    if (m_opt.verbose > 0) LogFmt(llVerbose, "Assuming %s for target.", targetNorm == TNorm::Pal ? "PAL" : "NTSC");
  }
  const bool pal = targetNorm == TNorm::Pal;
  const char* frameRate = pal ? "25" : targetNorm == TNorm::Ntsc ? "30000/1001" : "24000/1001";

  // A channel count the layout does not match would contradict it.
  const auto setChannels = [this](int channels) {
    m_opt.audioChannels = channels;
    if (std::popcount(m_opt.channelLayout) != channels) m_opt.channelLayout = 0;
  };

  if (type == "dv" || type == "dv50") {
    SetOption("f", "dv");
    SetOption("s", pal ? "720x576" : "720x480");
    SetOption("pix_fmt", type == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
    SetOption("r", frameRate);
    m_opt.audioSampleRate = 48000;
    setChannels(2);
    return;
  }

  for (const TDiscTarget& disc : kDiscTargets) {
    if (type != disc.type) continue;
    // The format comes first: "muxrate" is an option of its muxer.
    SetOption("f", disc.type);
    SetOption("vcodec", disc.videoCodec);
    SetOption("acodec", disc.audioCodec);
    SetOption("s", pal ? disc.palSize : disc.ntscSize);
    SetOption("r", frameRate);
    set_generic_option("g", pal ? "15" : "18");
    set_generic_option("b", disc.bitRate);
    set_generic_option("maxrate", disc.maxRate);
    set_generic_option("minrate", disc.minRate);
    set_generic_option("bufsize", disc.bufferSize);
    if (disc.videoPrivate) set_generic_option(disc.videoPrivate, "1");
    SetOption("ab", disc.audioBitRate);
    m_opt.audioSampleRate = disc.sampleRate;
    if (disc.alwaysStereo || m_opt.audioChannels == 1) setChannels(2);
    set_generic_option("packetsize", disc.packetSize);
    if (disc.muxRate) set_generic_option("muxrate", disc.muxRate);
    if (disc.muxPreload > 0) m_opt.muxPreload = disc.muxPreload;
    if (m_opt.frameAspectRatio == 0) {
      LogFmt(llInfo, "Assuming %s for aspect ratio", disc.aspect);
      SetOption("aspect", disc.aspect);
    }
    return;
  }
  throw FFmpegException("Unknown target type");
}

}  // namespace reelsmith::engine
