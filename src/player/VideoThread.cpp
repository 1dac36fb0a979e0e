// The video thread: decodes pictures, skips some when the display falls
// behind, converts each kept one into a free entry of the picture queue,
// lets the hook draw on it, and gives it its display time.
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "component/FFmpegLogger.h"
#include "component/PackedScaling.h"
#include "player/Playback.h"

namespace reelsmith::player {
namespace {

using component::FFLogger;
using namespace std::chrono_literals;

constexpr double kSkipStep = 0.05;

}  // namespace

void TPlayback::VideoThread() {
  component::FramePtr frame(ff::avutil.av_frame_alloc());
  if (!frame) {
    // No picture can be decoded: the thread ends, and what waits for the
    // first picture goes on without it.
    FFLogger().LogFmt(&m_player, component::llError, "out of memory while decoding the pictures of file: %s",
                      m_fileName.c_str());
    m_pictureReady.Set();
    return;
  }
  while (!m_abort) {
    {
      // Woken by the pause toggle, a seek request and the close.
      std::unique_lock<std::mutex> hold(m_pictureLock);
      m_pictureChanged.wait(hold,
                            [this] { return !m_paused || m_seekWhilePaused || m_startPausedCounter != 0 || m_abort; });
    }
    double pts = 0.0;
    const int got = NextPicture(frame.get(), pts);
    if (got < 0) break;
    if (got == 0) continue;

    bool keep;
    {
      std::lock_guard<std::mutex> hold(m_clockLock);
      m_skipCounter += 1.0;
      keep = m_skipCounter >= m_skipFactor;
      if (keep) {
        m_skipCounter -= std::max(m_skipFactor, 1.0);
      } else if (m_stepRequest) {
        // Skipping catches up with the clock; a step shows the very next picture.
        keep = true;
        m_skipCounter = 0.0;
      }
    }
    if (!keep) {
      ++m_picturesDropped;
      ff::avutil.av_frame_unref(frame.get());
      continue;
    }
    const bool firstAfterSeek = m_postSeek && m_firstAfterFlush;
    if (firstAfterSeek) {
      m_postSeek = false;
      m_seekWhilePaused = false;
    }
    const bool queued = QueuePicture(frame.get(), pts * av_q2d(m_videoStream->time_base), firstAfterSeek);
    ff::avutil.av_frame_unref(frame.get());
    if (!queued) break;

    m_pictureReady.Set();
    {
      std::lock_guard<std::mutex> hold(m_positionLock);
      m_endReported = false;
    }
    // Opened paused: two pictures are made ready before the pause is reported.
    if (m_startPausedCounter > 0 && ++m_startPausedCounter > 2) {
      m_startPausedCounter = 0;
      m_player.QueueState(psPause);
    }
    if (m_stepRequest) PauseForStep();
    ReportPosition();
  }
}

// 1 with a picture in `frame` and its timestamp (stream time base) in
// `pts` (NaN when it has none); 0 after a flush; -1 once the queue is
// aborted.
int TPlayback::NextPicture(AVFrame* frame, double& pts) {
  AVCodecContext* codec = m_videoCodec.get();
  for (;;) {
    if (ff::avcodec.avcodec_receive_frame(codec, frame) >= 0) {
      const std::int64_t dts = frame->pkt_dts;
      const std::int64_t picturePts = frame->pts;
      if (dts != AV_NOPTS_VALUE) {
        if (m_lastPacketDts != AV_NOPTS_VALUE && dts <= m_lastPacketDts) ++m_backwardDts;
        m_lastPacketDts = dts;
      }
      if (picturePts != AV_NOPTS_VALUE) {
        if (m_lastPicturePts != AV_NOPTS_VALUE && picturePts <= m_lastPicturePts) ++m_backwardPts;
        m_lastPicturePts = picturePts;
      }
      // The picture's own timestamp when it went backwards less often than
      // the decode timestamps of the packets did, or when those are missing.
      if (picturePts != AV_NOPTS_VALUE && (m_backwardPts < m_backwardDts || dts == AV_NOPTS_VALUE))
        pts = static_cast<double>(picturePts);
      else if (dts != AV_NOPTS_VALUE)
        pts = static_cast<double>(dts);
      else
        pts = std::numeric_limits<double>::quiet_NaN();
      return 1;
    }
    TPacketQueue::TEntry entry;
    if (m_videoQueue.Take(entry, true) == TPacketQueue::TakeResult::Aborted) return -1;
    if (entry.IsFlush()) {
      FlushVideo();
      return 0;
    }
    // An empty packet drains the decoder; a drained decoder refuses more
    // until the next flush, which is harmless.
    ff::avcodec.avcodec_send_packet(codec, entry.packet->data ? entry.packet.get() : nullptr);
  }
}

void TPlayback::FlushVideo() {
  ff::avcodec.avcodec_flush_buffers(m_videoCodec.get());
  {
    std::unique_lock<std::mutex> hold(m_pictureLock);
    // Pictures from before the flush must not hold up the new ones.
    for (TPictureEntry& entry : m_pictures) entry.target = 0.0;
    m_pictureChanged.notify_all();
    m_pictureChanged.wait(hold, [this] { return m_pictureCount == 0 || m_abort; });
  }
  m_lastPacketDts = AV_NOPTS_VALUE;
  m_lastPicturePts = AV_NOPTS_VALUE;
  m_backwardDts = 0;
  m_backwardPts = 0;
  {
    std::lock_guard<std::mutex> hold(m_clockLock);
    m_lastFramePtsKnown = false;
    m_frameTimer = Now();
    m_skipFactor = 1.0;
    m_skipCounter = 0.0;
    m_firstPictureKnown = false;  // one queued before the flush is not the one the sound waits for
  }
  m_awaitingFirstPicture = true;
  m_firstAfterFlush = true;
}

bool TPlayback::QueuePicture(AVFrame* frame, double pts, bool firstAfterSeek) {
  {
    std::lock_guard<std::mutex> hold(m_clockLock);
    // A picture without a time of its own follows the one before. A time
    // of 0 is a time: the first picture after a seek to the start, taken
    // for one without, was given the time predicted before the seek.
    if (!std::isnan(pts))
      m_videoClock = pts;
    else
      pts = m_videoClock;
    const double duration = FrameDuration();
    m_videoClock += duration + frame->repeat_pict * duration * 0.5;
  }

  std::unique_lock<std::mutex> hold(m_pictureLock);
  if (m_pictureCount >= kPictureQueueSize && !m_refreshPending) {
    std::lock_guard<std::mutex> clock(m_clockLock);
    m_skipFactor = std::max(m_skipFactor * (1.0 - kSkipStep), 1.0 - kSkipStep);
  }
  m_pictureChanged.wait(hold, [this] { return m_pictureCount <= 1 || m_abort; });
  if (m_abort) return false;
  TPictureEntry& entry = m_pictures[m_pictureWrite];
  const int width = frame->width & ~1;
  const int height = frame->height & ~1;
  if (!entry.allocated || entry.width != width || entry.height != height) {
    entry.allocated = false;
    entry.width = width;
    entry.height = height;
    m_loopQueue.Post(TPlayLoopEvent::Allocate);
    m_pictureChanged.wait(hold, [&] { return entry.allocated || m_abort; });
    if (m_abort) return false;
  }
  hold.unlock();

  // The entry is the video thread's until it is counted. A decoded picture
  // in the overlay's own format is kept by reference, not copied.
  TYuvPicture& overlay = entry.overlay;
  if (frame->format != AV_PIX_FMT_YUV420P || !overlay.Share(*frame)) {
    m_toOverlay.reset(ff::swscale.sws_getCachedContext(m_toOverlay.release(), frame->width, frame->height,
                                                       static_cast<AVPixelFormat>(frame->format), width, height,
                                                       AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!m_toOverlay) {
      FFLogger().Log(&m_player, component::llError, "Cannot initialize the conversion context");
      return true;
    }
    overlay.SetSize(width, height);  // keeps its memory; drops shared pixels
    std::uint8_t* planes[4] = {overlay.Plane(0), overlay.Plane(1), overlay.Plane(2), nullptr};
    int linesizes[4] = {overlay.Linesize(0), overlay.Linesize(1), overlay.Linesize(2), 0};
    ff::swscale.sws_scale(m_toOverlay.get(), frame->data, frame->linesize, 0, frame->height, planes, linesizes);
  }
  HookPicture(overlay, pts);

  entry.pts = pts;
  entry.firstAfterSeek = firstAfterSeek;
  const bool first = std::exchange(m_awaitingFirstPicture, false);
  const bool deviceIdle = first && m_audioStream && !m_deviceConsumes.IsSet();
  // While the sound device has not started consuming, the first picture
  // is queued without a display time (the refresh leaves it at the head)
  // and shown as a still; it is timed once the device runs.
  const double target = deviceIdle ? std::numeric_limits<double>::infinity() : TargetTime(pts, first);
  hold.lock();
  entry.target = target;
  m_pictureWrite = (m_pictureWrite + 1) % kPictureQueueSize;
  ++m_pictureCount;
  m_pictureChanged.notify_all();
  if (!deviceIdle) return true;
  hold.unlock();
  m_loopQueue.Post(TPlayLoopEvent::Expose);
  AwaitDeviceStart();
  const double due = TargetTime(pts, true);
  hold.lock();
  entry.target = due;
  m_pictureChanged.notify_all();
  return true;
}

// Lets OnHook draw on the picture as 24-bit BGR and takes its drawing back;
// when the handler throws, the picture stays as decoded.
void TPlayback::HookPicture(TYuvPicture& overlay, double pts) {
  if (!m_player.HookWanted()) return;
  const int width = overlay.Width();
  const int height = overlay.Height();
  m_hookBitmap.SetSize(width, height);
  m_toHook.reset(ff::swscale.sws_getCachedContext(m_toHook.release(), width, height, AV_PIX_FMT_YUV420P, width, height,
                                                  AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!m_toHook) {
    FFLogger().Log(&m_player, component::llError, "Cannot initialize the toRGB conversion context");
    return;
  }
  const TYuvPicture& decoded = overlay;
  const std::uint8_t* source[4] = {decoded.Plane(0), decoded.Plane(1), decoded.Plane(2), nullptr};
  const int sourceLines[4] = {decoded.Linesize(0), decoded.Linesize(1), decoded.Linesize(2), 0};
  component::ScaleIntoPackedRows(*m_toHook, source, sourceLines, width, height,
                                 {m_hookBitmap.Bits(), m_hookBitmap.Stride(), width, height, 3}, m_hookRows);

  const std::int64_t start = m_startTime == AV_NOPTS_VALUE ? 0 : m_startTime;
  try {
    m_player.CallHook(m_hookBitmap, std::llround(pts * 1e6) - start);
  } catch (const std::exception& error) {
    FFLogger().Log(&m_player, component::llError, std::string("Error occurs OnHook: ") + error.what());
    return;
  } catch (...) {
    FFLogger().Log(&m_player, component::llError, "Error occurs OnHook: unknown exception");
    return;
  }

  m_fromHook.reset(ff::swscale.sws_getCachedContext(m_fromHook.release(), width, height, AV_PIX_FMT_BGR24, width,
                                                    height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                                    nullptr));
  if (!m_fromHook) {
    FFLogger().Log(&m_player, component::llError, "Cannot initialize the fromRGB conversion context");
    return;
  }
  // Every pixel is written anew: pixels of its own, without copying the shared ones.
  overlay.SetSize(width, height);
  // An odd side would make the scaler read past the bitmap for the last
  // colour samples.
  const component::TPackedRows drawnRows =
      component::EdgeExtended({m_hookBitmap.Bits(), m_hookBitmap.Stride(), width, height, 3}, m_hookRows);
  const std::uint8_t* drawn[4] = {drawnRows.row0, nullptr, nullptr, nullptr};
  const int bitmapLines[4] = {drawnRows.stride, 0, 0, 0};
  std::uint8_t* planes[4] = {overlay.Plane(0), overlay.Plane(1), overlay.Plane(2), nullptr};
  int planeLines[4] = {overlay.Linesize(0), overlay.Linesize(1), overlay.Linesize(2), 0};
  ff::swscale.sws_scale(m_fromHook.get(), drawn, bitmapLines, 0, height, planes, planeLines);
}

}  // namespace reelsmith::player
