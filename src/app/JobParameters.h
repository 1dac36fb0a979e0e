// What a conversion job is built from besides the row's record: the current
// profile's values in the profile file, the user's parameters for it in the
// settings file, and the probed facts of the source. Each is read once per
// job, so one job sees one consistent state of both files.
#pragma once

#include <string>

#include "app/Settings.h"

namespace reelsmith::probe {
class TAVProbe;
}

namespace reelsmith::app {

// [formatInfo<code>] of the profile file, as stored (defaults applied).
struct TProfileValues {
  std::string Format = settings::profile::kFormat.fallback;
  std::string FileExt = settings::profile::kFileExt.fallback;
  std::string VideoBitRateList = settings::profile::kVideoBitRateList.fallback;
  std::string AudioBitRateList = settings::profile::kAudioBitRateList.fallback;
  std::string SampleRateList = settings::profile::kSampleRateList.fallback;
  // Used when an "as source" value does not fit its list.
  std::string FallbackVideoBitRate = settings::profile::kFallbackVideoBitRate.fallback;
  std::string FallbackAudioBitRate = settings::profile::kFallbackAudioBitRate.fallback;
  std::string FallbackSampleRate = settings::profile::kFallbackSampleRate.fallback;
  std::string VideoTag = settings::profile::kVideoTag.fallback;
  std::string Mpeg4MaxBitrate = settings::profile::kMpeg4MaxBitrate.fallback;
  std::string Mpeg4BufferSize = settings::profile::kMpeg4BufferSize.fallback;
};

// [formatInfo<code>] of the settings file, as stored (defaults applied).
struct TUserValues {
  std::string VideoSize = settings::params::kVideoSize.fallback;
  std::string VideoBitRate = settings::params::kVideoBitRate.fallback;
  std::string FrameRate = settings::params::kFrameRate.fallback;
  std::string VideoEncoder = settings::params::kVideoEncoder.fallback;
  std::string Zoom = settings::params::kZoom.fallback;
  std::string SampleRate = settings::params::kSampleRate.fallback;
  std::string AudioBitRate = settings::params::kAudioBitRate.fallback;
  std::string Channel = settings::params::kChannel.fallback;
  std::string Volume = settings::params::kVolume.fallback;
  // An absent key reads as kAudioEncoderWithoutVideo for a profile without
  // video (an empty VideoEncoder) and as empty otherwise.
  std::string AudioEncoder = settings::params::kAudioEncoder.fallback;
  // The H.264 extras the profile dialog copied from the profile file with
  // an H.264 encoder choice; empty when not stored.
  std::string H264Level, H264Coder, H264MaxBitrate, H264BufferSize;
};

struct TJobParameters {
  TProfileValues Profile;
  TUserValues User;
};

TJobParameters ReadJobParameters(const std::string& settingsIniPath, const std::string& profileIniPath, int code);

// True when the video encoder, blanks removed, is empty: the profile makes
// sound only.
bool IsProfileWithoutVideo(const TUserValues& user);

// The facts of the source that the rules use; -1 when unknown.
struct TSourceFacts {
  int VideoStreamCount = 0;  // cover pictures included
  int Width = -1;            // first video stream
  int Height = -1;
  int VideoBitRate = -1;       // bit/s
  double DisplayAspect = 0.0;  // width / height as shown; 0 when the pixels' shape is not stated (square)
  double FrameRate = 0.0;      // pictures per second; 0 when unknown
  int SampleRate = -1;         // Hz, first audio stream
  int AudioBitRate = -1;       // bit/s
  int AudioStream = -1;        // stream number of the first audio stream
  int CoverPicture = -1;       // stream number of the first still attached to the file (cover art)
};

// Read from a probe that has the source open.
TSourceFacts ReadSourceFacts(probe::TAVProbe& probe);

}  // namespace reelsmith::app
