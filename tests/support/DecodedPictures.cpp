/*
 * Decodes every picture of a file's best video stream through the loader's ff:: tables and hands
 * each one to a collector. One collector copies the luma plane into a LumaPicture, and the other
 * records the largest chroma distance from 128. ForEachPicture opens the input, reads stream info,
 * picks the stream and opens a decoder. It then feeds packets, drains frames after each one and
 * flushes at the end. Failures call ADD_FAILURE and leave the result empty or partial.
 */
#include "support/DecodedPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "component/FFmpegPtr.h"

namespace reelsmith::test {

namespace {

// Calls `take` with every decoded picture of the file's best video stream.
void ForEachPicture(const std::string& path, const std::function<void(const AVFrame&)>& take) {
  AVFormatContext* opened = nullptr;
  if (ff::avformat.avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return;
  }
  // From here on the owner closes the input on every early return below.
  component::InputFormatPtr input(opened);
  // When stream info fails, the index is forced to -1, so the same "no video" failure is reported.
  const int index = ff::avformat.avformat_find_stream_info(opened, nullptr) < 0
                        ? -1
                        : ff::avformat.av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    ADD_FAILURE() << "no video in " << path;
    return;
  }
  const AVCodecParameters* parameters = opened->streams[index]->codecpar;
  const AVCodec* decoder = ff::avcodec.avcodec_find_decoder(parameters->codec_id);
  component::CodecContextPtr codec(ff::avcodec.avcodec_alloc_context3(decoder));
  component::FramePtr frame(ff::avutil.av_frame_alloc());
  component::PacketPtr packet(ff::avcodec.av_packet_alloc());
  // Everything is allocated before this one check; whatever was allocated is freed by its owner
  // when the function returns.
  if (!decoder || !codec || !frame || !packet ||
      ff::avcodec.avcodec_parameters_to_context(codec.get(), parameters) < 0 ||
      ff::avcodec.avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    ADD_FAILURE() << "cannot decode " << path;
    return;
  }
  // After each frame is handed over it is unreferenced, so the next receive can reuse the same
  // AVFrame.
  auto drain = [&] {
    while (ff::avcodec.avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
      take(*frame);
      ff::avutil.av_frame_unref(frame.get());
    }
  };
  while (ff::avformat.av_read_frame(opened, packet.get()) >= 0) {
    // Packets of other streams, and packets the decoder refuses, are skipped but still
    // unreferenced.
    if (packet->stream_index == index && ff::avcodec.avcodec_send_packet(codec.get(), packet.get()) >= 0) drain();
    ff::avcodec.av_packet_unref(packet.get());
  }
  // A null packet puts the decoder into draining mode, so the pictures it still holds come out in
  // the final drain.
  ff::avcodec.avcodec_send_packet(codec.get(), nullptr);
  drain();
}

}  // namespace

std::vector<LumaPicture> DecodeLuma(const std::string& path) {
  std::vector<LumaPicture> pictures;
  ForEachPicture(path, [&](const AVFrame& frame) {
    LumaPicture picture{frame.width, frame.height, {}};
    for (int y = 0; y < frame.height; ++y) {
      // Rows are stepped by linesize, which can exceed the width, and only width bytes are kept.
      // With width 320 and linesize 384, each row copies 320 bytes into a tight buffer.
      const std::uint8_t* row = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
      picture.luma.insert(picture.luma.end(), row, row + frame.width);
    }
    pictures.push_back(std::move(picture));
  });
  return pictures;
}

std::vector<int> ChromaDeviation(const std::string& path) {
  std::vector<int> deviations;
  ForEachPicture(path, [&](const AVFrame& frame) {
    const AVPixFmtDescriptor* format = ff::avutil.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    // RGB formats, depths other than 8 and formats with fewer than three components are rejected.
    // Such a picture adds a failure and no entry.
    if (!format || (format->flags & AV_PIX_FMT_FLAG_RGB) || format->comp[0].depth != 8 || format->nb_components < 3) {
      ADD_FAILURE() << "not 8-bit YUV: " << path;
      return;
    }
    // The chroma size rounds up: width 5 with log2_chroma_w 1 gives 3 columns.
    const int width = AV_CEIL_RSHIFT(frame.width, format->log2_chroma_w);
    const int height = AV_CEIL_RSHIFT(frame.height, format->log2_chroma_h);
    int largest = 0;
    for (int plane = 1; plane <= 2; ++plane)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          largest = std::max(largest, std::abs(frame.data[plane][static_cast<std::ptrdiff_t>(y) * frame.linesize[plane] + x] - 128));
    deviations.push_back(largest);
  });
  return deviations;
}

}  // namespace reelsmith::test
