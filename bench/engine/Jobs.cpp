#include "bench/engine/Jobs.h"

namespace reelsmith::bench {
namespace {

TOptionList Joined(TOptionList first, const TOptionList& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// What the engine sets on every output: the muxer's largest delay, 0.7 s.
// (It also marks the output non-blocking, which changes nothing for files.)
const TOptionList kMuxerDefaults = {{"max_delay", "700000"}};

// The application's preset for H.264 in MP4 ("vpre libx264-mp4"), line by
// line as the engine applies it to the encoder.
const TOptionList kX264Mp4Preset = {
    {"coder", "1"},          {"flags", "+loop+cgop"}, {"level", "30"},       {"cmp", "+chroma"},
    {"partitions", "i4x4,i8x8,p8x8,b8x8"},            {"motion-est", "umh"}, {"subq", "7"},
    {"me_range", "16"},      {"g", "250"},            {"keyint_min", "25"},  {"sc_threshold", "40"},
    {"i_qfactor", "0.71"},   {"b_strategy", "1"},     {"qcomp", "0.6"},      {"qmin", "10"},
    {"qmax", "51"},          {"qdiff", "4"},          {"bf", "3"},           {"refs", "1"},
    {"direct-pred", "1"},    {"trellis", "2"},        {"b", "1250000"},      {"maxrate", "1500000"},
    {"bufsize", "4000000"},  {"bt", "256000"},        {"8x8dct", "0"},       {"weightb", "0"},
    {"weightp", "0"}};

// The preset's lines that audio codecs know too: the engine's option store
// gives them to the audio encoder as well (its "b" is the audio bit rate,
// set after the preset).
const TOptionList kX264Mp4PresetForAudio = {
    {"flags", "+loop+cgop"}, {"level", "30"}, {"trellis", "2"}, {"maxrate", "1500000"}, {"bufsize", "4000000"}};

TAudioSettings Aac(const TOptionList& extra = {}) {
  return TAudioSettings{.encoder = "aac", .options = Joined(extra, {{"b", "128k"}})};
}

TJob Letterbox(bool hook) {
  return TJob{
      .key = hook ? "letterbox-hook" : "letterbox",
      .title = std::string("720p H.264+AAC -> 320x240 MPEG-4+AAC, pad") + (hook ? ", hook" : ""),
      .clip = TClipKind::Video720,
      .extension = ".mp4",
      .hook = hook,
      // The engine scales to the option size; the pad filter letterboxes.
      .engineOptions = {{"vcodec", "mpeg4"},
                        {"b", "768k"},
                        {"s", "320x180"},
                        {"vf", "pad=w=320:h=240:x=0:y=30"},
                        {"acodec", "aac"},
                        {"ab", "128k"}},
      .reference = {.video = TVideoSettings{.encoder = "mpeg4",
                                            .width = 320,
                                            .height = 240,
                                            .sampleAspectNum = 1,  // 16:9 at 320x180
                                            .filter = "scale=w=320:h=180:flags=bicubic,pad=w=320:h=240:x=0:y=30",
                                            .options = {{"b", "768k"}}},
                    .audio = Aac(),
                    .muxerOptions = kMuxerDefaults},
  };
}

TJob H264Vga(bool hook) {
  return TJob{
      .key = hook ? "h264-vga-hook" : "h264-vga",
      .title = std::string("720p H.264+AAC -> 640x480 H.264+AAC") + (hook ? ", hook" : ""),
      .clip = TClipKind::Video720,
      .extension = ".mp4",
      .hook = hook,
      .engineOptions = {{"vcodec", "libx264"},
                        {"vpre", "libx264-mp4"},
                        {"s", "640x480"},
                        {"acodec", "aac"},
                        {"ab", "128k"}},
      .reference = {.video = TVideoSettings{.encoder = "libx264",
                                            .width = 640,
                                            .height = 480,
                                            .sampleAspectNum = 4,  // 16:9 at 640x480
                                            .sampleAspectDen = 3,
                                            .options = kX264Mp4Preset},
                    .audio = Aac(kX264Mp4PresetForAudio),
                    .muxerOptions = kMuxerDefaults},
  };
}

TJob H264Hd() {
  const TOptionList larger = {{"level", "31"}, {"b", "2500k"}, {"maxrate", "3000k"}, {"bufsize", "6000k"}};
  TOptionList engineOptions = {{"vcodec", "libx264"}, {"vpre", "libx264-mp4"}};
  engineOptions = Joined(engineOptions, larger);
  engineOptions = Joined(engineOptions, {{"s", "1280x720"}, {"acodec", "aac"}, {"ab", "128k"}});
  return TJob{
      .key = "h264-720p",
      .title = "1080p H.264+AAC -> 720p H.264+AAC",
      .clip = TClipKind::Video1080,
      .extension = ".mp4",
      .engineOptions = engineOptions,
      .reference = {.video = TVideoSettings{.encoder = "libx264",
                                            .width = 1280,
                                            .height = 720,
                                            .sampleAspectNum = 1,  // 16:9 at 1280x720
                                            .options = Joined(kX264Mp4Preset, larger)},
                    .audio = Aac({{"flags", "+loop+cgop"},
                                  {"level", "31"},
                                  {"trellis", "2"},
                                  {"maxrate", "3000k"},
                                  {"bufsize", "6000k"}}),
                    .muxerOptions = kMuxerDefaults},
  };
}

TJob Dvd() {
  // What the target sets: MPEG-2 at 720x576, 25 fps, 16:9, a GOP of 15,
  // 6 Mbit/s within a 9 Mbit/s VBV of 1835008 bits (filled to 3/4 at the
  // start), AC-3 at 448 kbit/s and 48 kHz, 2048-byte packs at 10.08 Mbit/s.
  const TOptionList rateControl = {{"maxrate", "9000000"}, {"minrate", "0"}, {"bufsize", "1835008"}};
  return TJob{
      .key = "dvd",
      .title = "720p H.264+AAC -> PAL DVD (MPEG-2+AC-3)",
      .clip = TClipKind::Video720,
      .extension = ".vob",
      .engineOptions = {{"target", "pal-dvd"}},
      .reference = {.video = TVideoSettings{.encoder = "mpeg2video",
                                            .width = 720,
                                            .height = 576,
                                            .sampleAspectNum = 64,
                                            .sampleAspectDen = 45,
                                            .options = Joined({{"g", "15"}, {"b", "6000000"}},
                                                              Joined(rateControl, {{"rc_init_occupancy", "1376256"}}))},
                    .audio = TAudioSettings{.encoder = "ac3",
                                            .sampleRate = 48000,
                                            .options = Joined(rateControl, {{"b", "448000"}})},
                    .muxer = "dvd",
                    .muxerOptions = Joined(kMuxerDefaults,
                                           {{"packetsize", "2048"}, {"muxrate", "10080000"}, {"preload", "500000"}})},
  };
}

// A job again with the index (moov) written ahead of the media data, as
// the application asks of every MP4-family output: the muxer moves it in a
// second pass over the finished file, and the difference between the two
// rows is what that costs. The muxer is named first, as its own option
// needs.
TJob WithFastStart(TJob job) {
  job.key += "-faststart";
  job.title += ", fast start";
  job.engineOptions = Joined(job.engineOptions, {{"f", "mp4"}, {"movflags", "+faststart"}});
  job.reference.muxer = "mp4";
  job.reference.muxerOptions = Joined(job.reference.muxerOptions, {{"movflags", "+faststart"}});
  return job;
}

TJob Mp3() {
  return TJob{
      .key = "mp3",
      .title = "AAC audio -> MP3 128 kbit/s",
      .clip = TClipKind::Audio,
      .extension = ".mp3",
      .engineOptions = {{"acodec", "libmp3lame"}, {"ab", "128k"}},
      .reference = {.audio = TAudioSettings{.encoder = "libmp3lame", .options = {{"b", "128k"}}},
                    .muxerOptions = kMuxerDefaults},
  };
}

TJob AacAudio() {
  return TJob{
      .key = "aac",
      .title = "AAC audio -> AAC 128 kbit/s (M4A)",
      .clip = TClipKind::Audio,
      .extension = ".m4a",
      .engineOptions = {{"acodec", "aac"}, {"ab", "128k"}},
      .reference = {.audio = Aac(), .muxerOptions = kMuxerDefaults},
  };
}

}  // namespace

const std::vector<TJob>& Jobs() {
  static const std::vector<TJob> jobs = {Letterbox(false), Letterbox(true), H264Vga(false), H264Vga(true),
                                         H264Hd(),         Dvd(),           Mp3(),          AacAudio(),
                                         WithFastStart(H264Hd())};
  return jobs;
}

const TJob* FindJob(const std::string& key) {
  for (const TJob& job : Jobs())
    if (job.key == key) return &job;
  return nullptr;
}

}  // namespace reelsmith::bench
