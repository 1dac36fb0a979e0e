/*
 * Gathers what a job is built from. ReadJobParameters reads the profile's values from the profile
 * file and the user's values from the settings file, both under the same code. ReadSourceFacts
 * turns one probe of the source into the sizes, rates and stream indexes that the job builder's
 * rules compare against.
 */
#include "JobParameters.h"

#include "app/TextValues.h"
#include "probe/AVProbe.h"

namespace reelsmith::app {

TJobParameters ReadJobParameters(const std::string& settingsIniPath, const std::string& profileIniPath, int code) {
  namespace profile = settings::profile;
  namespace params = settings::params;
  auto fromProfile = [&](const ProfileSetting& setting) { return ReadProfileSetting(profileIniPath, code, setting); };
  auto fromUser = [&](const ProfileSetting& setting) { return ReadProfileSetting(settingsIniPath, code, setting); };

  TJobParameters parameters;
  TProfileValues& p = parameters.Profile;
  p.Format = fromProfile(profile::kFormat);
  p.FileExt = fromProfile(profile::kFileExt);
  p.VideoBitRateList = fromProfile(profile::kVideoBitRateList);
  p.AudioBitRateList = fromProfile(profile::kAudioBitRateList);
  p.SampleRateList = fromProfile(profile::kSampleRateList);
  p.FallbackVideoBitRate = fromProfile(profile::kFallbackVideoBitRate);
  p.FallbackAudioBitRate = fromProfile(profile::kFallbackAudioBitRate);
  p.FallbackSampleRate = fromProfile(profile::kFallbackSampleRate);
  p.VideoTag = fromProfile(profile::kVideoTag);
  p.Mpeg4MaxBitrate = fromProfile(profile::kMpeg4MaxBitrate);
  p.Mpeg4BufferSize = fromProfile(profile::kMpeg4BufferSize);

  TUserValues& u = parameters.User;
  u.VideoSize = fromUser(params::kVideoSize);
  u.VideoBitRate = fromUser(params::kVideoBitRate);
  u.FrameRate = fromUser(params::kFrameRate);
  u.VideoEncoder = fromUser(params::kVideoEncoder);
  u.Zoom = fromUser(params::kZoom);
  u.SampleRate = fromUser(params::kSampleRate);
  u.AudioBitRate = fromUser(params::kAudioBitRate);
  u.Channel = fromUser(params::kChannel);
  u.Volume = fromUser(params::kVolume);
  // VideoEncoder must be read before this line. A blank one marks a profile without video, and
  // that changes the fallback passed to ReadProfileSetting for the audio encoder key.
  const char* audioEncoderFallback =
      IsProfileWithoutVideo(u) ? params::kAudioEncoderWithoutVideo : params::kAudioEncoder.fallback;
  u.AudioEncoder = fromUser({params::kAudioEncoder.key, audioEncoderFallback});
  u.H264Level = fromUser(settings::h264::kLevel);
  u.H264Coder = fromUser(settings::h264::kCoder);
  u.H264MaxBitrate = fromUser(settings::h264::kMaxBitrate);
  u.H264BufferSize = fromUser(settings::h264::kBufferSize);
  return parameters;
}

// A blank video encoder is the only mark of a sound-only profile. BuildOutputOptions branches on
// this same test.
bool IsProfileWithoutVideo(const TUserValues& user) {
  return IsBlank(user.VideoEncoder);
}

TSourceFacts ReadSourceFacts(probe::TAVProbe& probe) {
  TSourceFacts facts;
  facts.VideoStreamCount = probe.VideoStreamCount();
  if (facts.VideoStreamCount > 0) {
    const probe::TVideoStreamInfo video = probe.GetVideoStreamInfo(-1);
    facts.Width = video.Width;
    facts.Height = video.Height;
    facts.VideoBitRate = video.BitRate;
    // A ratio that is not positive is stored as 0. DvAspect treats 0 as unknown and uses width
    // over height instead.
    facts.DisplayAspect = video.AspectRatio > 0 ? video.AspectRatio : 0.0;
    // The rate is set only when both terms are positive, so a stream stating 0/0 never causes a
    // division by zero.
    if (video.FrameRateNum > 0 && video.FrameRateDen > 0)
      facts.FrameRate = static_cast<double>(video.FrameRateNum) / video.FrameRateDen;
  }
  if (probe.AudioStreamCount() > 0) {
    const probe::TAudioStreamInfo audio = probe.GetAudioStreamInfo(-1);
    facts.SampleRate = audio.SampleRate;
    facts.AudioBitRate = audio.BitRate;
    facts.AudioStream = probe.FirstAudioStreamIndex();
  }
  // The loop stops at the first stream the probe marks as a cover picture, so the lowest such
  // index is kept.
  for (int i = 0; i < probe.StreamCount() && facts.CoverPicture < 0; ++i)
    if (probe.IsCoverPicture(i)) facts.CoverPicture = i;
  return facts;
}

}  // namespace reelsmith::app
