// The set-up of a run: stream copy or encoding parameters, two-pass logs,
// codecs, metadata and chapters, bitstream filters and headers. The
// mapping of output streams to input streams is StreamMapping.cpp's.
#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "component/FFmpegLoader.h"
#include "component/MediaText.h"
#include "component/WideName.h"
#include "engine/FFmpeg.h"
#include "engine/RunText.h"
#include "engine/ValueText.h"

namespace reelsmith::engine {

using component::CodecLock;
using component::llInfo;

// Builds the decoder context of an input stream only once: when ist.decoder is already set it
// returns, so both transcode_setup and OpenDecoder can call it. The context may be allocated with
// a null codec, and OpenDecoder then reports the decoder as not found.
void TCustomFFmpeg::CreateDecoderContext(TInputStream& ist, int index) {
  if (ist.decoder) return;
  const AVCodecParameters* parameters = ist.stream->codecpar;
  // An index beyond m_inputCodecs, or a null entry there, falls back to the decoder registered for
  // the stream's codec id.
  const AVCodec* decoder = index < static_cast<int>(m_inputCodecs.size()) ? m_inputCodecs[index] : nullptr;
  if (!decoder) decoder = ff::avcodec.avcodec_find_decoder(parameters->codec_id);
  ist.decoder.reset(ff::avcodec.avcodec_alloc_context3(decoder));
  if (!ist.decoder) throw FFmpegException("avcodec_alloc_context failed");
  AVCodecContext* context = ist.decoder.get();
  if (ff::avcodec.avcodec_parameters_to_context(context, parameters) < 0)
    throw FFmpegException("avcodec_alloc_context failed");
  // Packet timestamps are read in the stream's time base, and the stream's real frame rate becomes
  // the decoder's frame rate.
  context->pkt_timebase = ist.stream->time_base;
  context->framerate = ist.stream->r_frame_rate;
  // The mask picks which options apply. Video takes video and decoding options, audio takes audio
  // and decoding options, and any other type takes only the generic decoding ones.
  const int mask = parameters->codec_type == AVMEDIA_TYPE_VIDEO   ? AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM
                   : parameters->codec_type == AVMEDIA_TYPE_AUDIO ? AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_DECODING_PARAM
                                                                  : AV_OPT_FLAG_DECODING_PARAM;
  // The range check keeps an unknown or negative type (AVMEDIA_TYPE_UNKNOWN is -1) from indexing
  // m_codecOptions.
  if (parameters->codec_type >= 0 && parameters->codec_type < AVMEDIA_TYPE_NB)
    apply_context_options(context, m_codecOptions[parameters->codec_type].get(), mask);
  // Frame threads hold pictures back for some packets and give the last
  // ones out only when the input ends: DecodeAndOutput drains the decoder
  // after every packet and at the end, so every picture comes out once, in
  // order, with the clock of its own packet.
  context->thread_count = m_opt.threadCount;
  // Frame and slice threading are both allowed, with m_opt.threadCount threads.
  context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
}

// Makes an output stream a copy of its input: codec parameters, tag, time base and per-type fields
// are copied. Options that need decoded frames or samples are refused here.
void TCustomFFmpeg::SetupStreamCopy(TOutputStream& ost, TInputStream& ist) {
  const AVCodecParameters* source = ist.stream->codecpar;
  AVCodecContext* codec = ost.codec;
  // The sum is computed in 64 bits so that it cannot itself overflow, and it must fit in an int.
  if (static_cast<std::int64_t>(source->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE > 2147483647)
    throw FFmpegException("icodec.extradata_size is invalid (too large)");
  // The output context's own tag is saved before avcodec_parameters_copy replaces it with the
  // source's. A nonzero saved tag always stays.
  const std::uint32_t ownTag = codec->codec_tag;
  AVCodecParameters* parameters = ost.stream->codecpar;
  if (ff::avcodec.avcodec_parameters_copy(parameters, source) < 0) throw FFmpegException("av_mallocz fail");
  // The source's tag goes along when the muxer has no tag table, or the
  // table agrees about the codec, or it has no tag of its own for it.
  const AVOutputFormat* format = m_outputFiles[ost.fileIndex]->context->oformat;
  parameters->codec_tag = ownTag;
  if (!ownTag) {
    const AVCodecTag* const* table = format->codec_tag;
    // Example: if the table maps the source tag to another codec and has a tag of its own for this
    // codec, the tag stays 0.
    if (!table || ff::avformat.av_codec_get_id(table, source->codec_tag) == source->codec_id ||
        ff::avformat.av_codec_get_tag(table, source->codec_id) <= 0)
      parameters->codec_tag = source->codec_tag;
  }

  // Time base: the stream's, unless it is finer than the codec's frame
  // duration and finer than a millisecond.
  AVRational timeBase = ist.stream->time_base;
  const AVRational codecTimeBase = ff::avformat.av_stream_get_codec_timebase(ist.stream);
  // A codec base with num 0 leaves the stream's base. Example: a stream at 1/90000 against a codec
  // at 1/25 is finer than both, so 1/25 is used. A stream base of 1/100 is not finer than a
  // millisecond, so it stays.
  if (codecTimeBase.num > 0 && av_q2d(timeBase) < av_q2d(codecTimeBase) && av_q2d(timeBase) < 1.0 / 1000)
    timeBase = codecTimeBase;
  codec->time_base = timeBase;
  ost.stream->time_base = timeBase;

  // The type comes from the copied parameters, so it is the source's. Any type other than video,
  // audio or subtitle is refused.
  switch (parameters->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      // A cover picture gives the hooks and the preview no frames whether it
      // is copied or not; only a moving picture would lose them.
      if (!IsCoverPicture(ist.stream)) {
        if (m_onCustomHook)
          throw FFmpegException("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
        if (m_useFrameHooks) throw FFmpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
        // A nonzero PreviewFlags is refused like the hooks, because a copied stream is never
        // decoded.
        if (PreviewFlags() != 0)
          throw FFmpegException("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
      }
      // Aspect ratio and average frame rate are stream fields outside codecpar, so the parameter
      // copy does not carry them.
      ost.stream->sample_aspect_ratio = ist.stream->sample_aspect_ratio;
      ost.stream->avg_frame_rate = ist.stream->avg_frame_rate;
      break;
    case AVMEDIA_TYPE_AUDIO:
      // Any volume other than 256 is refused, since a copied stream has no samples to scale.
      if (m_opt.audioVolume != 256)
        throw FFmpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
      // block_align is always cleared for AC-3, and for MP3 only when the source gives 1. Other
      // codecs keep the source value.
      if ((parameters->block_align == 1 && parameters->codec_id == AV_CODEC_ID_MP3) ||
          parameters->codec_id == AV_CODEC_ID_AC3)
        parameters->block_align = 0;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      break;
    default:
      throw FFmpegException("invalid codec_type of output stream");
  }
  // The copied facts also in the stream's context, where the run and the
  // progress read them.
  ff::avcodec.avcodec_parameters_to_context(codec, parameters);
  // Set again after the parameter copy, so the context ends with the base chosen above.
  codec->time_base = timeBase;
}

// Only a context with PASS1 or PASS2 set gets a log. The name is the pass log name (default
// "ffmpeg2pass"), then "-", the stream number and ".log": number 2 gives "ffmpeg2pass-2.log".
void TCustomFFmpeg::SetupTwoPass(TOutputStream& ost, int number) {
  AVCodecContext* codec = ost.codec;
  if (!(codec->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return;
  std::string name = (m_opt.passLogFileName.empty() ? std::string("ffmpeg2pass") : m_opt.passLogFileName) + "-" +
                     std::to_string(number) + ".log";
  // Names are cut to 1023 characters, which can drop the ".log" ending.
  if (name.size() > 1023) name.resize(1023);
  // With both flags set, pass 1 wins and no statistics are read.
  if (codec->flags & AV_CODEC_FLAG_PASS1) {
    ost.passLogFile.reset(std::fopen(name.c_str(), "wb"));
    if (!ost.passLogFile) throw FFmpegException("Cannot write log file " + name + " for pass-1 encoding");
    return;
  }
  FilePtr file(std::fopen(name.c_str(), "rb"));
  if (!file) throw FFmpegException("Cannot read file: Error reading log file \"" + name + "\" for pass-2 encoding");
  std::string text;
  char chunk[65536];
  // Reads in 64 KiB chunks until fread gives 0, so the file can be any size. ferror then tells a
  // read error from the end of the file.
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) text.append(chunk, got);
  if (std::ferror(file.get()))
    throw FFmpegException("Cannot read file: Error reading log file \"" + name + "\" for pass-2 encoding");
  // The text is copied into an av_malloc buffer with a terminating zero. ost.passStatistics owns
  // the buffer, and the context's stats_in only points into it.
  auto* buffer = static_cast<char*>(ff::avutil.av_malloc(text.size() + 1));
  if (!buffer)
    throw FFmpegException("Could not allocate file buffer: Error reading log file \"" + name + "\" for pass-2 encoding");
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  ost.passStatistics.reset(buffer);
  codec->stats_in = buffer;
}

// Opens, in output-stream order, each encoder that transcode_setup marked as needed. The stream's
// parameters, time base and (for video) average frame rate are then taken from the opened context,
// before any header is written.
void TCustomFFmpeg::OpenEncoders() {
  for (std::size_t i = 0; i < m_outputStreams.size(); ++i) {
    TOutputStream& ost = *m_outputStreams[i];
    if (!ost.encodingNeeded) continue;
    // In a join only the first m_segmentStreamCount streams get encoders. Later indices are all
    // past that count, so the loop ends at the first one it reaches.
    if (m_join && static_cast<int>(i) >= m_segmentStreamCount) break;
    const AVCodec* encoder = ost.setup->encoder;
    // An encoder chosen in the stream's setup wins over the one found by codec id.
    if (!encoder) encoder = ff::avcodec.avcodec_find_encoder(ost.codec->codec_id);
    if (!encoder)
      FailAfterReport(FormatText("Encoder (codec id %d) not found for output stream #%d.%d (%s)", ost.codec->codec_id,
                                ost.fileIndex, ost.index, MediaTypeName(ost.codec->codec_type)));
    // A subtitle encoder starts from the header its decoder makes (styles
    // of text subtitles), so that decoder opens first.
    if (ost.codec->codec_type == AVMEDIA_TYPE_SUBTITLE) {
      TInputStream& source = m_inputStreams[ost.sourceIndex];
      OpenDecoder(source, ost.sourceIndex);
      const AVCodecContext* decoder = source.decoder.get();
      // The header is copied only when the decoder made one and the encoder has none yet.
      // av_mallocz leaves one zero byte after it.
      if (decoder->subtitle_header_size > 0 && !ost.codec->subtitle_header) {
        ost.codec->subtitle_header = static_cast<std::uint8_t*>(ff::avutil.av_mallocz(decoder->subtitle_header_size + 1));
        if (!ost.codec->subtitle_header) throw FFmpegException("av_mallocz fail");
        std::memcpy(ost.codec->subtitle_header, decoder->subtitle_header, decoder->subtitle_header_size);
        ost.codec->subtitle_header_size = decoder->subtitle_header_size;
      }
    }
    int opened = 0;
    {
      // Opening happens under the shared CodecLock, as in OpenDecoder, and the codec id is saved
      // just before the open.
      std::lock_guard<std::mutex> hold(CodecLock());
      ost.savedCodecId = ost.codec->codec_id;
      opened = ff::avcodec.avcodec_open2(ost.codec, encoder, nullptr);
    }
    if (opened < 0)
      FailAfterReport(FormatText(
          "Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect parameters such as bit_rate, "
          "rate, width or height. Please check error log message to find out more detail information.",
          ost.fileIndex, ost.index, MediaTypeName(ost.codec->codec_type)));
    ost.encoderOpen = true;
    // m_extraSize sums the extradata of every opened encoder.
    m_extraSize += ost.codec->extradata_size;
    if (ff::avcodec.avcodec_parameters_from_context(ost.stream->codecpar, ost.codec) < 0)
      throw FFmpegException("av_mallocz fail");
    ost.stream->time_base = ost.codec->time_base;
    if (ost.codec->codec_type == AVMEDIA_TYPE_VIDEO) ost.stream->avg_frame_rate = ost.codec->framerate;
  }
}

// Opens an input stream's decoder at most once, guarded by decoderOpen. It builds the context
// first if needed. OpenEncoders calls it early for subtitle sources, and OpenDecoders then skips
// those streams.
void TCustomFFmpeg::OpenDecoder(TInputStream& ist, int index) {
  if (ist.decoderOpen) return;
  CreateDecoderContext(ist, index);
  const AVCodec* decoder = ist.decoder->codec;
  const int type = ist.stream->codecpar->codec_type;
  if (!decoder)
    FailAfterReport(FormatText("Decoder (codec id %d) not found for input stream #%d.%d (%s)",
                              ist.stream->codecpar->codec_id, ist.fileIndex, ist.streamIndex, MediaTypeName(type)));
  int opened = 0;
  {
    std::lock_guard<std::mutex> hold(CodecLock());
    opened = ff::avcodec.avcodec_open2(ist.decoder.get(), decoder, nullptr);
  }
  if (opened < 0)
    FailAfterReport(FormatText("Error while opening decoder for input stream #%d.%d (%s)", ist.fileIndex,
                              ist.streamIndex, MediaTypeName(type)));
  ist.decoderOpen = true;
}

// Only inputs marked decodingNeeded are opened. The loop index is the index CreateDecoderContext
// uses for m_inputCodecs.
void TCustomFFmpeg::OpenDecoders() {
  for (int i = 0; i < static_cast<int>(m_inputStreams.size()); ++i)
    if (m_inputStreams[i].decodingNeeded) OpenDecoder(m_inputStreams[i], i);
}

// Chains the stream's filters in listed order. The first filter takes the stream's parameters and
// each later one the previous filter's output. Every filter takes the stream's time base and gets
// a packet at the same position in filteredPackets.
void TCustomFFmpeg::SetupBitstreamFilters(TOutputStream& ost) {
  for (const TBitstreamFilterEntry& entry : ost.setup->bitstreamFilters) {
    AVBSFContext* raw = nullptr;
    if (ff::avcodec.av_bsf_alloc(entry.filter, &raw) < 0) throw FFmpegException("av_mallocz fail");
    BitstreamFilterPtr filter(raw);
    const AVCodecParameters* input =
        ost.bitstreamFilters.empty() ? ost.stream->codecpar : ost.bitstreamFilters.back()->par_out;
    ff::avcodec.avcodec_parameters_copy(filter->par_in, input);
    filter->time_base_in = ost.stream->time_base;
    // Arguments are "key=value" pairs joined by ":", such as "a=1:b=2". They are set only on a
    // filter that has private options.
    if (!entry.arguments.empty() && filter->priv_data)
      ff::avutil.av_set_options_string(filter->priv_data, entry.arguments.c_str(), "=", ":");
    const int result = ff::avcodec.av_bsf_init(filter.get());
    if (result < 0)
      throw FFmpegException(std::string(entry.filter->name) + " failed for stream " + std::to_string(ost.index) +
                            ", codec " + (ost.setup->streamCopy ? "copy" : ost.codec->codec->name) + ": " +
                            component::LibraryErrorText(result));
    ost.bitstreamFilters.push_back(std::move(filter));
    component::PacketPtr filtered(ff::avcodec.av_packet_alloc());
    if (!filtered) throw FFmpegException("av_mallocz fail");
    ost.filteredPackets.push_back(std::move(filtered));
  }
  // The muxer sees what the last filter gives.
  if (!ost.bitstreamFilters.empty())
    ff::avcodec.avcodec_parameters_copy(ost.stream->codecpar, ost.bitstreamFilters.back()->par_out);
}

// Copies every input's chapters into every real output, each in its own time base, shifted by
// start time minus the input's offset and cut at the recording time. Example at 1/1000 with start
// 10 s and offset 0: a chapter from 5000 to 20000 becomes 0 to 10000, or 0 to 5000 with a 5 s
// recording limit.
void TCustomFFmpeg::CopyChapters() {
  for (int i = 0; i < InputCount(); ++i) {
    AVFormatContext* input = m_inputFiles[i].context.get();
    if (input->nb_chapters == 0) continue;
    const std::int64_t tsOffset = m_inputFiles[i].tsOffset;
    for (int o = 0; o < RealOutputCount(); ++o) {
      AVFormatContext* output = m_outputFiles[o]->context.get();
      for (unsigned c = 0; c < input->nb_chapters; ++c) {
        const AVChapter* chapter = input->chapters[c];
        const std::int64_t offset = ff::avutil.av_rescale_q(m_opt.startTime - tsOffset, AV_TIME_BASE_Q, chapter->time_base);
        const std::int64_t limit = m_opt.recordingTime == kNoTimeLimit
                                       ? INT64_MAX
                                       : ff::avutil.av_rescale_q(m_opt.recordingTime, AV_TIME_BASE_Q, chapter->time_base);
        // Chapters that end before the start are skipped. Once a chapter starts past start plus
        // recording time, the rest of this input's chapters are dropped for this output.
        if (chapter->end < offset) continue;
        if (m_opt.recordingTime != kNoTimeLimit && chapter->start > limit + offset) break;
        auto* copy = static_cast<AVChapter*>(ff::avutil.av_mallocz(sizeof(AVChapter)));
        if (!copy) throw FFmpegException("av_mallocz fail");
        copy->id = chapter->id;
        copy->time_base = chapter->time_base;
        copy->start = std::max<std::int64_t>(0, chapter->start - offset);
        copy->end = std::min(limit, chapter->end - offset);
        ff::avutil.av_dict_copy(&copy->metadata, chapter->metadata, 0);
        // The array grows by one entry per chapter. On failure the new copy is freed before the
        // throw, and the entries already there stay with the output.
        auto* grown = static_cast<AVChapter**>(
            ff::avutil.av_realloc(output->chapters, sizeof(AVChapter*) * (output->nb_chapters + 1)));
        if (!grown) {
          ff::avutil.av_dict_free(&copy->metadata);
          ff::avutil.av_free(copy);
          throw FFmpegException("av_realloc fail");
        }
        output->chapters = grown;
        output->chapters[output->nb_chapters++] = copy;
      }
    }
  }
}

// The steps run in this order: stream tables and mapping, per-stream codec setup, encoders and
// then decoders, start clocks, metadata, chapters, bitstream filters (which read the opened
// streams' parameters and time bases), headers, and last the SDP and the mapping report.
void TCustomFFmpeg::transcode_setup() {
  BuildStreamTables();

  // Mapping and the output streams' records.
  std::size_t nextMap = 0;
  // Records are made file by file and stream by stream, each pointing at its file's setup entry.
  // nextMap carries MapOutputStream's position across files.
  m_outputStreams.clear();
  for (int n = 0; n < OutputCount(); ++n) {
    TOutputFile& output = *m_outputFiles[n];
    for (int k = 0; k < static_cast<int>(output.streams.size()); ++k) {
      auto ost = std::make_unique<TOutputStream>();
      ost->fileIndex = n;
      ost->index = k;
      ost->setup = &output.streams[k];
      ost->stream = ost->setup->stream;
      ost->codec = ost->setup->codec.get();
      MapOutputStream(*ost, n, k, nextMap);
      m_outputStreams.push_back(std::move(ost));
    }
  }

  // Codec parameters of every output stream.
  for (std::size_t i = 0; i < m_outputStreams.size(); ++i) {
    TOutputStream& ost = *m_outputStreams[i];
    TInputStream& ist = m_inputStreams[ost.sourceIndex];
    const AVCodecParameters* source = ist.stream->codecpar;
    // Metadata merges without overwriting tags the output already has, and disposition is copied
    // whole.
    ff::avutil.av_dict_copy(&ost.stream->metadata, ist.stream->metadata, AV_DICT_DONT_OVERWRITE);
    ost.stream->disposition = ist.stream->disposition;
    ost.codec->bits_per_raw_sample = source->bits_per_raw_sample;
    ost.codec->chroma_sample_location = source->chroma_location;

    // Later segments of a join write through the first segment's streams.
    const bool firstSegment = !m_join || static_cast<int>(i) < m_segmentStreamCount;
    if (ost.setup->streamCopy) {
      if (firstSegment) SetupStreamCopy(ost, ist);
      continue;
    }
    // The source's decoder context must exist before the audio or video setup below.
    CreateDecoderContext(ist, ost.sourceIndex);
    switch (ost.codec->codec_type) {
      case AVMEDIA_TYPE_AUDIO:
        setup_audio_output(ost, ist);
        break;
      case AVMEDIA_TYPE_VIDEO:
        setup_video_output(ost, ist);
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        // Subtitles are timed in microseconds (the encoder wants a time base).
        if (ost.codec->time_base.num == 0) ost.codec->time_base = AV_TIME_BASE_Q;
        break;
      default:
        throw FFmpegException("invalid codec_type of output stream");
    }
    // OpenEncoders and OpenDecoders later select streams by these two marks.
    ost.encodingNeeded = true;
    ist.decodingNeeded = true;
    // The pass log number is the stream's index in m_outputStreams.
    if (firstSegment) SetupTwoPass(ost, static_cast<int>(i));
  }

  OpenEncoders();
  OpenDecoders();

  // Input clocks start at 0, earlier by the decoding delay of B-frames.
  for (TInputStream& ist : m_inputStreams) {
    const AVRational rate = ist.stream->avg_frame_rate;
    const int delay = ist.stream->codecpar->video_delay;
    // The clock is in microseconds. Example: video_delay 2 at 25 fps gives -llround(2*1000000/25)
    // = -80000. A stream with no average frame rate starts at 0.
    ist.pts = rate.num ? -std::llround(delay * 1000000.0 / av_q2d(rate)) : 0;
    ist.nextPts = AV_NOPTS_VALUE;
    ist.isStart = true;
  }

  for (const TMetaDataMap& map : m_opt.metaDataMaps) {
    // Output indices are checked against the real outputs and input indices against the inputs,
    // both before the copy.
    if (map.outFile < 0 || map.outFile >= RealOutputCount())
      FailAfterReport(
          FormatText("Invalid output file index %d map_meta_data(%d,%d)", map.outFile, map.outFile, map.inFile));
    if (map.inFile < 0 || map.inFile >= InputCount())
      FailAfterReport(
          FormatText("Invalid input file index %d map_meta_data(%d,%d)", map.inFile, map.outFile, map.inFile));
    // The tags keep their names: the conversion tables of the old libraries are gone.
    ff::avutil.av_dict_copy(&m_outputFiles[map.outFile]->context->metadata,
                            m_inputFiles[map.inFile].context->metadata, AV_DICT_DONT_OVERWRITE);
  }

  CopyChapters();

  for (std::size_t i = 0; i < m_outputStreams.size(); ++i)
    if (!m_join || static_cast<int>(i) < m_segmentStreamCount) SetupBitstreamFilters(*m_outputStreams[i]);

  for (int i = 0; i < RealOutputCount(); ++i) {
    // Each header is written inside a Write call of m_io, and headerWritten marks the files whose
    // header went out.
    TIoWatch::TCall writing(m_io, TIoWatch::TCallKind::Write);
    if (ff::avformat.avformat_write_header(m_outputFiles[i]->context.get(), nullptr) < 0)
      FailAfterReport(FormatText("Could not write header for output file #%d (incorrect codec parameters ?)", i));
    m_outputFiles[i]->headerWritten = true;
  }
  // The muxer may have chosen other stream time bases; later segments of a
  // join share the streams of the first.
  bool allRtp = true;
  for (int i = 0; i < RealOutputCount(); ++i)
    allRtp = allRtp && std::string(m_outputFiles[i]->context->oformat->name) == "rtp";
  // An SDP is built for all real outputs together only when every one of them uses the muxer named
  // "rtp".
  if (allRtp) {
    std::vector<AVFormatContext*> contexts;
    for (int i = 0; i < RealOutputCount(); ++i) contexts.push_back(m_outputFiles[i]->context.get());
    // The SDP is written into a 2048-byte buffer and logged with its surrounding blanks trimmed.
    char sdp[2048];
    ff::avformat.av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp, sizeof sdp);
    Log(llInfo, std::string("SDP:\r\n") + TrimBlanks(sdp));
  }

  ReportStreamMapping();
}

}  // namespace reelsmith::engine
