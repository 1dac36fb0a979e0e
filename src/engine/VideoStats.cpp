// The video statistics file ("vstats", "vstats_file"): one line for every
// encoded video frame, with its quality, size, time and bit rates.
#include <cmath>
#include <cstdio>

#include "engine/FFmpeg.h"

namespace reelsmith::engine {

namespace {

// Turns an error normalised to the peak squared into decibels: 0.0001 gives -10 × -4 = 40 dB.
double Psnr(double normalisedError) { return -10.0 * std::log10(normalisedError); }

}  // namespace

void TCustomFFmpeg::write_video_stats(TOutputFile&, TOutputStream& ost, int frameSize) {
  // Opened on the first call, truncating any earlier file, and kept open until
  // ReleaseVideoPathState resets it.
  if (!m_vstatsFile) {
    m_vstatsFile.reset(std::fopen(m_opt.vstatsFileName.c_str(), "w"));
    if (!m_vstatsFile) throw FFmpegException("fopen fail: " + m_opt.vstatsFileName);
  }
  const AVCodecContext* encoder = ost.codec;
  if (encoder->codec_type != AVMEDIA_TYPE_VIDEO) return;

  std::FILE* file = m_vstatsFile.get();
  // Dividing by FF_QP2LAMBDA turns the encoder's lambda value into the quantiser scale shown as q.
  std::fprintf(file, "frame= %5d q= %2.1f ", ost.frameNumber, ost.lastQuality / static_cast<double>(FF_QP2LAMBDA));
  if (encoder->flags & AV_CODEC_FLAG_PSNR)
    std::fprintf(file, "PSNR= %6.2f ",
                 Psnr(static_cast<double>(ost.lastError[0]) / (encoder->width * encoder->height * 255.0 * 255.0)));
  std::fprintf(file, "f_size= %6d ", frameSize);

  const double frameDuration = av_q2d(encoder->time_base);
  double time = static_cast<double>(ost.syncOpts) * frameDuration;
  // Floored at 0.01 s so that the average rate below never divides by zero at the first frame.
  if (time < 0.01) time = 0.01;
  // One frame's bytes over one frame's duration: 5000 bytes at 1/25 s give 40000 / 0.04 / 1000 =
  // 1000 kbits/s.
  const double bitRate = frameSize * 8 / frameDuration / 1000.0;
  const double averageBitRate = static_cast<double>(m_videoSize) * 8 / time / 1000.0;
  std::fprintf(file, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
               static_cast<double>(m_videoSize) / 1024, time, bitRate, averageBitRate);
  std::fprintf(file, "type= %c\n",
               ff::avutil.av_get_picture_type_char(static_cast<AVPictureType>(ost.lastPictureType)));
}

}  // namespace reelsmith::engine
