// One input packet: decoded when some output re-encodes its stream, the
// input clock kept, and the result handed to every output stream it feeds;
// copied streams get the packet itself with rewritten timestamps.
#include <chrono>
#include <thread>

#include "engine/AudioVolume.h"
#include "engine/FFmpeg.h"

namespace reelsmith::engine {

using component::llError;

int TCustomFFmpeg::process_input_packet(TInputStream& ist, int index, const AVPacket* packet) {
  if (ist.nextPts == AV_NOPTS_VALUE) ist.nextPts = ist.pts;
  if (!packet) {
    DrainInputStream(ist, index, true);
    return 0;
  }
  const AVRational timeBase = ist.stream->time_base;
  if (packet->dts != AV_NOPTS_VALUE) ist.nextPts = ist.pts = ff::avutil.av_rescale_q(packet->dts, timeBase, AV_TIME_BASE_Q);

  const AVCodecParameters* parameters = ist.stream->codecpar;
  if (ist.decodingNeeded) {
    if (DecodeAndOutput(ist, index, packet) < 0) return -1;
  } else {
    // Not decoded: the clock advances by what the packet holds.
    ist.pts = ist.nextPts;
    if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && parameters->sample_rate > 0 && parameters->frame_size > 0) {
      ist.nextPts += 1000000LL * parameters->frame_size / parameters->sample_rate;
    } else if (packet->duration > 0) {
      ist.nextPts += ff::avutil.av_rescale_q(packet->duration, timeBase, AV_TIME_BASE_Q);
    } else if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && ist.stream->r_frame_rate.num > 0) {
      ist.nextPts += ff::avutil.av_rescale_q(1, av_inv_q(ist.stream->r_frame_rate), AV_TIME_BASE_Q);
    }
  }

  if (m_opt.startTime == 0 || ist.pts >= m_opt.startTime) {
    for (const auto& ost : m_outputStreams)
      if (ost->sourceIndex == index && !ost->encodingNeeded)
        CopyPacket(*m_outputFiles[ost->fileIndex], *ost, ist, *packet);
  }
  return 0;
}

// Decodes a packet (null: everything the decoder still holds) and sends
// each frame on. -1 when decoding failed.
int TCustomFFmpeg::DecodeAndOutput(TInputStream& ist, int index, const AVPacket* packet) {
  AVCodecContext* decoder = ist.decoder.get();
  if (!decoder) return -1;
  const int type = ist.stream->codecpar->codec_type;

  if (type == AVMEDIA_TYPE_SUBTITLE) {
    if (!packet) return 0;
    struct DecodedSubtitle {
      AVSubtitle subtitle{};
      int got = 0;
      ~DecodedSubtitle() {
        if (got) ff::avcodec.avsubtitle_free(&subtitle);
      }
    } decoded;
    if (ff::avcodec.avcodec_decode_subtitle2(decoder, &decoded.subtitle, &decoded.got, const_cast<AVPacket*>(packet)) <
        0)
      return -1;
    if (!decoded.got) return 0;
    ist.pts = ist.nextPts;
    for (const auto& ost : m_outputStreams)
      if (ost->sourceIndex == index && ost->encodingNeeded)
        output_subtitle(*m_outputFiles[ost->fileIndex], *ost, ist, decoded.subtitle, packet->pts);
    return 0;
  }
  if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) return -1;

  const int sent = ff::avcodec.avcodec_send_packet(decoder, packet);
  if (sent < 0 && sent != AVERROR_EOF) return -1;
  int frames = 0;
  for (;;) {
    AVFrame* frame = m_decodedFrame.get();
    const int received = ff::avcodec.avcodec_receive_frame(decoder, frame);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) return -1;
    struct UnrefAtExit {
      AVFrame* frame;
      ~UnrefAtExit() { ff::avutil.av_frame_unref(frame); }
    } unrefAtExit{frame};

    if (packet && frames++ > 0 &&
        ((!ist.showedMultiPacketWarning && m_opt.verbose > 0) || m_opt.verbose > 1)) {
      LogFmt(llError, "Multiple frames in a packet from stream %d", packet->stream_index);
      ist.showedMultiPacketWarning = true;
    }
    // A frame-threaded decoder hands a picture out some packets after its
    // own: the picture's clock is the time of the packet it came from, which
    // without frame threads is the packet just sent.
    if (type == AVMEDIA_TYPE_VIDEO && frame->pkt_dts != AV_NOPTS_VALUE)
      ist.nextPts = ff::avutil.av_rescale_q(frame->pkt_dts, ist.stream->time_base, AV_TIME_BASE_Q);
    ist.pts = ist.nextPts;
    if (type == AVMEDIA_TYPE_AUDIO) {
      if (frame->sample_rate > 0) ist.nextPts += 1000000LL * frame->nb_samples / frame->sample_rate;
    } else {
      ist.quality = frame->quality;
      // The pictures a decoder still holds at the end come without a packet
      // time: they advance the clock by one frame of the stream's average
      // rate. The decoder's own rate may be the tick rate of the stream's
      // timing header instead (90000 for many), which would put the last
      // pictures a few microseconds apart and drop them.
      const AVRational average = ist.stream->avg_frame_rate;
      const AVRational frameRate = average.num > 0 && average.den > 0 ? average : decoder->framerate;
      if (frame->pkt_duration > 0) {
        ist.nextPts += ff::avutil.av_rescale_q(frame->pkt_duration, ist.stream->time_base, AV_TIME_BASE_Q);
      } else if (frameRate.num > 0) {
        // One frame, plus half a frame per repeated field.
        const AVRational halfFrame{frameRate.den, frameRate.num * 2};
        ist.nextPts += ff::avutil.av_rescale_q(2 + frame->repeat_pict, halfFrame, AV_TIME_BASE_Q);
      }
    }
    if (!BeforeStartMark(ist, *frame)) OutputDecodedFrame(ist, index, *frame);
  }
  return 0;
}

// A frame that the seek to the key frame before the requested start
// brought along: it ends before the start (audio) or starts before it (video).
bool TCustomFFmpeg::BeforeStartMark(const TInputStream& ist, const AVFrame& frame) const {
  const std::int64_t mark = m_inputFiles[ist.fileIndex].startMark;
  if (mark == AV_NOPTS_VALUE || frame.best_effort_timestamp == AV_NOPTS_VALUE) return false;
  std::int64_t time = ff::avutil.av_rescale_q(frame.best_effort_timestamp, ist.stream->time_base, AV_TIME_BASE_Q);
  if (ist.stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && frame.sample_rate > 0)
    time += 1000000LL * frame.nb_samples / frame.sample_rate;
  return ist.stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? time <= mark : time < mark;
}

void TCustomFFmpeg::OutputDecodedFrame(TInputStream& ist, int index, AVFrame& frame) {
  const int type = ist.stream->codecpar->codec_type;
  auto takesFrames = [index](const TOutputStream& ost) { return ost.sourceIndex == index && ost.encodingNeeded; };
  if (type == AVMEDIA_TYPE_VIDEO) {
    prepare_video_frame(ist, frame);
    // Every graph gets the picture with the input clock as it was decoded,
    // before pulling from any graph moves that clock.
    for (const auto& ost : m_outputStreams)
      if (takesFrames(*ost) && ost->filterSource) push_filter_frame(*ost, ist, frame);
  } else if (m_opt.audioVolume != 256) {
    ScaleVolume(frame, m_opt.audioVolume);
  }

  if (m_opt.rateEmulation) {
    const std::int64_t ahead = ist.pts - (ff::avutil.av_gettime() - ist.start);
    if (ahead > 1000) std::this_thread::sleep_for(std::chrono::milliseconds(ahead / 1000));
  }
  if (m_opt.startTime != 0 && ist.pts < m_opt.startTime) return;

  auto writeVideo = [&](TOutputFile& file, TOutputStream& ost, AVFrame& picture) {
    const int size = output_video_frame(file, ost, ist, picture);
    if (!m_opt.vstatsFileName.empty() && size != 0) write_video_stats(file, ost, size);
  };
  for (const auto& stream : m_outputStreams) {
    TOutputStream& ost = *stream;
    if (!takesFrames(ost)) continue;
    TOutputFile& file = *m_outputFiles[ost.fileIndex];
    if (type == AVMEDIA_TYPE_AUDIO) {
      do_audio_out(file, ost, ist, frame);
    } else if (!ost.filterSource) {
      writeVideo(file, ost, frame);
    } else {
      AVFrame* filtered = m_filteredFrame.get();
      while (pull_filtered_frame(ost, *filtered)) {
        if (filtered->pts != AV_NOPTS_VALUE)
          ist.pts = ff::avutil.av_rescale_q(filtered->pts, ff::avfilter.av_buffersink_get_time_base(ost.filterSink),
                                            AV_TIME_BASE_Q);
        writeVideo(file, ost, *filtered);
        ff::avutil.av_frame_unref(filtered);
      }
    }
  }
}

void TCustomFFmpeg::CopyPacket(TOutputFile& file, TOutputStream& ost, TInputStream& ist, const AVPacket& packet) {
  if (ost.frameNumber == 0 && !(packet.flags & AV_PKT_FLAG_KEY) && !m_opt.copyInitialNonKeyframes) return;
  const AVRational in = ist.stream->time_base;
  const AVRational out = ost.stream->time_base;
  const std::int64_t startOffset = ff::avutil.av_rescale_q(m_opt.startTime, AV_TIME_BASE_Q, out);
  const int type = ist.stream->codecpar->codec_type;
  if (type == AVMEDIA_TYPE_AUDIO) {
    m_audioSize += packet.size;
  } else if (type == AVMEDIA_TYPE_VIDEO) {
    m_videoSize += packet.size;
    ++ost.syncOpts;
  }
  // The data go as they are: the muxers and bitstream filters of the
  // current libraries take over what the old parser call rewrote.
  AVPacket* copy = m_copiedPacket.get();
  if (ff::avcodec.av_packet_ref(copy, &packet) < 0) throw FFmpegException("av_mallocz fail");
  copy->stream_index = ost.index;
  copy->pts = packet.pts != AV_NOPTS_VALUE ? ff::avutil.av_rescale_q(packet.pts, in, out) - startOffset : AV_NOPTS_VALUE;
  copy->dts = (packet.dts == AV_NOPTS_VALUE ? ff::avutil.av_rescale_q(ist.pts, AV_TIME_BASE_Q, out)
                                            : ff::avutil.av_rescale_q(packet.dts, in, out)) -
              startOffset;
  copy->duration = ff::avutil.av_rescale_q(packet.duration, in, out);
  write_packet(file, copy, ost);  // the muxer takes the packet's data and leaves it blank
  ++ost.frameNumber;
}

void TCustomFFmpeg::DrainInputStream(TInputStream& ist, int index, bool drainEncoders) {
  if (ist.nextPts == AV_NOPTS_VALUE) ist.nextPts = ist.pts;
  if (ist.decodingNeeded) DecodeAndOutput(ist, index, nullptr);
  if (!drainEncoders) return;
  for (const auto& ost : m_outputStreams) {
    if (ost->sourceIndex != index || !ost->encodingNeeded || !ost->codec) continue;
    TOutputFile& file = *m_outputFiles[ost->fileIndex];
    if (ost->codec->codec_type == AVMEDIA_TYPE_AUDIO) flush_audio_encoder(file, *ost);
    else if (ost->codec->codec_type == AVMEDIA_TYPE_VIDEO) flush_video_encoder(file, *ost);
  }
}

}  // namespace reelsmith::engine
