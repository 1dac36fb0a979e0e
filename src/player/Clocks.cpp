// The clocks that keep pictures behind the sound, the display time of each
// queued picture, and the pause toggle that stops and restarts them.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "player/AudioClock.h"
#include "player/Playback.h"

namespace reelsmith::player {
namespace {

using namespace std::chrono_literals;

// A delay between two pictures outside (0, this) is a jump in the
// timestamps, not a picture duration.
constexpr double kLongestPictureDelay = 10.0;
// Audio/video differences from this on are not corrected (a jump, not drift).
constexpr double kLargestCorrectedDifference = 10.0;
constexpr double kSmallestSyncThreshold = 0.01;
// Within (-threshold, threshold) each delay is trimmed by this share of
// the difference: a sound clock a little slower or faster than the wall
// clock is then followed smoothly instead of in steps of a whole picture.
constexpr double kInBandTrim = 0.1;

}  // namespace

double TPlayback::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double HeardSoundTime(const THandedOutSound& handed, double now) {
  const double elapsed = std::clamp(now - handed.callbackTime, 0.0, handed.latency + handed.sound);
  return handed.end - handed.sound - handed.latency + elapsed;
}

double DeviceLatency(bool dummyDriver, double bufferSeconds) {
  constexpr double kHeldBuffers = 0.4;
  return dummyDriver ? 0.0 : kHeldBuffers * bufferSeconds;
}

// The time of the sound being heard, from what the last callback handed
// to the device: the clock moves smoothly between callbacks and stands
// still over silence.
double TPlayback::AudioClockLocked() const { return HeardSoundTime(m_handedOut, Now()); }

double TPlayback::VideoClockLocked() const {
  if (m_paused) return m_currentPts;
  if (m_currentPtsDrift == 0.0) return m_startTime == AV_NOPTS_VALUE ? 0.0 : m_startTime / 1e6;
  return Now() + m_currentPtsDrift;
}

// Whether the sound heard now is past `pts`; true when there is no sound
// to judge by (none, not started yet, or run out).
bool TPlayback::SoundPassedLocked(double pts) const {
  if (!m_audioStream || m_soundWaits || m_handedOut.sound <= 0.0) return true;
  return AudioClockLocked() > pts;
}

// Whether the sound, running, is so far behind `pts` that a picture of
// that time, though due by the wall clock, must wait for it: the sound's
// thread was held up while the pictures' were not. Half a picture's
// duration; a difference of 10 s or more is a jump, not a delay.
bool TPlayback::SoundBehindLocked(double pts) const {
  if (!m_audioStream || m_soundWaits || m_handedOut.sound <= 0.0) return false;
  const double behind = pts - AudioClockLocked();
  return behind > 0.5 * m_lastFrameDelay && behind < kLargestCorrectedDifference;
}

double TPlayback::AudioClock() const {
  std::lock_guard<std::mutex> hold(m_clockLock);
  return AudioClockLocked();
}

double TPlayback::VideoClock() const {
  std::lock_guard<std::mutex> hold(m_clockLock);
  return VideoClockLocked();
}

// The time one picture stays, for pictures without a timestamp of their own.
double TPlayback::FrameDuration() const {
  for (AVRational rate : {m_videoStream->avg_frame_rate, m_videoStream->r_frame_rate})
    if (rate.num > 0 && rate.den > 0) return static_cast<double>(rate.den) / rate.num;
  return 0.04;
}

// Video thread. Pictures follow the sound: a picture behind it is shown at
// once, one ahead of it waits twice its delay. Ahead or behind is judged
// for the moment the picture is due, from the sound then: the clock of
// the picture on screen, two pictures earlier, does not know of the
// corrections already given to the pictures queued since, so one drift
// was corrected twice and the pictures swung over to the other side.
// Inside the band the delay is trimmed by a tenth of the difference.
// The frame timer starts again with the first picture after a flush (it
// was set at the flush itself), so that the time the decoder spent on
// that picture does not make it and the next one late; until a waiting
// sound has started there is nothing to follow.
double TPlayback::TargetTime(double pts, bool first) {
  std::lock_guard<std::mutex> hold(m_clockLock);
  if (first) m_frameTimer = Now();
  double delay = pts - m_lastFramePts;
  if (!m_lastFramePtsKnown || delay <= 0.0 || delay >= kLongestPictureDelay)
    delay = m_lastFrameDelay;
  else
    m_lastFrameDelay = delay;
  m_lastFramePts = pts;
  m_lastFramePtsKnown = true;
  if (m_audioStream && !m_soundWaits) {
    const double soundAhead = m_paused ? 0.0 : std::max(m_frameTimer + delay - Now(), 0.0);
    const double difference = pts - (AudioClockLocked() + soundAhead);
    const double threshold = std::max(delay, kSmallestSyncThreshold);
    if (std::fabs(difference) < kLargestCorrectedDifference) {
      if (difference <= -threshold)
        delay = 0.0;
      else if (difference >= threshold)
        delay = 2.0 * delay;
      else
        delay = std::max(delay + kInBandTrim * difference, 0.0);
    }
  }
  m_frameTimer += delay;
  if (first && m_soundWaits) {
    m_firstPictureKnown = true;
    m_firstPicturePts = pts;
    m_firstPictureDue = m_frameTimer;
  }
  return m_frameTimer;
}

void TPlayback::HoldSoundForFirstPicture() {
  if (!m_audioStream || !m_videoStream) return;
  std::lock_guard<std::mutex> hold(m_clockLock);
  m_soundWaits = true;
  m_soundWaitSince = Now();
  m_firstPictureKnown = false;
}

void TPlayback::DropSoundBeforeFlush() {
  if (!m_audioStream) return;
  std::lock_guard<std::mutex> hold(m_clockLock);
  m_dropSoundBeforeFlush = true;
}

bool TPlayback::SetPaused(bool paused) {
  std::lock_guard<std::mutex> toggle(m_toggleLock);
  if (m_paused == paused) return false;
  TogglePauseLocked();
  return true;
}

void TPlayback::PauseForStep() {
  std::lock_guard<std::mutex> toggle(m_toggleLock);
  if (m_stepRequest && !m_paused) TogglePauseLocked();
}

void TPlayback::TogglePauseLocked() {
  if (!m_seekDone.WaitFor(250ms)) m_seekDone.Set();
  if (m_paused) {
    std::lock_guard<std::mutex> hold(m_clockLock);
    const double now = Now();
    // The time spent paused moves every picture's display time on; before
    // the first picture is shown (no drift yet) that time is counted from
    // the pause itself.
    if (m_currentPtsDrift == 0.0)
      m_frameTimer += now - m_pauseStart;
    else
      m_frameTimer += now + m_currentPtsDrift - m_currentPts;
    if (m_readPauseResult != AVERROR(ENOSYS)) m_currentPts = now + m_currentPtsDrift;
    m_currentPtsDrift = m_currentPts - now;
    m_paused = false;
  } else {
    if (m_videoStream && !m_pictureReady.WaitFor(250ms)) m_pictureReady.Set();
    std::lock_guard<std::mutex> hold(m_clockLock);
    m_pauseStart = Now();
    m_paused = true;
  }
  m_readerWake.Set();  // the reader tells the demuxer
  // The refresh timer sleeps differently while paused.
  std::lock_guard<std::mutex> hold(m_pictureLock);
  m_pictureChanged.notify_all();
}

}  // namespace reelsmith::player
