// Decoded subtitles encoded again for an output stream.
#include <cstring>

#include "engine/FFmpeg.h"

namespace reelsmith::engine {

using component::llError;

namespace {
// One mebibyte, allocated on the first subtitle and reused for every one after.
constexpr std::size_t kSubtitleBufferSize = 1048576;
}

void TCustomFFmpeg::output_subtitle(TOutputFile& file, TOutputStream& ost, TInputStream& ist, AVSubtitle& subtitle,
                                    std::int64_t pts) {
  // Without a pts the subtitle is dropped; with exitOnError set it ends the run instead.
  if (pts == AV_NOPTS_VALUE) {
    if (m_opt.exitOnError) throw FFmpegException("Subtitle packets must have a pts");
    Log(llError, "Subtitle packets must have a pts");
    return;
  }
  if (m_subtitleBuffer.empty()) m_subtitleBuffer.resize(kSubtitleBufferSize);
  AVCodecContext* codec = ost.codec;
  // DVB subtitles are sent twice: once to show them, once to clear them.
  const bool dvb = codec->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  for (int round = 0; round < (dvb ? 2 : 1); ++round) {
    // The pts becomes microseconds including the start delay. For example, pts 90000 in 1/90000
    // gives 1000000, and a start of 500 ms makes 1500000.
    subtitle.pts = ff::avutil.av_rescale_q(pts, ist.stream->time_base, AV_TIME_BASE_Q) +
                   ff::avutil.av_rescale_q(subtitle.start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
    // After this the start is 0 and the end holds the display duration, so the second DVB round
    // sees the same values.
    subtitle.end_display_time -= subtitle.start_display_time;
    subtitle.start_display_time = 0;
    const int size = ff::avcodec.avcodec_encode_subtitle(codec, m_subtitleBuffer.data(),
                                                         static_cast<int>(m_subtitleBuffer.size()), &subtitle);
    if (size < 0) throw FFmpegException("Subtitle encoding failed");

    component::PacketPtr packet(ff::avcodec.av_packet_alloc());
    if (!packet || ff::avcodec.av_new_packet(packet.get(), size) < 0) throw FFmpegException("av_mallocz fail");
    std::memcpy(packet->data, m_subtitleBuffer.data(), static_cast<std::size_t>(size));
    packet->stream_index = ost.index;
    packet->pts = ff::avutil.av_rescale_q(subtitle.pts, AV_TIME_BASE_Q, ost.stream->time_base);
    if (dvb) {
      // Round 0 is placed at the start, round 1 at the end, so the second packet clears the
      // subtitle when it expires.
      const std::uint32_t shown = round == 0 ? subtitle.start_display_time : subtitle.end_display_time;
      packet->pts += ff::avutil.av_rescale_q(shown, AVRational{1, 1000}, ost.stream->time_base);
    }
    packet->dts = packet->pts;
    if (!dvb)
      packet->duration = ff::avutil.av_rescale_q(subtitle.end_display_time, AVRational{1, 1000}, ost.stream->time_base);
    write_packet(file, packet.get(), ost);
    // Each packet counts as a frame, so a DVB subtitle counts twice.
    ++ost.frameNumber;
  }
}

}  // namespace reelsmith::engine
