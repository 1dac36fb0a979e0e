// Where packets reach an output: the encoder loop shared by every path, the
// stream's bitstream filters and the muxer.
#include <cstring>

#include "component/MediaText.h"
#include "engine/FFmpeg.h"
#include "engine/RunText.h"

namespace reelsmith::engine {

using component::llError;

namespace {

// The encoder's report on a packet: quality, picture type and error sums.
void KeepQualityStats(TOutputStream& ost, const AVPacket& packet) {
  // The layout is read as follows: bytes 0-3 hold the quality (little-endian), byte 4 the picture
  // type, and byte 5 the error count, capped at 4. From byte 8 come 8-byte little-endian errors.
  // Fewer than 6 bytes are ignored.
  std::size_t size = 0;
  const std::uint8_t* data = ff::avcodec.av_packet_get_side_data(&packet, AV_PKT_DATA_QUALITY_STATS, &size);
  if (!data || size < 6) return;
  ost.lastQuality = static_cast<int>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24);
  ost.lastPictureType = data[4];
  const int errors = std::min<int>(data[5], 4);
  // Errors are read only while the side data holds them whole. For example, a size of 24 with a
  // count of 3 reads two errors, because the third would need 32 bytes.
  for (int i = 0; i < errors && 8 + 8 * (i + 1) <= static_cast<int>(size); ++i) {
    std::int64_t error = 0;
    for (int b = 7; b >= 0; --b) error = error << 8 | data[8 + 8 * i + b];
    ost.lastError[i] = error;
    ost.errorSum[i] += error;
  }
}

}  // namespace

int TCustomFFmpeg::encode_and_write(TOutputFile& file, TOutputStream& ost, const AVFrame* frame, const char* failure) {
  AVCodecContext* codec = ost.codec;
  // A null frame drains the encoder. AVERROR_EOF is tolerated, since it means the encoder was
  // already drained.
  const int sent = ff::avcodec.avcodec_send_frame(codec, frame);
  if (sent < 0 && sent != AVERROR_EOF) throw FFmpegException(failure);
  AVPacket* packet = m_encodedPacket.get();
  int written = 0;
  for (;;) {
    const int received = ff::avcodec.avcodec_receive_packet(codec, packet);
    // Every packet ready now is written; EAGAIN means the encoder needs more input.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) throw FFmpegException(failure);
    KeepQualityStats(ost, *packet);
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
      m_videoSize += packet->size;
      // In a first pass, the encoder's statistics for each packet are appended to the pass log.
      if (ost.passLogFile && codec->stats_out) std::fprintf(ost.passLogFile.get(), "%s", codec->stats_out);
    } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
      m_audioSize += packet->size;
    }
    written += packet->size;
    packet->stream_index = ost.index;
    // For example, pts 3 in a 1/25 time base becomes 1536 in a 1/12800 time base.
    ff::avcodec.av_packet_rescale_ts(packet, codec->time_base, ost.stream->time_base);
    write_packet(file, packet, ost);
    // The shared packet is reused for the next receive, so its data is released here.
    ff::avcodec.av_packet_unref(packet);
  }
  return written;
}

void TCustomFFmpeg::write_packet(TOutputFile& file, AVPacket* packet, TOutputStream& ost) {
  FilterAndWrite(file, ost, packet, 0);
}

// Passes the packet through the chain from filter `filterIndex` on; what
// comes out of the last filter goes to the muxer.
void TCustomFFmpeg::FilterAndWrite(TOutputFile& file, TOutputStream& ost, AVPacket* packet,
                                   std::size_t filterIndex) {
  // Each filter's output recurses into the next filter, and the packet past the last filter
  // reaches the muxer.
  if (filterIndex < ost.bitstreamFilters.size()) {
    AVBSFContext* filter = ost.bitstreamFilters[filterIndex].get();
    auto failed = [&](int result) {
      const std::string message = std::string(filter->filter->name) + " failed for stream " +
                                  std::to_string(packet->stream_index) + ", codec " +
                                  (ost.setup->streamCopy || !ost.codec || !ost.codec->codec ? "copy"
                                                                                            : ost.codec->codec->name) +
                                  ": " + component::LibraryErrorText(result);
      // With exitOnError a filter failure aborts; otherwise it is only logged.
      if (m_opt.exitOnError) throw FFmpegException(message);
      Log(llError, message);
    };
    // The index is saved before sending, because a successful send takes over the packet's
    // contents.
    const int streamIndex = packet->stream_index;
    const int sent = ff::avcodec.av_bsf_send_packet(filter, packet);
    if (sent < 0) {
      failed(sent);  // the filter refused it: the packet goes on as it is
      FilterAndWrite(file, ost, packet, filterIndex + 1);
      return;
    }
    // Each filter has its own output packet, so nested calls do not overwrite one another's
    // packets.
    AVPacket* filtered = ost.filteredPackets[filterIndex].get();
    for (;;) {
      const int received = ff::avcodec.av_bsf_receive_packet(filter, filtered);
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
      if (received < 0) {
        failed(received);
        break;
      }
      filtered->stream_index = streamIndex;
      FilterAndWrite(file, ost, filtered, filterIndex + 1);
      ff::avcodec.av_packet_unref(filtered);
    }
    return;
  }

  // The timestamp is recorded before writing, because the muxer takes over the packet. If neither
  // pts nor dts is set, the previous value stays.
  if (packet->pts != AV_NOPTS_VALUE)
    ost.lastMuxedPts = packet->pts;
  else if (packet->dts != AV_NOPTS_VALUE)
    ost.lastMuxedPts = packet->dts;
  int result = 0;
  {
    // Only the write itself is timed by the watch.
    TIoWatch::TCall writing(m_io, TIoWatch::TCallKind::Write);
    result = ff::avformat.av_interleaved_write_frame(file.context.get(), packet);
  }
  if (result < 0) throw FFmpegException(WriteFailure(file, "av_interleaved_write_frame", result));
}

std::string TCustomFFmpeg::WriteFailure(const TOutputFile& file, const char* call, int result) const {
  // This reports an abandoned output after a stop as a stall of kOutputStall seconds; any other
  // error gives the call name and the library's text.
  if (result == AVERROR_EXIT && m_io.OutputsAbandoned())
    return FormatText("%s: nothing could be written for %d seconds after the stop; the output was given up",
                      file.fileName.c_str(), static_cast<int>(TIoWatch::kOutputStall.count()));
  return std::string(call) + "(): " + component::LibraryErrorText(result);
}

}  // namespace reelsmith::engine
