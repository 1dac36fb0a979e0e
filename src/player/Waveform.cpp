// The waveform shown for sound without pictures: the audio callback keeps
// the last samples it played in a ring; the play loop draws them, starting
// at a rising zero crossing near what is being heard, white on black, one
// band per channel.
#include <algorithm>
#include <climits>
#include <cstring>

#include "player/Playback.h"

namespace reelsmith::player {
namespace {

constexpr std::uint8_t kBlack = 16;
constexpr std::uint8_t kWhite = 235;
constexpr std::uint8_t kNeutralChroma = 128;
// How far back from the start the search for a steep zero crossing goes.
constexpr int kCrossingSearch = 1000;

int Wrap(int index, int size) { return ((index % size) + size) % size; }

void FillLuma(TYuvPicture& picture, int x, int y, int width, int height, std::uint8_t value) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  width = std::min(width, picture.Width() - x);
  height = std::min(height, picture.Height() - y);
  for (int row = y; row < y + height; ++row)
    std::memset(picture.Plane(0) + row * picture.Linesize(0) + x, value, static_cast<std::size_t>(std::max(width, 0)));
}

}  // namespace

// Audio thread.
void TPlayback::RememberSamples(const std::uint8_t* data, int bytes) {
  std::lock_guard<std::mutex> hold(m_sampleLock);
  if (m_sampleRing.empty()) m_sampleRing.assign(kSampleRingSize, 0);
  const int count = bytes / 2;
  for (int i = 0; i < count; ++i) {
    std::int16_t sample;
    std::memcpy(&sample, data + 2 * i, sizeof sample);
    m_sampleRing[static_cast<std::size_t>(m_sampleWrite)] = sample;
    m_sampleWrite = (m_sampleWrite + 1) % kSampleRingSize;
  }
}

// Play thread.
void TPlayback::DrawWaveform() {
  if (!m_display) return;
  const int width = m_surfaceWidth & ~1;
  const int height = m_surfaceHeight & ~1;
  if (width <= 0 || height <= 0) return;
  TYuvPicture& picture = m_waveformPicture;
  picture.SetSize(width, height);
  std::memset(picture.Plane(0), kBlack, static_cast<std::size_t>(width) * height);
  std::memset(picture.Plane(1), kNeutralChroma, static_cast<std::size_t>(width) * height / 2);
  const int channels = std::max(m_audioChannels, 1);

  {
    std::lock_guard<std::mutex> hold(m_sampleLock);
    if (m_sampleRing.empty()) m_sampleRing.assign(kSampleRingSize, 0);
    if (!m_paused) {
      int remaining, sampleRate = m_audioSampleRate;
      double sinceCallback;
      {
        std::lock_guard<std::mutex> clock(m_clockLock);
        remaining = (m_audioBufferSize - m_audioBufferIndex) / (2 * channels);
        sinceCallback = Now() - m_handedOut.callbackTime - m_handedOut.latency;
      }
      // Back from the newest sample to about what is heard now.
      const int delay = std::max(width, static_cast<int>(remaining - sinceCallback * sampleRate) + 2 * width);
      const int from = Wrap(m_sampleWrite - delay * channels, kSampleRingSize);
      int start = from;
      int best = INT_MIN;
      for (int i = 0; i < kCrossingSearch; i += channels) {
        const int index = Wrap(from - i, kSampleRingSize);
        auto at = [&](int offset) {
          return m_sampleRing[static_cast<std::size_t>(Wrap(index + offset, kSampleRingSize))];
        };
        const int score = at(0) - at(9 * channels);
        if (best < score && (at(4 * channels) ^ at(5 * channels)) < 0) {
          best = score;
          start = index;
        }
      }
      m_waveformStart = start;
    }

    const int band = height / channels;
    const int reach = band * 9 / 20;
    for (int channel = 0; channel < channels; ++channel) {
      const int centre = channel * band + band / 2;
      int index = m_waveformStart + channel;
      for (int x = 0; x < width; ++x) {
        const int length = m_sampleRing[static_cast<std::size_t>(Wrap(index, kSampleRingSize))] * reach / 32768;
        if (length < 0)
          FillLuma(picture, x, centre + length, 1, -length, kWhite);
        else
          FillLuma(picture, x, centre, 1, length, kWhite);
        index += channels;
      }
    }
    for (int channel = 1; channel < channels; ++channel) FillLuma(picture, 0, channel * band, width, 1, kWhite);
  }
  m_display->ShowPicture(picture, TDisplayRect{0, 0, width, height});
}

}  // namespace reelsmith::player
