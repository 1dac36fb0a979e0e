/*
 * Decodes a clip straight with libavformat and libavcodec: one single-threaded decoder per audio
 * or video stream, every packet sent to its stream's decoder and every frame dropped, then each
 * decoder flushed with a null packet. Packets of other streams have no decoder and are skipped.
 */
#include "bench/player/StraightDecode.h"

#include <chrono>
#include <thread>
#include <vector>

#include "support/DirectOwners.h"

namespace reelsmith::bench {
namespace {

// Takes frames until the decoder wants more input, reaches its end or fails; unref frees each
// frame's buffers.
void Drain(AVCodecContext* codec, AVFrame* frame) {
  while (avcodec_receive_frame(codec, frame) >= 0) av_frame_unref(frame);
}

}  // namespace

std::string DecodeClip(const std::string& path, bool paced) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return "cannot open " + path;
  test::InputPtr input(opened);
  if (avformat_find_stream_info(opened, nullptr) < 0) return "no stream information in " + path;
  std::vector<test::CodecPtr> codecs(opened->nb_streams);
  for (unsigned i = 0; i < opened->nb_streams; ++i) {
    const AVCodecParameters* parameters = opened->streams[i]->codecpar;
    if (parameters->codec_type != AVMEDIA_TYPE_VIDEO && parameters->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    codecs[i].reset(avcodec_alloc_context3(decoder));
    avcodec_parameters_to_context(codecs[i].get(), parameters);
    codecs[i]->thread_count = 1;
    if (avcodec_open2(codecs[i].get(), decoder, nullptr) < 0) return "cannot open a decoder of " + path;
  }
  test::FramePtr frame(av_frame_alloc());
  test::PacketPtr packet(av_packet_alloc());
  const auto start = std::chrono::steady_clock::now();
  while (av_read_frame(opened, packet.get()) >= 0) {
    AVCodecContext* codec = codecs[static_cast<unsigned>(packet->stream_index)].get();
    // Example: pts 50 in a 1/25 time base waits until 2 s after start. A packet already late is
    // decoded at once.
    if (paced && codec && packet->pts != AV_NOPTS_VALUE) {
      const double seconds = packet->pts * av_q2d(opened->streams[packet->stream_index]->time_base);
      std::this_thread::sleep_until(start + std::chrono::duration<double>(seconds));
    }
    if (codec && avcodec_send_packet(codec, packet.get()) >= 0) Drain(codec, frame.get());
    av_packet_unref(packet.get());
  }
  // A null packet puts the decoder into draining, and Drain collects the frames it still holds.
  for (auto& codec : codecs)
    if (codec && avcodec_send_packet(codec.get(), nullptr) >= 0) Drain(codec.get(), frame.get());
  return {};
}

}  // namespace reelsmith::bench
