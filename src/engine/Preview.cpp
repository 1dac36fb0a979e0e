// Previews of the pictures being encoded, at most one per preview interval
// of wall-clock time: to the preview-bitmap notification (flag bit 1) or,
// failing that, to a preview window (flag bit 0).
//
// The notification is called in the worker. The window lives in the main
// thread: the worker only fills the mailbox (TPreviewMailbox) and posts the
// call that shows its picture, so it never waits for the main thread, and
// the main thread never waits for a lock the worker holds for longer than
// a swap.
#include <utility>

#include "engine/FFmpeg.h"
#include "platform/MainThreadDispatcher.h"

namespace reelsmith::engine {

using component::llError;

namespace {

constexpr const char* kToBitmapError = "Cannot initialize the toRGB conversion context";

// Main thread: destroys the window.
void DestroyWindow(std::shared_ptr<TPreviewMailbox> mailbox) {
  platform::PostToMainThread([mailbox = std::move(mailbox)] { mailbox->window.reset(); });
}

// Main thread: shows the latest picture, making the window on first use. A
// window that refuses was closed by the user: no more previews.
void ShowLatestPicture(TPreviewMailbox& mailbox) {
  int frameNumber = 0;
  std::int64_t pts = 0;
  TPreviewWindowFactory factory;
  {
    std::lock_guard<std::mutex> hold(mailbox.lock);
    std::swap(mailbox.picture, mailbox.shown);
    frameNumber = mailbox.frameNumber;
    pts = mailbox.pts;
    mailbox.deliveryPosted = false;
    if (!mailbox.window) factory = mailbox.factory;
  }
  // Cleared meanwhile: whoever cleared the bit destroys the window.
  if (mailbox.taskGone || !(mailbox.flags & kPreviewWindow)) return;
  if (!mailbox.window && factory) mailbox.window = factory();
  if (!mailbox.window || !mailbox.window->Show(mailbox.shown, frameNumber, pts)) {
    mailbox.flags &= ~kPreviewWindow;
    mailbox.window.reset();
  }
}

}  // namespace

void TCustomFFmpeg::SetPreviewWindowFactory(TPreviewWindowFactory factory) {
  std::lock_guard<std::mutex> hold(m_preview->lock);
  m_preview->factory = std::move(factory);
}

void TCustomFFmpeg::SetPreviewFlags(int flags) {
  m_preview->flags = flags & (kPreviewWindow | kPreviewBitmap);
  if (!(flags & kPreviewWindow)) DestroyWindow(m_preview);
}

int TCustomFFmpeg::PreviewFlags() const { return m_preview->flags; }

void TCustomFFmpeg::ReleasePreviewWindow() {
  m_preview->taskGone = true;
  DestroyWindow(m_preview);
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
    if (converted)
      m_onPreviewBitmap(m_previewBitmap.Bitmap(), m_frameCounter, pts);
    else
      m_preview->flags &= ~kPreviewBitmap;
    return;
  }
  if (converted) {
    MailPreview(pts);
  } else {
    m_preview->flags &= ~kPreviewWindow;
    DestroyWindow(m_preview);
  }
}

void TCustomFFmpeg::MailPreview(std::int64_t pts) {
  m_previewCopy = m_previewBitmap.Bitmap();  // keeps the copy's memory when large enough
  bool posted = false;
  {
    std::lock_guard<std::mutex> hold(m_preview->lock);
    std::swap(m_previewCopy, m_preview->picture);  // an older picture not taken yet is dropped
    m_preview->frameNumber = m_frameCounter;
    m_preview->pts = pts;
    posted = std::exchange(m_preview->deliveryPosted, true);
  }
  if (!posted) platform::PostToMainThread([mailbox = m_preview] { ShowLatestPicture(*mailbox); });
}

}  // namespace reelsmith::engine
