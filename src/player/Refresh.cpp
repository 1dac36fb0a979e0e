// The play loop's side of the picture queue: the refresh timer, showing
// each picture when it is due (dropping late ones), laying the picture out
// in the panel, position and end reports, and the snapshot of the picture
// last shown.
#include <chrono>
#include <cmath>
#include <cstring>

#include "component/PackedScaling.h"
#include "player/Playback.h"

namespace reelsmith::player {
namespace {

using namespace std::chrono_literals;

constexpr double kSkipStep = 0.05;
// A picture this late is dropped even when it is the only one queued.
constexpr double kHopelesslyLate = 0.5;
// Positions closer than this to the last reported one are not reported.
constexpr std::int64_t kPositionStep = 10000;
constexpr auto kPictureRefresh = 5ms;
constexpr auto kStarvedRefresh = 20ms;
constexpr int kDefaultSurfaceWidth = 640;
constexpr int kDefaultSurfaceHeight = 480;

}  // namespace

// Posts a refresh to the play loop whenever there may be something to do:
// with video when the head picture is due (it sleeps until then, so an
// idle or paused player does not wake every few milliseconds), while the
// picture queue runs empty every 20 ms (the end of the file is noticed on
// a refresh), and for sound alone every 20 ms.
void TPlayback::RefreshThread() {
  std::unique_lock<std::mutex> hold(m_pictureLock);
  while (!m_abort) {
    if (m_videoStream) {
      if (m_pictureCount == 0) {
        if (m_paused)
          m_pictureChanged.wait(hold);
        else
          m_pictureChanged.wait_for(hold, kStarvedRefresh);
        if (m_pictureCount == 0 && (m_paused || m_abort)) continue;
      } else {
        const double due = m_pictures[m_pictureRead].target - Now();
        if (due > 0.0) {
          m_pictureChanged.wait_for(hold, std::chrono::duration<double>(std::min(due, 0.1)));
          continue;
        }
      }
    }
    hold.unlock();
    if (!m_refreshPending.exchange(true)) m_loopQueue.Post(TPlayLoopEvent::Refresh);
    std::this_thread::sleep_for(m_videoStream && !m_waveform ? kPictureRefresh : kStarvedRefresh);
    hold.lock();
  }
}

bool TPlayback::HandleEvent(TPlayLoopEvent event) {
  switch (event) {
    case TPlayLoopEvent::Quit:
      return false;
    case TPlayLoopEvent::Resize:
      OpenSurface(true);
      if (m_paused) Refresh(false);
      break;
    case TPlayLoopEvent::Expose:
      if (m_paused)
        Refresh(false);
      else
        Display(false);
      break;
    case TPlayLoopEvent::Allocate:
      OpenSurface(false);
      AllocatePicture();
      break;
    case TPlayLoopEvent::Refresh:
      Refresh(true);
      m_refreshPending = false;
      break;
    case TPlayLoopEvent::AspectChange:
      OpenSurface(true);
      Display(false);
      break;
  }
  return true;
}

void TPlayback::SetScreenSize(int width, int height) {
  m_screenWidth = width;
  m_screenHeight = height;
}

// The shown area: the screen size when known, else the video's, else a default.
void TPlayback::OpenSurface(bool force) {
  int width = m_screenWidth;
  int height = m_screenHeight;
  if (width <= 0 || height <= 0) {
    if (m_videoStream && VideoWidth() > 1 && VideoHeight() > 1) {
      width = VideoWidth() & ~1;
      height = VideoHeight() & ~1;
    } else {
      width = kDefaultSurfaceWidth;
      height = kDefaultSurfaceHeight;
    }
  }
  if (!force && width == m_surfaceWidth && height == m_surfaceHeight) return;
  m_surfaceWidth = width;
  m_surfaceHeight = height;
  if (m_display) m_display->Redraw();
}

void TPlayback::AllocatePicture() {
  std::lock_guard<std::mutex> hold(m_pictureLock);
  TPictureEntry& entry = m_pictures[m_pictureWrite];
  entry.overlay.SetSize(entry.width, entry.height);
  entry.allocated = true;
  m_pictureChanged.notify_all();
}

int TPlayback::VideoWidth() const { return m_videoStream ? m_videoStream->codecpar->width : 0; }
int TPlayback::VideoHeight() const { return m_videoStream ? m_videoStream->codecpar->height : 0; }

void TPlayback::Refresh(bool timer) {
  if (m_videoStream) {
    for (;;) {
      std::unique_lock<std::mutex> hold(m_pictureLock);
      if (m_pictureCount == 0) {
        hold.unlock();
        if (!timer) ShowLastPicture();
        break;
      }
      TPictureEntry& head = m_pictures[m_pictureRead];
      const double now = Now();
      if (now < head.target) return;
      if (timer && !m_paused) {
        std::lock_guard<std::mutex> clock(m_clockLock);
        if (SoundBehindLocked(head.pts)) return;
      }
      double nextTarget;
      bool late;
      {
        std::lock_guard<std::mutex> clock(m_clockLock);
        m_currentPts = head.pts;
        m_currentPtsDrift = head.pts - now;
        const TPictureEntry& next = m_pictures[(m_pictureRead + 1) % kPictureQueueSize];
        nextTarget = m_pictureCount < 2 ? head.target + m_videoClock - head.pts : next.target;
        // Late by the wall clock, and behind the sound as well: when the
        // whole process stood still for a while (the sound with it), the
        // wall clock alone calls every queued picture late, although none
        // is behind the sound, and dropping one would put the pictures
        // ahead of it.
        late = now > nextTarget && SoundPassedLocked(m_pictureCount < 2 ? m_videoClock : next.pts);
      }
      const bool postSeek = m_postSeek;
      if ((late && !m_captureDevice && !head.firstAfterSeek) || postSeek) {
        {
          std::lock_guard<std::mutex> clock(m_clockLock);
          m_skipFactor *= 1.0 + kSkipStep;
        }
        if (m_pictureCount > 1 || now > nextTarget + kHopelesslyLate || postSeek) {
          m_pictureRead = (m_pictureRead + 1) % kPictureQueueSize;
          --m_pictureCount;
          m_pictureChanged.notify_all();
          ++m_picturesDropped;
          continue;
        }
      }
      hold.unlock();
      if (m_subtitleStream) DropFinishedSubtitles();
      if (timer) {
        ++m_picturesShown;
        if (m_audioStream && !m_paused) {
          // Measured once the sound runs; until then its clock stands.
          std::lock_guard<std::mutex> clock(m_clockLock);
          if (!m_soundWaits)
            m_largestDifference = std::max(m_largestDifference, std::fabs(head.pts - AudioClockLocked()));
        }
      }
      Display(timer);
      if (timer) {
        hold.lock();
        m_pictureRead = (m_pictureRead + 1) % kPictureQueueSize;
        --m_pictureCount;
        m_pictureChanged.notify_all();
      }
      break;
    }
  } else if (m_audioStream) {
    Display(false);
  }
  ReportPosition();
}

// Shows the head of the picture queue (the picture last shown when the
// queue is empty), or the waveform for sound without pictures. A timer
// refresh takes the head's picture over, since the head leaves the queue
// right after; a display-only refresh copies it, since it stays queued.
void TPlayback::Display(bool takeOver) {
  OpenSurface(false);
  if (m_waveform && m_audioStream) {
    DrawWaveform();
    return;
  }
  if (!m_videoStream) return;
  {
    std::unique_lock<std::mutex> hold(m_pictureLock);
    if (m_pictureCount == 0) {
      hold.unlock();
      ShowLastPicture();
      return;
    }
    TPictureEntry& head = m_pictures[m_pictureRead];
    if (takeOver) {
      std::lock_guard<std::mutex> shown(m_shownLock);
      std::swap(m_shown, head.overlay);
      // The entry got the previous picture's memory; it fits when the size did.
      head.allocated = head.overlay.Width() == head.width && head.overlay.Height() == head.height;
    } else {
      hold.unlock();  // a counted entry is the play thread's
      std::lock_guard<std::mutex> shown(m_shownLock);
      m_shown = head.overlay;
    }
    std::lock_guard<std::mutex> shown(m_shownLock);
    m_shownPts = head.pts;
    m_hasShown = true;
  }
  if (m_subtitleStream) {
    std::lock_guard<std::mutex> shown(m_shownLock);
    BlendSubtitles(m_shown);
  }
  // m_shown is written by this thread only, so it is read here unlocked.
  if (m_display) m_display->ShowPicture(m_shown, PictureRect(m_shown.Width(), m_shown.Height()));
}

void TPlayback::ShowLastPicture() {
  if (!m_display) return;
  if (m_hasShown)
    m_display->ShowPicture(m_shown, PictureRect(m_shown.Width(), m_shown.Height()));
  else
    m_display->Redraw();
}

// The picture's place in the surface: the whole height, or the whole width
// when that is narrower, at the chosen aspect ratio; even sizes; centred.
TDisplayRect TPlayback::PictureRect(int pictureWidth, int pictureHeight) const {
  const float chosen = m_player.AspectRatio();
  double aspect;
  if (chosen > 0.0f) {
    aspect = chosen;
  } else if (chosen < 0.0f && m_surfaceWidth > 0 && m_surfaceHeight > 0) {
    aspect = static_cast<double>(m_surfaceWidth) / m_surfaceHeight;
  } else {
    AVRational sample = m_videoStream->sample_aspect_ratio;
    if (sample.num <= 0 || sample.den <= 0) sample = m_videoStream->codecpar->sample_aspect_ratio;
    const double sampleRatio = sample.num > 0 && sample.den > 0 ? av_q2d(sample) : 1.0;
    aspect = sampleRatio * pictureWidth / pictureHeight;
  }
  if (aspect <= 0.0) aspect = static_cast<double>(pictureWidth) / pictureHeight;
  int height = m_surfaceHeight;
  int width = static_cast<int>(std::lrint(height * aspect)) & ~1;
  if (width > m_surfaceWidth) {
    width = m_surfaceWidth;
    height = static_cast<int>(std::lrint(width / aspect)) & ~1;
  }
  return {(m_surfaceWidth - width) / 2, (m_surfaceHeight - height) / 2, width, height};
}

// After every refresh and every decoded picture: the position, when it
// moved far enough, and the end of the data.
void TPlayback::ReportPosition() {
  const std::int64_t start = m_startTime == AV_NOPTS_VALUE ? 0 : m_startTime;
  const double clock = m_videoStream ? VideoClock() : AudioClock();
  std::int64_t position = std::llround(clock * 1e6) - start;
  std::lock_guard<std::mutex> hold(m_positionLock);
  if (!m_videoStream && m_audioDuration > 0 && position >= m_audioDuration && m_duration > position)
    position = m_duration;
  if (m_duration > 0 && position >= m_duration) {
    position = m_duration;
    // Forgotten, so that the exact duration is reported once.
    if (m_lastReported != m_duration) m_lastReported = 0;
  }
  if (m_lastReported == AV_NOPTS_VALUE || std::llabs(position - m_lastReported) > kPositionStep) {
    m_lastReported = position;
    m_player.QueuePosition(position);
  }
  if (!m_imageSequence && !m_captureDevice && !m_endReported && m_endOfData) {
    m_endReported = true;
    m_player.QueueState(psEnd);
  }
}

bool TPlayback::CopyShownPicture(engine::TBitmap& bitmap, std::int64_t& pts) {
  std::lock_guard<std::mutex> hold(m_shownLock);
  if (!m_hasShown || m_shown.Empty()) return false;
  component::ScalerContextPtr converter(ff::swscale.sws_getContext(m_shown.Width(), m_shown.Height(), AV_PIX_FMT_YUV420P,
                                                     bitmap.Width(), bitmap.Height(), AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                                     nullptr, nullptr, nullptr));
  if (!converter) {
    bitmap.SetSize(0, 0);
    return false;
  }
  const TYuvPicture& shown = m_shown;
  const std::uint8_t* source[4] = {shown.Plane(0), shown.Plane(1), shown.Plane(2), nullptr};
  const int sourceLines[4] = {shown.Linesize(0), shown.Linesize(1), shown.Linesize(2), 0};
  std::vector<std::uint8_t> detour;
  component::ScaleIntoPackedRows(*converter, source, sourceLines, m_shown.Width(), m_shown.Height(),
                                 {bitmap.Bits(), bitmap.Stride(), bitmap.Width(), bitmap.Height(), 3}, detour);
  const std::int64_t start = m_startTime == AV_NOPTS_VALUE ? 0 : m_startTime;
  pts = std::llround(m_shownPts * 1e6) - start;
  return true;
}

TPlaybackStatistics TPlayback::Statistics() const {
  std::lock_guard<std::mutex> hold(m_clockLock);
  return {m_picturesShown, m_picturesDropped, m_largestDifference};
}

}  // namespace reelsmith::player
