/*
 * Performs a job's reference conversion by calling the libraries in a fixed order: open and probe
 * the input, open a decoder for each medium the settings name, create the output and apply muxer
 * options, let the video and audio outputs add their streams, then open the file and write the
 * header. Demuxed packets go to the matching decoder, whose frames reach the output's Picture or
 * Samples through a callback; then each decoder is drained and its output finished before the
 * trailer. Every step returns an error string, empty on success.
 */
#include "bench/engine/ReferenceJob.h"

#include <functional>

#include "bench/engine/ReferenceParts.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace reelsmith::bench {

// Joins the step's description with av_strerror's text for the code.
std::string Failed(const std::string& step, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return step + ": " + text;
}

std::string ApplyOptions(void* object, const TOptionList& options, const std::string& what) {
  for (const auto& [name, value] : options) {
    // AV_OPT_SEARCH_CHILDREN also reaches codec or muxer private options; the first failing pair
    // stops the loop, with earlier pairs already applied.
    const int result = av_opt_set(object, name.c_str(), value.c_str(), AV_OPT_SEARCH_CHILDREN);
    if (result < 0) return Failed(what + " option " + name + "=" + value, result);
  }
  return {};
}

std::string EncodeAndWrite(AVCodecContext* encoder, AVStream* stream, AVFormatContext* output, const AVFrame* frame,
                           AVPacket* packet) {
  // A null frame starts the flush; AVERROR_EOF means the encoder was already flushed and is not an
  // error.
  int result = avcodec_send_frame(encoder, frame);
  if (result < 0 && result != AVERROR_EOF) return Failed("cannot encode", result);
  for (;;) {
    result = avcodec_receive_packet(encoder, packet);
    // EAGAIN means the encoder needs more input, EOF that a flush has emptied it; both end this
    // call normally.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
    if (result < 0) return Failed("cannot encode", result);
    // The muxer may change the stream's time base when writing the header, so each packet is
    // rescaled.
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    result = av_interleaved_write_frame(output, packet);  // takes the packet's reference
    if (result < 0) return Failed("cannot write a packet", result);
  }
}

namespace {

struct TDecoding {
  int index = -1;  // stream of the input; -1 when not read
  CodecPtr decoder;
};

std::string OpenDecoder(AVFormatContext* input, AVMediaType type, int threads, TDecoding& decoding) {
  // A negative result is both the error code and the index left in the struct.
  decoding.index = av_find_best_stream(input, type, -1, -1, nullptr, 0);
  if (decoding.index < 0) return Failed("no stream to decode", decoding.index);
  const AVStream* stream = input->streams[decoding.index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return "no decoder for the input";
  decoding.decoder.reset(avcodec_alloc_context3(codec));
  AVCodecContext* decoder = decoding.decoder.get();
  if (!decoder) return "cannot allocate a decoder";
  int result = avcodec_parameters_to_context(decoder, stream->codecpar);
  if (result < 0) return Failed("cannot set the decoder up", result);
  decoder->pkt_timebase = stream->time_base;
  decoder->thread_count = threads;
  decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  result = avcodec_open2(decoder, codec, nullptr);
  return result < 0 ? Failed("cannot open the decoder", result) : std::string();
}

// Sends a packet (null: the end) and hands every decoded frame on.
std::string Decode(TDecoding& decoding, const AVPacket* packet, AVFrame* frame,
                   const std::function<std::string(AVFrame&)>& output) {
  // A null packet puts the decoder into draining mode; the loop then hands on every buffered frame
  // until EOF.
  int result = avcodec_send_packet(decoding.decoder.get(), packet);
  if (result < 0 && result != AVERROR_EOF) return Failed("cannot decode", result);
  for (;;) {
    result = avcodec_receive_frame(decoding.decoder.get(), frame);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
    if (result < 0) return Failed("cannot decode", result);
    std::string failure = output(*frame);
    // Released before the failure check, so the shared frame is empty for the next call either
    // way.
    av_frame_unref(frame);
    if (!failure.empty()) return failure;
  }
}

}  // namespace

std::string RunReferenceJob(const TJob& job, const std::string& inputPath, const std::string& outputPath,
                            int threads) {
  const TReferenceSettings& settings = job.reference;
  AVFormatContext* opened = nullptr;
  int result = avformat_open_input(&opened, inputPath.c_str(), nullptr, nullptr);
  if (result < 0) return Failed("cannot open " + inputPath, result);
  InputPtr input(opened);
  result = avformat_find_stream_info(input.get(), nullptr);
  if (result < 0) return Failed("cannot read the streams of " + inputPath, result);

  TDecoding video, audio;
  // Only media the job names get a decoder; an unread medium keeps index -1, which no packet's
  // stream index matches.
  if (settings.video)
    if (auto failure = OpenDecoder(input.get(), AVMEDIA_TYPE_VIDEO, threads, video); !failure.empty()) return failure;
  if (settings.audio)
    if (auto failure = OpenDecoder(input.get(), AVMEDIA_TYPE_AUDIO, threads, audio); !failure.empty()) return failure;

  AVFormatContext* created = nullptr;
  // With no muxer named, the library guesses one from the output file's extension.
  result = avformat_alloc_output_context2(&created, nullptr, settings.muxer.empty() ? nullptr : settings.muxer.c_str(),
                                          outputPath.c_str());
  if (result < 0) return Failed("cannot make the output " + outputPath, result);
  OutputPtr output(created);
  if (auto failure = ApplyOptions(output.get(), settings.muxerOptions, "muxer"); !failure.empty()) return failure;

  PacketPtr packet(av_packet_alloc());
  // The demuxed packet is still referenced while encoding runs inside the decode callback, so
  // encoder output needs its own packet, shared by both outputs.
  PacketPtr encoded(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !encoded || !frame) return "cannot allocate a packet or a frame";
  TReferenceVideo videoOutput;
  TReferenceAudio audioOutput;
  if (settings.video) {
    const std::string failure = videoOutput.Open(*settings.video, job.hook, threads, *input->streams[video.index],
                                                 *video.decoder, output.get(), encoded.get());
    if (!failure.empty()) return failure;
  }
  if (settings.audio) {
    const std::string failure = audioOutput.Open(*settings.audio, threads, *input->streams[audio.index],
                                                 *audio.decoder, output.get(), encoded.get());
    if (!failure.empty()) return failure;
  }
  // The file is opened and the header written only after both outputs have added their streams.
  result = avio_open(&output->pb, outputPath.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) return Failed("cannot create " + outputPath, result);
  result = avformat_write_header(output.get(), nullptr);
  if (result < 0) return Failed("cannot write the header", result);

  const auto toVideo = [&](AVFrame& picture) { return videoOutput.Picture(picture); };
  const auto toAudio = [&](AVFrame& samples) { return audioOutput.Samples(samples); };
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    std::string failure;
    if (packet->stream_index == video.index)
      failure = Decode(video, packet.get(), frame.get(), toVideo);
    else if (packet->stream_index == audio.index)
      failure = Decode(audio, packet.get(), frame.get(), toAudio);
    av_packet_unref(packet.get());
    if (!failure.empty()) return failure;
  }
  // Each medium is drained through its decoder before that output's Finish is called.
  if (settings.video) {
    if (auto failure = Decode(video, nullptr, frame.get(), toVideo); !failure.empty()) return failure;
    if (auto failure = videoOutput.Finish(); !failure.empty()) return failure;
  }
  if (settings.audio) {
    if (auto failure = Decode(audio, nullptr, frame.get(), toAudio); !failure.empty()) return failure;
    if (auto failure = audioOutput.Finish(); !failure.empty()) return failure;
  }
  // Written after every flushed packet, some of which the interleaving writer may still hold.
  result = av_write_trailer(output.get());
  if (result < 0) return Failed("cannot write the trailer", result);
  result = avio_closep(&output->pb);
  return result < 0 ? Failed("cannot close " + outputPath, result) : std::string();
}

}  // namespace reelsmith::bench
