// Bitmap subtitles: the subtitle thread decodes them into a queue of four
// with their palettes turned into YUV and alpha; the play loop drops the
// finished ones and blends the current one into the shown picture.
#include <chrono>

#include "player/Playback.h"

namespace reelsmith::player {
namespace {

using namespace std::chrono_literals;

// Studio-range BT.601 from 8-bit RGB, in 10-bit fixed point.
constexpr int kScaleBits = 10;
// kHalf (512) rounds the final shift. Fix scales a coefficient by 1024 and rounds, so Fix(0.5 x
// 224 / 255) is 450.
constexpr int kHalf = 1 << (kScaleBits - 1);
constexpr int Fix(double x) { return static_cast<int>(x * (1 << kScaleBits) + 0.5); }

int LumaFromRgb(int r, int g, int b) {
  // The luma coefficients are 263, 516 and 100, summing to 879. White gives (879 x 255 + 512 +
  // 16384) >> 10 = 235, and black gives (512 + 16384) >> 10 = 16.
  return (Fix(0.29900 * 219.0 / 255.0) * r + Fix(0.58700 * 219.0 / 255.0) * g + Fix(0.11400 * 219.0 / 255.0) * b +
          (kHalf + (16 << kScaleBits))) >>
         kScaleBits;
}
int BlueDifferenceFromRgb(int r, int g, int b) {
  // The coefficients of each chroma row sum to 0 (-152 - 298 + 450), so any grey gives ((0 + 511)
  // >> 10) + 128 = 128.
  return ((-Fix(0.16874 * 224.0 / 255.0) * r - Fix(0.33126 * 224.0 / 255.0) * g + Fix(0.50000 * 224.0 / 255.0) * b +
           kHalf - 1) >>
          kScaleBits) +
         128;
}
int RedDifferenceFromRgb(int r, int g, int b) {
  return ((Fix(0.50000 * 224.0 / 255.0) * r - Fix(0.41869 * 224.0 / 255.0) * g - Fix(0.08131 * 224.0 / 255.0) * b +
           kHalf - 1) >>
          kScaleBits) +
         128;
}

// A palette entry: 0xAARRGGBB in, 0xAAYYUUVV out.
std::uint32_t YuvaFromArgb(std::uint32_t argb) {
  const int a = static_cast<int>(argb >> 24);
  const int r = static_cast<int>((argb >> 16) & 0xff);
  const int g = static_cast<int>((argb >> 8) & 0xff);
  const int b = static_cast<int>(argb & 0xff);
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(LumaFromRgb(r, g, b)) << 16 |
         static_cast<std::uint32_t>(BlueDifferenceFromRgb(r, g, b)) << 8 |
         static_cast<std::uint32_t>(RedDifferenceFromRgb(r, g, b));
}

std::uint8_t Mix(int under, int over, int alpha, int scale) {
  // A rounded weighted average over scale. Under 16 and over 235 at alpha 128 of 255 give (16 x
  // 127 + 235 x 128 + 127) / 255 = 126.
  return static_cast<std::uint8_t>((under * (scale - alpha) + over * alpha + scale / 2) / scale);
}

// One rectangle of palette indices (palette already YUVA) over the picture;
// chroma takes the average of the 2 x 2 pixels it covers.
void BlendRect(TYuvPicture& picture, const AVSubtitleRect& rect) {
  // The palette is in data[1]. data[0] holds one byte index per pixel, with row stride
  // linesize[0].
  const auto* palette = reinterpret_cast<const std::uint32_t*>(rect.data[1]);
  // Clipped to the picture, so a rectangle partly outside blends only its inside part, and one
  // wholly outside gives an empty range.
  const int left = std::max(rect.x, 0);
  const int top = std::max(rect.y, 0);
  const int right = std::min(rect.x + rect.w, picture.Width());
  const int bottom = std::min(rect.y + rect.h, picture.Height());
  auto colour = [&](int x, int y) { return palette[rect.data[0][(y - rect.y) * rect.linesize[0] + (x - rect.x)]]; };
  picture.MakeWritable();
  for (int y = top; y < bottom; ++y) {
    std::uint8_t* luma = picture.Plane(0) + y * picture.Linesize(0);
    for (int x = left; x < right; ++x) {
      const std::uint32_t c = colour(x, y);
      luma[x] = Mix(luma[x], (c >> 16) & 0xff, static_cast<int>(c >> 24), 255);
    }
  }
  // Chroma rows are at half resolution. Top 3 and bottom 8 visit chroma rows 1 to 3, and in row 1
  // only luma row 3 is summed, since row 2 lies outside the rectangle.
  for (int cy = top / 2; cy * 2 < bottom; ++cy) {
    std::uint8_t* u = picture.Plane(1) + cy * picture.Linesize(1);
    std::uint8_t* v = picture.Plane(2) + cy * picture.Linesize(2);
    for (int cx = left / 2; cx * 2 < right; ++cx) {
      int alpha = 0, blue = 0, red = 0;
      for (int y = cy * 2; y < cy * 2 + 2; ++y)
        for (int x = cx * 2; x < cx * 2 + 2; ++x) {
          if (x < left || x >= right || y < top || y >= bottom) continue;
          const std::uint32_t c = colour(x, y);
          const int a = static_cast<int>(c >> 24);
          alpha += a;
          blue += static_cast<int>((c >> 8) & 0xff) * a;
          red += static_cast<int>(c & 0xff) * a;
        }
      // A chroma sample that no covered pixel reaches, or whose pixels are all transparent, stays
      // as it is.
      if (alpha == 0) continue;
      // Four pixels of full alpha weigh 4 x 255.
      u[cx] = static_cast<std::uint8_t>((u[cx] * (4 * 255 - alpha) + blue + 2 * 255) / (4 * 255));
      v[cx] = static_cast<std::uint8_t>((v[cx] * (4 * 255 - alpha) + red + 2 * 255) / (4 * 255));
    }
  }
}

}  // namespace

void TSubtitleEntry::Release() {
  // filled guards the free, so a second Release does nothing.
  if (filled) ff::avcodec.avsubtitle_free(&subtitle);
  filled = false;
}

void TPlayback::SubtitleThread() {
  AVCodecContext* codec = m_subtitleCodec.get();
  while (!m_abort) {
    while (m_paused && !m_seekWhilePaused && !m_abort) std::this_thread::sleep_for(10ms);
    TPacketQueue::TEntry entry;
    if (m_subtitleQueue.Take(entry, true) == TPacketQueue::TakeResult::Aborted) break;
    // A flush marker from a seek resets the decoder and is not decoded.
    if (entry.IsFlush()) {
      ff::avcodec.avcodec_flush_buffers(codec);
      continue;
    }
    {
      std::unique_lock<std::mutex> hold(m_subtitleLock);
      // Waits for a free slot. A dropped subtitle or the close notifies m_subtitleChanged.
      m_subtitleChanged.wait(hold, [this] { return m_subtitleCount < kSubtitleQueueSize || m_abort; });
      if (m_abort) break;
    }
    // The entry at the write index is this thread's until it is counted.
    TSubtitleEntry& slot = m_subtitles[m_subtitleWrite];
    int got = 0;
    // A failed decode or no output leaves the slot unfilled and uncounted, and the packet is
    // dropped.
    if (ff::avcodec.avcodec_decode_subtitle2(codec, &slot.subtitle, &got, entry.packet.get()) < 0 || !got) continue;
    slot.filled = true;
    if (slot.subtitle.format != 0) {  // text subtitles are not drawn
      // Released at once, so the slot is reused for the next packet.
      slot.Release();
      continue;
    }
    // In seconds; a packet without a pts counts as starting at 0.
    slot.pts = entry.packet->pts == AV_NOPTS_VALUE ? 0.0 : entry.packet->pts * av_q2d(m_subtitleStream->time_base);
    for (unsigned i = 0; i < slot.subtitle.num_rects; ++i) {
      AVSubtitleRect* rect = slot.subtitle.rects[i];
      if (rect->type != SUBTITLE_BITMAP || !rect->data[1]) continue;
      auto* palette = reinterpret_cast<std::uint32_t*>(rect->data[1]);
      // Converted in place once, so blending reads YUVA entries directly.
      for (int j = 0; j < rect->nb_colors; ++j) palette[j] = YuvaFromArgb(palette[j]);
    }
    std::lock_guard<std::mutex> hold(m_subtitleLock);
    // Counted last and under the lock, so the play thread only sees complete entries.
    m_subtitleWrite = (m_subtitleWrite + 1) % kSubtitleQueueSize;
    ++m_subtitleCount;
  }
}

// Play thread, once per refresh: at most one subtitle leaves the queue,
// when the picture is past its end or the next one has begun.
void TPlayback::DropFinishedSubtitles() {
  // The clock lock is released before the subtitle lock is taken, so the two are never held
  // together here.
  const double current = [this] {
    std::lock_guard<std::mutex> hold(m_clockLock);
    return m_currentPts;
  }();
  std::lock_guard<std::mutex> hold(m_subtitleLock);
  if (m_subtitleCount == 0) return;
  TSubtitleEntry& head = m_subtitles[m_subtitleRead];
  const TSubtitleEntry* next = m_subtitleCount > 1 ? &m_subtitles[(m_subtitleRead + 1) % kSubtitleQueueSize] : nullptr;
  // Display times are milliseconds after pts. A subtitle with pts 10.0 and end 3000 leaves once
  // current passes 13.0, or earlier once a queued next subtitle with pts 12.0 and start 0 begins,
  // when current passes 12.0.
  if (current > head.pts + head.subtitle.end_display_time / 1000.0 ||
      (next && current > next->pts + next->subtitle.start_display_time / 1000.0)) {
    head.Release();
    m_subtitleRead = (m_subtitleRead + 1) % kSubtitleQueueSize;
    --m_subtitleCount;
    m_subtitleChanged.notify_all();
  }
}

void TPlayback::BlendSubtitles(TYuvPicture& picture) {
  const double current = [this] {
    std::lock_guard<std::mutex> hold(m_clockLock);
    return m_currentPts;
  }();
  std::lock_guard<std::mutex> hold(m_subtitleLock);
  if (m_subtitleCount == 0) return;
  const TSubtitleEntry& head = m_subtitles[m_subtitleRead];
  // Only the head is drawn, and only after its start time.
  if (current < head.pts + head.subtitle.start_display_time / 1000.0) return;
  for (unsigned i = 0; i < head.subtitle.num_rects; ++i) {
    const AVSubtitleRect* rect = head.subtitle.rects[i];
    if (rect->type == SUBTITLE_BITMAP && rect->data[0] && rect->data[1]) BlendRect(picture, *rect);
  }
}

void TPlayback::ClearSubtitles() {
  std::lock_guard<std::mutex> hold(m_subtitleLock);
  for (TSubtitleEntry& entry : m_subtitles) entry.Release();
  m_subtitleRead = m_subtitleWrite = m_subtitleCount = 0;
}

}  // namespace reelsmith::player
