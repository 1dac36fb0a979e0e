// The sound path: SDL's device and its callback, which decodes the audio
// queue into 16-bit samples on demand, mixes them at the player's volume
// (or silence when muted) and moves the audio clock on.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "component/FFmpegLogger.h"
#include "player/Playback.h"

namespace reelsmith::player {
namespace {

using component::FFLogger;

constexpr std::size_t kDecodeBufferBytes = 288000;
constexpr int kDeviceSamples = 1024;
constexpr int kSilenceBytes = 1024;
// How long sound waits after a flush for a picture before it starts alone
// (a video stream that ended earlier, a decoder that gives nothing).
constexpr double kLongestSoundWait = 1.0;
// A sound start further off than this is a jump in the timestamps: the
// sound starts at once and the pictures follow it.
constexpr double kLongestSoundDelay = 10.0;
// A device that has not consumed by then is taken as running.
constexpr auto kLongestDeviceStart = std::chrono::seconds(3);
constexpr auto kDeviceStartPoll = std::chrono::milliseconds(10);

}  // namespace

bool TPlayback::OpenAudio(std::string& error) {
  if (!m_audioSubsystem) {
    error = "SDL_OpenAudio() failed: " + m_audioSubsystemError;
    return false;
  }
  component::FramePtr frame(ff::avutil.av_frame_alloc());
  if (!frame) {
    error = "out of memory while decoding the sound of file: " + m_fileName;
    return false;
  }
  const AVCodecParameters* parameters = m_audioStream->codecpar;
  int channels = parameters->ch_layout.nb_channels;
  if (channels < 1 || channels > 2) channels = 2;
  SDL_AudioSpec wanted{};
  wanted.freq = parameters->sample_rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = kDeviceSamples;
  wanted.callback = &TPlayback::AudioCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  m_audioDevice = ff::sdl.SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (m_audioDevice == 0) {
    error = std::string("SDL_OpenAudio() failed: ") + ff::sdl.SDL_GetError();
    return false;
  }
  m_audioChannels = channels;
  m_audioSampleRate = parameters->sample_rate;
  const char* driver = ff::sdl.SDL_GetCurrentAudioDriver();
  const bool dummy = driver && std::strcmp(driver, "dummy") == 0;
  {
    std::lock_guard<std::mutex> hold(m_clockLock);
    m_handedOut.latency = DeviceLatency(dummy, static_cast<double>(obtained.samples) / obtained.freq);
  }
  m_audioBuffer.assign(kDecodeBufferBytes, 0);
  m_audioFrame = std::move(frame);
  return true;
}

void TPlayback::AwaitDeviceStart() {
  if (!m_audioStream) return;
  const auto deadline = std::chrono::steady_clock::now() + kLongestDeviceStart;
  while (!m_abort && std::chrono::steady_clock::now() < deadline)
    if (m_deviceConsumes.WaitFor(kDeviceStartPoll)) return;
}

// Returns once the callback has run for the last time.
void TPlayback::CloseAudio() {
  if (m_audioDevice != 0) ff::sdl.SDL_CloseAudioDevice(m_audioDevice);
  m_audioDevice = 0;
  m_audioConverter.reset();
  ff::avutil.av_channel_layout_uninit(&m_converterLayout);
}

void TPlayback::AudioCallback(void* opaque, std::uint8_t* stream, int length) {
  static_cast<TPlayback*>(opaque)->FillAudio(stream, length);
}

void TPlayback::FillAudio(std::uint8_t* stream, int length) {
  const double callbackTime = Now();
  const bool mute = m_player.Mute();
  const int volume = m_player.AudioVolume();
  const double bytesPerSecond = 2.0 * m_audioChannels * m_audioSampleRate;
  {
    std::lock_guard<std::mutex> hold(m_clockLock);
    if (std::exchange(m_dropSoundBeforeFlush, false)) {
      m_audioBufferSize = 0;
      m_audioBufferIndex = 0;
      m_audioBufferSilent = true;
      m_droppingUntilFlush = true;
    }
  }
  if (!m_deviceConsumes.IsSet()) {
    std::lock_guard<std::mutex> hold(m_clockLock);
    if (m_lastCallbackTime > 0.0 && callbackTime - m_lastCallbackTime >= 0.25 * length / bytesPerSecond) {
      m_deviceConsumes.Set();
      // The sound's wait for the first picture counts from here: that
      // picture waited for this moment too.
      m_soundWaitSince = callbackTime;
    }
    m_lastCallbackTime = callbackTime;
  }
  const int leading = SilenceBeforeSound(callbackTime, length);
  std::memset(stream, 0, static_cast<std::size_t>(leading));
  stream += leading;
  length -= leading;
  int soundBytes = 0;  // of this fill, decoded sound rather than silence
  while (length > 0) {
    int index, size;
    {
      std::lock_guard<std::mutex> hold(m_clockLock);
      index = m_audioBufferIndex;
      size = m_audioBufferSize;
    }
    if (index >= size) {
      size = DecodeAudio();
      FillDecodeBuffer(size);
      if (size < 0) size = kSilenceBytes;
      index = 0;
    }
    const int chunk = std::min(size - index, length);
    if (mute || volume == 0)
      std::memset(stream, 0, static_cast<std::size_t>(chunk));
    else if (volume >= SDL_MIX_MAXVOLUME)
      std::memcpy(stream, m_audioBuffer.data() + index, static_cast<std::size_t>(chunk));
    else {
      std::memset(stream, 0, static_cast<std::size_t>(chunk));
      ff::sdl.SDL_MixAudioFormat(stream, m_audioBuffer.data() + index, AUDIO_S16SYS, static_cast<Uint32>(chunk),
                                 volume);
    }
    stream += chunk;
    length -= chunk;
    std::lock_guard<std::mutex> hold(m_clockLock);
    m_audioBufferIndex += chunk;
    if (!m_audioBufferSilent) soundBytes += chunk;
  }
  std::lock_guard<std::mutex> hold(m_clockLock);
  const int unplayed = m_audioBufferSilent ? 0 : m_audioBufferSize - m_audioBufferIndex;
  m_handedOut.end = m_audioClock - unplayed / bytesPerSecond;
  m_handedOut.sound = soundBytes / bytesPerSecond;
  m_handedOut.callbackTime = callbackTime + leading / bytesPerSecond;
}

// The decode buffer after DecodeAudio gave `size` bytes (silence when
// there were none).
void TPlayback::FillDecodeBuffer(int size) {
  const bool silent = size < 0;
  if (silent) {
    size = kSilenceBytes;
    std::memset(m_audioBuffer.data(), 0, kSilenceBytes);
  } else if (m_waveform) {
    RememberSamples(m_audioBuffer.data(), size);
  }
  std::lock_guard<std::mutex> hold(m_clockLock);
  m_audioBufferSize = size;
  m_audioBufferIndex = 0;
  m_audioBufferSilent = silent;
}

// Bytes of silence this callback hands out before any sound: all of
// `length` while the sound waits for the first picture after a flush (or
// for that picture's time, more than a callback away); then as many as have
// the next sample heard (after the device's latency) at the moment the
// picture with the same time is due.
// The sound waiting meanwhile stays in the decode buffer.
int TPlayback::SilenceBeforeSound(double callbackTime, int length) {
  double pictureDue, picturePts, latency;
  {
    std::lock_guard<std::mutex> hold(m_clockLock);
    if (!m_soundWaits) return 0;
    if (!m_firstPictureKnown) {
      if (callbackTime - m_soundWaitSince < kLongestSoundWait) return length;
      m_soundWaits = false;
      return 0;
    }
    pictureDue = m_firstPictureDue;
    picturePts = m_firstPicturePts;
    latency = m_handedOut.latency;
  }
  if (m_paused) return length;
  const double bytesPerSecond = 2.0 * m_audioChannels * m_audioSampleRate;
  double soundPts;
  {
    int index, size;
    bool silent;
    {
      std::lock_guard<std::mutex> hold(m_clockLock);
      index = m_audioBufferIndex;
      size = m_audioBufferSize;
      silent = m_audioBufferSilent;
    }
    if (silent || index >= size) {
      size = DecodeAudio();
      FillDecodeBuffer(size);
      if (size < 0) return length;  // no sound yet
      index = 0;
    }
    std::lock_guard<std::mutex> hold(m_clockLock);
    soundPts = m_audioClock - (size - index) / bytesPerSecond;
  }
  const double lead = pictureDue + (soundPts - picturePts) - callbackTime - latency;
  if (lead >= length / bytesPerSecond && lead < kLongestSoundDelay) return length;
  {
    std::lock_guard<std::mutex> hold(m_clockLock);
    m_soundWaits = false;
  }
  if (lead <= 0.0 || lead >= kLongestSoundDelay) return 0;
  const int frameBytes = 2 * m_audioChannels;
  return static_cast<int>(lead * bytesPerSecond) / frameBytes * frameBytes;
}

// Decodes the next piece of sound into the decode buffer; its size in
// bytes, or -1 when there is none now (paused, stopping, queue empty).
int TPlayback::DecodeAudio() {
  if (m_paused || m_abort) return -1;
  AVCodecContext* codec = m_audioCodec.get();
  AVFrame* frame = m_audioFrame.get();
  for (;;) {
    if (!m_audioDecoderHungry) {
      if (ff::avcodec.avcodec_receive_frame(codec, frame) >= 0) {
        if (m_droppingUntilFlush) {
          ff::avutil.av_frame_unref(frame);
          continue;
        }
        if (frame->pts != AV_NOPTS_VALUE) {
          std::lock_guard<std::mutex> hold(m_clockLock);
          m_audioClock = frame->pts * av_q2d(m_audioStream->time_base);
        }
        int bytes = 0;
        const bool converted = ConvertAudio(frame, bytes);
        ff::avutil.av_frame_unref(frame);
        if (!converted) continue;
        std::lock_guard<std::mutex> hold(m_clockLock);
        m_audioClock += static_cast<double>(bytes) / (2.0 * m_audioChannels * m_audioSampleRate);
        return bytes;
      }
      m_audioDecoderHungry = true;
    }
    TPacketQueue::TEntry entry;
    if (m_audioQueue.Take(entry, false) != TPacketQueue::TakeResult::Taken) return -1;
    if (entry.IsFlush()) {
      ff::avcodec.avcodec_flush_buffers(codec);
      // A callback already under way when the seek came reaches the marker
      // itself; the next one must then drop nothing.
      m_droppingUntilFlush = false;
      std::lock_guard<std::mutex> hold(m_clockLock);
      m_dropSoundBeforeFlush = false;
      continue;
    }
    if (m_droppingUntilFlush) continue;
    const int sent = ff::avcodec.avcodec_send_packet(codec, entry.packet.get());
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      FFLogger().Log(&m_player, component::llInfo, "avcodec_decode_audio2() failed");
      continue;
    }
    m_audioDecoderHungry = false;
  }
}

// The frame as interleaved 16-bit samples with the device's channel count
// and rate in the decode buffer.
bool TPlayback::ConvertAudio(const AVFrame* frame, int& bytes) {
  const int frameBytes = 2 * m_audioChannels;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  if (format == AV_SAMPLE_FMT_S16 && frame->ch_layout.nb_channels == m_audioChannels &&
      frame->sample_rate == m_audioSampleRate) {
    bytes = std::min(frame->nb_samples * frameBytes, static_cast<int>(m_audioBuffer.size()));
    std::memcpy(m_audioBuffer.data(), frame->data[0], static_cast<std::size_t>(bytes));
    return true;
  }
  AVChannelLayout sourceLayout{};
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    ff::avutil.av_channel_layout_default(&sourceLayout, frame->ch_layout.nb_channels);
  else
    ff::avutil.av_channel_layout_copy(&sourceLayout, &frame->ch_layout);
  const bool sameSource = m_audioConverter && format == m_converterFormat && frame->sample_rate == m_converterRate &&
                          sourceLayout.nb_channels == m_converterLayout.nb_channels &&
                          sourceLayout.order == m_converterLayout.order &&
                          sourceLayout.u.mask == m_converterLayout.u.mask;
  if (!sameSource) {
    m_audioConverter.reset();
    AVChannelLayout targetLayout{};
    ff::avutil.av_channel_layout_default(&targetLayout, m_audioChannels);
    SwrContext* converter = nullptr;
    const bool made =
        ff::swresample.swr_alloc_set_opts2(&converter, &targetLayout, AV_SAMPLE_FMT_S16, m_audioSampleRate,
                                           &sourceLayout, format, frame->sample_rate, 0, nullptr) >= 0 &&
        ff::swresample.swr_init(converter) >= 0;
    component::ResamplerPtr owned(converter);
    ff::avutil.av_channel_layout_uninit(&targetLayout);
    if (!made) {
      const char* name = ff::avutil.av_get_sample_fmt_name(format);
      FFLogger().LogFmt(&m_player, component::llError, "Cannot convert %s sample format to %s sample format",
                        name ? name : "unknown", ff::avutil.av_get_sample_fmt_name(AV_SAMPLE_FMT_S16));
      ff::avutil.av_channel_layout_uninit(&sourceLayout);
      return false;
    }
    m_audioConverter = std::move(owned);
    m_converterFormat = format;
    m_converterRate = frame->sample_rate;
    ff::avutil.av_channel_layout_uninit(&m_converterLayout);
    ff::avutil.av_channel_layout_copy(&m_converterLayout, &sourceLayout);
  }
  ff::avutil.av_channel_layout_uninit(&sourceLayout);
  std::uint8_t* output[1] = {m_audioBuffer.data()};
  const int room = static_cast<int>(m_audioBuffer.size()) / frameBytes;
  const int samples = ff::swresample.swr_convert(
      m_audioConverter.get(), output, room, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
  if (samples < 0) {
    FFLogger().Log(&m_player, component::llError, "av_audio_convert() failed");
    return false;
  }
  bytes = samples * frameBytes;
  return true;
}

}  // namespace reelsmith::player
