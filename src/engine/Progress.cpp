// Progress of a run: one line of figures, handed to the progress
// notification (or the log) at the progress interval and once at the end.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/FFmpeg.h"

namespace reelsmith::engine {

using component::llVerbose;

namespace {

// Appends to a line that never grows past 1023 characters.
void Append(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
// vsnprintf already cuts each piece at 1023 characters, and the joined line is then trimmed to the
// same limit, so repeated calls cannot grow it further.
void Append(std::string& line, const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  line += text;
  if (line.size() > 1023) line.resize(1023);
}

// Turns a mean squared error, already divided by the peak 255², into decibels: 0.001 gives 30 dB.
double Psnr(double error) { return -10.0 * std::log10(error); }

}  // namespace

// Returns early when there is no output, or before the first video picture is encoded; otherwise
// it builds the line from the first output's size and every active stream.
void TCustomFFmpeg::report_progress(bool isLastReport, int inputIndex) {
  if (m_outputFiles.empty()) return;
  std::int64_t totalSize = 0;
  if (AVIOContext* pb = m_outputFiles[0]->context->pb) {
    totalSize = ff::avformat.avio_size(pb);
    // avio_size is negative when the size is unknown; the current write position serves instead,
    // and 0 when that fails too.
    if (totalSize < 0) totalSize = ff::avformat.avio_seek(pb, 0, SEEK_CUR);
    if (totalSize < 0) totalSize = 0;
  }

  std::string line;
  // Sentinel for the smallest positive output time among active streams.
  double t1 = 1e10;
  int frameNumber = -1;
  int fps = -1;
  float quality = -1.0f;
  bool videoSeen = false;
  for (const auto& stream : m_outputStreams) {
    const TOutputStream& ost = *stream;
    if (!ost.active) continue;
    if (ost.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      // Converts lambda to a QP-like value; copied streams and streams with no quality yet show
      // -1.
      const float q = ost.setup->streamCopy || ost.lastQuality < 0
                          ? -1.0f
                          : static_cast<float>(ost.lastQuality) / FF_QP2LAMBDA;
      // Only the first active video stream gives frame, fps, histogram and PSNR; later ones add
      // just their q.
      if (videoSeen) {
        Append(line, "q=%2.1f ", q);
      } else {
        const double elapsed = static_cast<double>(ff::avutil.av_gettime() - m_timerStart) / 1000000.0;
        frameNumber = ost.frameNumber;
        if (frameNumber < 1) return;  // nothing to say before the first picture is encoded
        // Rounded to the nearest whole number: 250 frames in 9.8 s gives 26; within the first
        // second it is 0.
        fps = elapsed > 1.0 ? static_cast<int>(frameNumber / elapsed + 0.5) : 0;
        quality = q;
        Append(line, "frame=%5d fps=%3d q=%3.1f ", frameNumber, fps, q);
        if (isLastReport) line += "L";
        if (m_opt.qpHistogram) {
          const int qp = static_cast<int>(std::lrintf(q));
          if (qp >= 0 && qp < static_cast<int>(m_qpHistogram.size())) ++m_qpHistogram[qp];
          // Each of the 32 buckets prints as one hex digit, log2(count+1) rounded: a count of 15
          // prints "4".
          for (int j = 0; j < 32; ++j)
            Append(line, "%X", static_cast<int>(std::lrint(std::log2(m_qpHistogram[j] + 1))));
        }
        const AVCodecContext* codec = ost.codec;
        if (codec && (codec->flags & AV_CODEC_FLAG_PSNR)) {
          // The last report uses the error summed over all frames, so the scale grows by the frame
          // count.
          const double pixels = static_cast<double>(codec->width) * codec->height * 255.0 * 255.0;
          const double frames = std::max(1, ost.frameNumber);
          double errorTotal = 0.0, scaleTotal = 0.0;
          line += "PSNR=";
          for (int j = 0; j < 3; ++j) {
            double error = static_cast<double>(isLastReport ? ost.errorSum[j] : ost.lastError[j]);
            double scale = isLastReport ? pixels * frames : pixels;
            if (j > 0) scale /= 4;  // chroma planes of a quarter of the size
            errorTotal += error;
            scaleTotal += scale;
            Append(line, "%c:%2.2f ", "YUV"[j], Psnr(error / scale));
          }
          Append(line, "*:%2.2f ", Psnr(errorTotal / scaleTotal));
        }
        videoSeen = true;
      }
    }
    // Every active stream counts here, not only video.
    const double time = static_cast<double>(ost.lastMuxedPts) * av_q2d(ost.stream->time_base);
    if (time < t1 && time > 0) t1 = time;
  }
  if (t1 >= 1e10) t1 = 0.0;  // no stream has written anything yet: no time, not ten billion seconds
  // Floor that keeps the bitrate division finite: 512000 bytes at 0.01 s gives 409600 kbit/s.
  if (t1 < 0.01) t1 = 0.01;

  if (m_onProgress || m_opt.verbose > 0 || isLastReport) {
    const double bitRate = static_cast<double>(totalSize) * 8 / t1 / 1000.0;
    Append(line, "size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", totalSize / 1024.0, t1, bitRate);
    if (m_dupFrames || m_dropFrames) {
      Append(line, " dup=%d drop=%d", m_dupFrames, m_dropFrames);
      // With a notification the line is not logged otherwise, so a dup/drop change is logged once
      // here.
      if (m_dupDropChanged && m_opt.verbose >= 0 && m_onProgress) {
        Log(llVerbose, line);
        m_dupDropChanged = false;
      }
    }
    if (m_onProgress) {
      TProgressReport report;
      report.fileIndex = inputIndex;
      report.frameNumber = frameNumber;
      report.fps = fps;
      report.quality = quality;
      report.bitRate = static_cast<float>(bitRate);
      report.totalSize = totalSize;
      report.currentDuration = static_cast<std::int64_t>(t1 * 1000000.0);
      report.totalDuration = m_expectedTotalDuration;
      m_onProgress(report);
    } else if (m_opt.verbose >= 0) {
      Log(llVerbose, line);
    }
  }

  // Overhead is the file size beyond the counted payload: 1050 kB against 1000 kB counted gives
  // 5%; nothing counted gives 0.
  if (isLastReport && m_opt.verbose >= 0) {
    const double counted = static_cast<double>(m_videoSize + m_audioSize + m_extraSize);
    LogFmt(llVerbose, "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n",
           m_videoSize / 1024.0, m_audioSize / 1024.0, m_extraSize / 1024.0,
           counted > 0 ? (static_cast<double>(totalSize) - counted) * 100.0 / counted : 0.0);
  }
}

}  // namespace reelsmith::engine
