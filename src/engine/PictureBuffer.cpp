#include "engine/PictureBuffer.h"

#include "component/FFmpegFunctions.h"

namespace reelsmith::engine {

bool EnsureWritablePicture(AVFrame& frame, int width, int height, int format) {
  if (frame.buf[0] && frame.width == width && frame.height == height && frame.format == format &&
      ff::avutil.av_frame_is_writable(&frame))
    return true;
  // An encoder or a filter may still hold the old pixels: leave them to it.
  ff::avutil.av_frame_unref(&frame);
  frame.width = width;
  frame.height = height;
  frame.format = format;
  return ff::avutil.av_frame_get_buffer(&frame, 0) >= 0;
}

}  // namespace reelsmith::engine
