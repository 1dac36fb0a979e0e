// Which input stream feeds each output stream, and the report of that
// mapping that precedes the run (and the set-up's failures).
#include <cstdarg>
#include <cstdio>

#include "engine/FFmpeg.h"
#include "engine/RunText.h"

namespace reelsmith::engine {

using component::llError;
using component::llVerbose;

// Only the attached-picture disposition bit decides; the stream's type is not checked.
bool IsCoverPicture(const AVStream* stream) { return stream->disposition & AV_DISPOSITION_ATTACHED_PIC; }

std::string FormatText(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  // Longer results are cut short; vsnprintf always ends the buffer with a terminator.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

const char* MediaTypeName(int type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: return "Video";
    case AVMEDIA_TYPE_AUDIO: return "Audio";
    case AVMEDIA_TYPE_DATA: return "Data";
    case AVMEDIA_TYPE_SUBTITLE: return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT: return "Attachment";
    default: return "Unknown";
  }
}

// The outputs that are written: each real output once (join mode lists the
// one output per input).
int TCustomFFmpeg::RealOutputCount() const { return m_join ? 1 : OutputCount(); }

// Dumps each real output with the output flag set, so join mode dumps its single file once.
void TCustomFFmpeg::DumpOutputFormats() {
  for (int i = 0; i < RealOutputCount(); ++i) {
    AVFormatContext* context = m_outputFiles[i]->context.get();
    ff::avformat.av_dump_format(context, i, context->url, 1);
  }
}

void TCustomFFmpeg::ReportStreamMapping() {
  DumpOutputFormats();
  // A negative verbosity still dumps the output formats but skips the mapping lines.
  if (m_opt.verbose < 0) return;
  Log(llVerbose, "Stream mapping:");
  for (const auto& ost : m_outputStreams) {
    const TInputStream& source = m_inputStreams[ost->sourceIndex];
    // In join mode every segment writes the same file, so each output stream is reported as file
    // 0.
    LogFmt(llVerbose, "  Stream #%d.%d -> #%d.%d (%s)", source.fileIndex, source.streamIndex,
           m_join ? 0 : ost->fileIndex, ost->index, MediaTypeName(ost->codec->codec_type));
    // The sync stream is named only when it differs from the source.
    if (ost->syncIndex != ost->sourceIndex) {
      const TInputStream& sync = m_inputStreams[ost->syncIndex];
      LogFmt(llVerbose, " [sync #%d.%d (%s)]", sync.fileIndex, sync.streamIndex,
             MediaTypeName(sync.stream->codecpar->codec_type));
    }
  }
}

// Logs the failure with the report of the outputs first, then throws it.
void TCustomFFmpeg::FailAfterReport(const std::string& message) {
  // The report comes first so that the log shows the mapping that led to the failure.
  ReportStreamMapping();
  Log(llError, message);
  throw FFmpegException(message);
}

// The decoder context of an input stream, made from the stream's parameters
// and the generic decoder options.
void TCustomFFmpeg::BuildStreamTables() {
  // Clearing first makes a repeated call rebuild the tables instead of appending to them.
  m_inputFileStates.clear();
  m_inputStreams.clear();
  for (int i = 0; i < InputCount(); ++i) {
    AVFormatContext* context = m_inputFiles[i].context.get();
    TInputFileState state;
    // Input streams are kept in one flat list. With files of 3 and 2 streams, firstStream is 0 and
    // 3, so stream #1.1 is flat index 4.
    state.firstStream = static_cast<int>(m_inputStreams.size());
    state.streamCount = static_cast<int>(context->nb_streams);
    m_inputFileStates.push_back(state);
    for (unsigned k = 0; k < context->nb_streams; ++k) {
      TInputStream& ist = m_inputStreams.emplace_back();
      ist.fileIndex = i;
      ist.streamIndex = static_cast<int>(k);
      ist.stream = context->streams[k];
      // Rate emulation measures each stream's pace from the moment the tables are built.
      if (m_opt.rateEmulation) ist.start = ff::avutil.av_gettime();
    }
  }

  int total = 0;
  for (int i = 0; i < OutputCount(); ++i) {
    TOutputFile& output = *m_outputFiles[i];
    // An output without streams is dumped, then fails the set-up.
    if (output.streams.empty()) {
      ff::avformat.av_dump_format(output.context.get(), i, output.context->url, 1);
      throw FFmpegException(FormatText("Output file #%d does not contain any stream", i));
    }
    // Join mode lists one output per input, so the total counts each segment's streams.
    total += static_cast<int>(output.streams.size());
  }
  // Every join segment has as many streams as output 0; the packet loop steps through output
  // streams in blocks of this size.
  m_segmentStreamCount = static_cast<int>(m_outputFiles[0]->streams.size());

  const auto& maps = m_opt.streamMaps;
  if (!maps.empty()) {
    // Maps pair one-to-one with output streams in order, so a partial list is rejected.
    if (static_cast<int>(maps.size()) != total)
      throw FFmpegException("Number of stream maps must match number of output streams");
    for (const TStreamMap& map : maps) {
      // Both streams of every map are checked here, so MapOutputStream can index them without
      // checks.
      auto exists = [&](int file, int stream) {
        return file >= 0 && file < InputCount() && stream >= 0 && stream < m_inputFileStates[file].streamCount;
      };
      if (!exists(map.fileIndex, map.streamIndex))
        throw FFmpegException(FormatText("Could not find input stream #%d.%d", map.fileIndex, map.streamIndex));
      if (!exists(map.syncFileIndex, map.syncStreamIndex))
        throw FFmpegException(
            FormatText("Could not find sync stream #%d.%d", map.syncFileIndex, map.syncStreamIndex));
    }
  }
}

// Which input stream feeds output stream k of output n.
void TCustomFFmpeg::MapOutputStream(TOutputStream& ost, int n, int k, std::size_t& nextMap) {
  const int type = ost.codec->codec_type;
  auto dumpOutput = [&] {
    ff::avformat.av_dump_format(m_outputFiles[n]->context.get(), n, m_outputFiles[n]->context->url, 1);
  };
  if (!m_opt.streamMaps.empty()) {
    // nextMap is shared across calls, so each output stream takes the next map in order.
    const TStreamMap& map = m_opt.streamMaps[nextMap++];
    ost.sourceIndex = m_inputFileStates[map.fileIndex].firstStream + map.streamIndex;
    ost.syncIndex = m_inputFileStates[map.syncFileIndex].firstStream + map.syncStreamIndex;
    // The source's type must match the output stream's type; the sync stream's type is not
    // checked.
    const int sourceType = m_inputStreams[ost.sourceIndex].stream->codecpar->codec_type;
    if (sourceType != type) {
      dumpOutput();
      throw FFmpegException(FormatText("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)", map.fileIndex,
                                      map.streamIndex, MediaTypeName(sourceType), n, k, MediaTypeName(type)));
    }
  } else {
    auto inProgram = [&](const TInputStream& ist) {
      // A program id of 0 accepts every stream.
      if (m_opt.optProgramId == 0) return true;
      AVFormatContext* context = m_inputFiles[ist.fileIndex].context.get();
      for (unsigned p = 0; p < context->nb_programs; ++p) {
        const AVProgram* program = context->programs[p];
        if (program->id != m_opt.optProgramId) continue;
        for (unsigned s = 0; s < program->nb_stream_indexes; ++s)
          if (static_cast<int>(program->stream_index[s]) == ist.streamIndex) return true;
      }
      return false;
    };
    int best = -1;
    int bestFrames = -1;
    for (int j = 0; j < static_cast<int>(m_inputStreams.size()); ++j) {
      const TInputStream& ist = m_inputStreams[j];
      // Skips streams the demuxer discards, streams of another type, and streams whose discard
      // flag was already cleared because they feed an output stream.
      if (!ist.discard || ist.stream->discard == AVDISCARD_ALL || ist.stream->codecpar->codec_type != type) continue;
      // A join segment takes its streams only from its own input.
      if (m_join && ist.fileIndex != n) continue;
      if (!inProgram(ist) || IsCoverPicture(ist.stream)) continue;
      // The stream the analysis saw most frames of. That count is internal
      // to the current libraries; their choice of the best stream of a type,
      // made from it and the streams' other facts, stands in for it.
      AVFormatContext* context = m_inputFiles[ist.fileIndex].context.get();
      // The score is 1 for the library's best stream of this type in its file, else 0. A later
      // stream replaces the choice only with a higher score, so with candidates 2 (score 0) and 5
      // (score 1), 5 wins.
      const int frames =
          ff::avformat.av_find_best_stream(context, static_cast<AVMediaType>(type), -1, -1, nullptr, 0) ==
                  ist.streamIndex
              ? 1
              : 0;
      if (frames > bestFrames) {
        best = j;
        bestFrames = frames;
      }
    }
    // The fallback ignores the discard flags, so it may pick a stream that already feeds another
    // output.
    if (best < 0 && m_opt.optProgramId == 0 && !m_join) {
      // A copied stream takes the last cover picture when there is no
      // moving picture at all.
      int cover = -1;
      for (int j = 0; j < static_cast<int>(m_inputStreams.size()); ++j) {
        const TInputStream& ist = m_inputStreams[j];
        if (ist.stream->codecpar->codec_type != type || ist.stream->discard == AVDISCARD_ALL) continue;
        // The last moving stream of the type wins; a cover picture is a candidate only for stream
        // copy.
        if (!IsCoverPicture(ist.stream))
          best = j;
        else if (ost.setup->streamCopy)
          cover = j;
      }
      if (best < 0) best = cover;
    }
    if (best < 0) {
      dumpOutput();
      throw FFmpegException(
          FormatText("Could not find input stream matching output stream #%d.%d (%s)", n, k, MediaTypeName(type)));
    }
    ost.sourceIndex = best;
    ost.syncIndex = best;
  }
  // Clearing discard marks the source as used: the packet loop reads it and later automatic
  // choices skip it.
  m_inputStreams[ost.sourceIndex].discard = false;
  ost.active = true;
}

}  // namespace reelsmith::engine
