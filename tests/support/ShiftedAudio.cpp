/*
 * Remuxes a file without decoding it, adding a caller-chosen offset to each audio packet's pts and
 * dts. Calls go through the ff:: loader tables. Output streams mirror the input streams one to
 * one, so a packet's stream_index carries over unchanged. MuxerCloser writes the trailer and
 * closes the file whenever the owner goes out of scope, including after a failed assertion returns
 * early.
 */
#include "support/ShiftedAudio.h"

#include <gtest/gtest.h>

#include <memory>

#include "component/FFmpegPtr.h"

namespace reelsmith::test {
namespace {

// Owner of a muxer context and its byte stream.
struct MuxerCloser {
  void operator()(AVFormatContext* context) const {
    // The trailer is written only when a byte stream was opened, since without one there is
    // nothing to finalize.
    if (context->pb) {
      ff::avformat.av_write_trailer(context);
      ff::avformat.avio_closep(&context->pb);
    }
    ff::avformat.avformat_free_context(context);
  }
};

}  // namespace

void ShiftAudio(const std::string& from, const std::string& to,
                const std::function<std::int64_t(std::int64_t, int)>& shift) {
  AVFormatContext* opened = nullptr;
  ASSERT_GE(ff::avformat.avformat_open_input(&opened, from.c_str(), nullptr, nullptr), 0);
  component::InputFormatPtr input(opened);
  ASSERT_GE(ff::avformat.avformat_find_stream_info(opened, nullptr), 0);
  AVFormatContext* created = nullptr;
  // The muxer is guessed from the output file name.
  ASSERT_GE(ff::avformat.avformat_alloc_output_context2(&created, nullptr, nullptr, to.c_str()), 0);
  std::unique_ptr<AVFormatContext, MuxerCloser> output(created);
  for (unsigned i = 0; i < opened->nb_streams; ++i) {
    AVStream* stream = ff::avformat.avformat_new_stream(created, nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_GE(ff::avcodec.avcodec_parameters_copy(stream->codecpar, opened->streams[i]->codecpar), 0);
    // The tag is cleared so the output muxer picks its own, since a tag from another container can
    // be refused.
    stream->codecpar->codec_tag = 0;
    stream->time_base = opened->streams[i]->time_base;
  }
  ASSERT_GE(ff::avformat.avio_open(&created->pb, to.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(ff::avformat.avformat_write_header(created, nullptr), 0);

  component::PacketPtr packet(ff::avcodec.av_packet_alloc());
  int audioPackets = 0;
  while (ff::avformat.av_read_frame(opened, packet.get()) >= 0) {
    const AVRational timeBase = opened->streams[packet->stream_index]->time_base;
    if (opened->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      // The shift works in microseconds. For example, with a 1/44100 time base, a returned 100000
      // µs becomes 4410 ticks.
      const std::int64_t time = ff::avutil.av_rescale_q(packet->pts, timeBase, AV_TIME_BASE_Q);
      // n counts audio packets from 0 in read order.
      const std::int64_t ticks = ff::avutil.av_rescale_q(shift(time, audioPackets++), AV_TIME_BASE_Q, timeBase);
      // pts and dts move by the same amount, so their difference is kept.
      packet->pts += ticks;
      packet->dts += ticks;
    }
    // Writing the header may have changed the output time base, so the packet is rescaled to it
    // here.
    ff::avcodec.av_packet_rescale_ts(packet.get(), timeBase, created->streams[packet->stream_index]->time_base);
    // The interleaving write orders packets across streams by time, so shifted audio packets may
    // arrive out of order.
    ASSERT_GE(ff::avformat.av_interleaved_write_frame(created, packet.get()), 0);
  }
}

}  // namespace reelsmith::test
