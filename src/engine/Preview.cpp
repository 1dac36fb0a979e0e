// Previews of the pictures being encoded, at most one per preview interval
// of wall-clock time: to the preview-bitmap notification (flag bit 1) or,
// failing that, to a preview window (flag bit 0).
//
// The flags and the window are shared with the thread that sets the flags,
// so they are touched under the preview lock. The bitmap notification is
// called without it: the application may pass the call to its main thread
// and wait there, while that thread may be setting the flags.
#include "engine/FFmpeg.h"

namespace reelsmith::engine {

using component::llError;

namespace {

constexpr const char* kToBitmapError = "Cannot initialize the toRGB conversion context";

}  // namespace

std::mutex& PreviewLock() {
  static std::mutex lock;
  return lock;
}

void TCustomFFmpeg::SetPreviewFlags(int flags) {
  std::lock_guard<std::mutex> hold(PreviewLock());
  m_previewFlags = flags & (kPreviewWindow | kPreviewBitmap);
  if (!(m_previewFlags & kPreviewWindow)) m_previewWindow.reset();
}

int TCustomFFmpeg::PreviewFlags() const {
  std::lock_guard<std::mutex> hold(PreviewLock());
  return m_previewFlags;
}

void TCustomFFmpeg::FeedPreview(const AVFrame& picture, const AVCodecContext& encoder) {
  const int flags = PreviewFlags();
  const bool toNotification = (flags & kPreviewBitmap) && m_onPreviewBitmap;
  if (!toNotification && !(flags & kPreviewWindow)) return;
  const std::int64_t now = ff::avutil.av_gettime();
  if (now - m_lastPreviewTime <= kPreviewInterval) return;
  m_lastPreviewTime = now;

  const bool converted = m_previewBitmap.ToBitmap(picture);
  if (!converted) Log(llError, kToBitmapError);
  const std::int64_t pts = ff::avutil.av_rescale_q(picture.pts, encoder.time_base, AV_TIME_BASE_Q);
  if (toNotification) {
    if (converted) {
      m_onPreviewBitmap(m_previewBitmap.Bitmap(), m_frameCounter, pts);
    } else {
      std::lock_guard<std::mutex> hold(PreviewLock());
      m_previewFlags &= ~kPreviewBitmap;
    }
    return;
  }

  std::lock_guard<std::mutex> hold(PreviewLock());
  if (!(m_previewFlags & kPreviewWindow)) return;  // cleared meanwhile
  if (converted && !m_previewWindow && m_previewWindowFactory) m_previewWindow = m_previewWindowFactory();
  // A window that refuses was closed by the user: no more previews.
  if (!converted || !m_previewWindow || !m_previewWindow->Show(m_previewBitmap.Bitmap(), m_frameCounter, pts)) {
    m_previewFlags &= ~kPreviewWindow;
    m_previewWindow.reset();
  }
}

}  // namespace reelsmith::engine
