// What every decoded picture goes through before the outputs see it: the
// frame counter, deinterlacing, and the frame hooks (the application's
// custom hook, which paints on a 24-bit bitmap, or else the plug-ins).
//
// The decoded picture is never written: a step that changes the picture
// writes into the task's hook frame, which the decoded picture then shares.
#include <exception>

#include "engine/FFmpeg.h"
#include "engine/PictureBuffer.h"

namespace reelsmith::engine {

using component::llError;

namespace {

constexpr const char* kHookBufferError = "hook buf malloc error.";

TFrameHookPicture PluginPicture(AVFrame& frame) {
  TFrameHookPicture picture{};
  for (int plane = 0; plane < 4; ++plane) {
    picture.data[plane] = frame.data[plane];
    picture.linesize[plane] = frame.linesize[plane];
  }
  return picture;
}

}  // namespace

void TCustomFFmpeg::prepare_video_frame(TInputStream& ist, AVFrame& picture) {
  ++m_frameCounter;
  if (!m_opt.doDeinterlace && !m_onCustomHook && !m_useFrameHooks) return;
  if (!m_hookFrame) m_hookFrame.reset(ff::avutil.av_frame_alloc());
  if (!m_pictureRef) m_pictureRef.reset(ff::avutil.av_frame_alloc());
  if (!m_hookFrame || !m_pictureRef) {
    Log(llError, kHookBufferError);
    return;
  }

  // True once the working picture is the hook frame rather than the decoded one.
  bool ownPicture = false;
  if (m_opt.doDeinterlace) {
    ownPicture = m_deinterlacer.Process(picture, *m_hookFrame) &&
                 ff::avutil.av_frame_make_writable(m_hookFrame.get()) >= 0;
    if (!ownPicture) Log(llError, "Deinterlacing failed.");
  }

  if (m_onCustomHook) {
    RunCustomHook(ist, ownPicture ? *m_hookFrame : picture, ownPicture);
  } else if (m_useFrameHooks) {
    if (!ownPicture) {
      if (!EnsureWritablePicture(*m_hookFrame, picture.width, picture.height, picture.format) ||
          ff::avutil.av_frame_copy(m_hookFrame.get(), &picture) < 0) {
        Log(llError, kHookBufferError);
        return;
      }
      ownPicture = true;
    }
    TFrameHookPicture planes = PluginPicture(*m_hookFrame);
    m_frameHooks.Process(planes, m_hookFrame->format, m_hookFrame->width, m_hookFrame->height, ist.pts);
  }
  if (!ownPicture) return;

  // The decoded picture takes the hook frame's pixels and keeps its own
  // timing and flags.
  AVFrame* shared = m_pictureRef.get();
  if (ff::avutil.av_frame_copy_props(m_hookFrame.get(), &picture) < 0 ||
      ff::avutil.av_frame_ref(shared, m_hookFrame.get()) < 0) {
    Log(llError, kHookBufferError);
    return;
  }
  ff::avutil.av_frame_unref(&picture);
  ff::avutil.av_frame_move_ref(&picture, shared);
}

// The hook sees `source` (the decoded picture, or the hook frame when
// ownPicture) as a bitmap; when it asks for an update, the bitmap goes back
// into the hook frame, which becomes the working picture.
void TCustomFFmpeg::RunCustomHook(const TInputStream& ist, const AVFrame& source, bool& ownPicture) {
  // The conversions around the hook and the hook's picture routines work
  // in bands over the task's codec threads.
  const int threads = PictureThreads();
  if (threads > 1 && !m_hookBands) m_hookBands = std::make_unique<platform::TBandPool>(threads);
  if (!m_hookBitmap.ToBitmap(source, m_hookBands.get())) {
    Log(llError, "Cannot initialize the toRGB conversion context");
    StopCustomHook();
    return;
  }
  bool update = true;
  bool stopHook = false;
  try {
    const platform::TLentBands lent(m_hookBands.get());
    m_onCustomHook(m_hookBitmap.Bitmap(), m_frameCounter, ist.pts, update, stopHook);
  } catch (const std::exception& error) {
    Log(llError, std::string("Error occurs OnCustomHook: ") + error.what());
    update = false;
  } catch (...) {
    Log(llError, "Error occurs OnCustomHook: unknown exception");
    update = false;
  }

  if (update) {
    if (!ownPicture && !EnsureWritablePicture(*m_hookFrame, source.width, source.height, source.format)) {
      Log(llError, kHookBufferError);
    } else if (m_hookBitmap.FromBitmap(*m_hookFrame, m_hookBands.get())) {
      ownPicture = true;
    } else {
      Log(llError, "Cannot initialize the fromRGB conversion context");
      stopHook = true;
    }
  }
  if (stopHook) StopCustomHook();
}

// For the rest of the task: no custom hook and no plug-ins.
void TCustomFFmpeg::StopCustomHook() {
  m_onCustomHook = nullptr;
  m_useFrameHooks = false;
}

}  // namespace reelsmith::engine
