// A task's run: the packet loop from set-up to trailers, join segments, the
// stop request and the pause gate, and the release of what the run opened.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

#include "component/FFmpegLoader.h"
#include "component/MediaText.h"
#include "engine/FFmpeg.h"
#include "engine/ReadResult.h"
#include "engine/RunText.h"

namespace reelsmith::engine {

using component::CodecLock;
using component::llInfo;
using component::llQuiet;
using component::llVerbose;
using component::llWarning;

void TCustomFFmpeg::RequestStop() {
  {
    std::lock_guard<std::mutex> hold(m_pauseLock);
    m_stopRequested = true;
    m_pauseChanged.notify_all();
  }
  m_io.WakeReader();
}

void TCustomFFmpeg::Pause() {
  std::lock_guard<std::mutex> hold(m_pauseLock);
  m_paused = true;
}

void TCustomFFmpeg::Resume() {
  std::lock_guard<std::mutex> hold(m_pauseLock);
  m_paused = false;
  m_pauseChanged.notify_all();
}

bool TCustomFFmpeg::Paused() const {
  std::lock_guard<std::mutex> hold(m_pauseLock);
  return m_paused;
}

bool TCustomFFmpeg::WaitWhilePaused() {
  std::unique_lock<std::mutex> hold(m_pauseLock);
  m_pauseChanged.wait(hold, [this] { return !m_paused || m_stopRequested; });
  return !m_stopRequested;
}

void TCustomFFmpeg::run_task() {
  m_finished = false;
  m_running = true;
  m_errorOccurred = false;
  m_errorMessage.clear();
  m_io.Reset();
  // Each step catches its own failure, so that the later ones still run.
  auto guarded = [this](const auto& step) {
    try {
      step();
    } catch (const std::exception& error) {
      Log(llQuiet, error.what());
      m_errorOccurred = true;
      m_errorMessage = error.what();
    }
  };
  // run_transcode closes the codecs however it ends (ReleaseRunState).
  guarded([this] { run_transcode(); });
  if (m_errorOccurred) guarded([this] { SettleFailedOutputs(); });
  guarded([this] { FreeTaskResources(); });
  m_running = false;
  m_terminated = true;
  guarded([this] {
    if (m_onTerminate) m_onTerminate();
  });
}

void TCustomFFmpeg::CloseCodecs() {
  std::lock_guard<std::mutex> hold(CodecLock());
  for (TInputStream& ist : m_inputStreams) {
    ist.decoder.reset();
    ist.decoderOpen = false;
  }
  // Encoders belong to the outputs' streams; the run's records point at them.
  for (const auto& ost : m_outputStreams) {
    ost->encoderOpen = false;
    ost->codec = nullptr;
  }
  for (const auto& output : m_outputFiles)
    for (TOutputStreamSetup& stream : output->streams) stream.codec.reset();
}

void TCustomFFmpeg::ReleaseRunState() {
  CloseCodecs();
  m_outputStreams.clear();
  m_inputStreams.clear();
  m_inputFileStates.clear();
  m_decodedFrame.reset();
  m_filteredFrame.reset();
  m_encodedPacket.reset();
  m_copiedPacket.reset();
}

namespace {

int MaxFramesOf(const TOptionState& options, int type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: return options.maxVideoFrames;
    case AVMEDIA_TYPE_AUDIO: return options.maxAudioFrames;
    case AVMEDIA_TYPE_SUBTITLE: return options.maxSubtitleFrames;
    default: return options.maxDataFrames;
  }
}

// A stream's output time in seconds: where its next frame will start.
double OutputTime(const TOutputStream& ost) {
  if (ost.encodingNeeded && ost.codec) return static_cast<double>(ost.syncOpts) * av_q2d(ost.codec->time_base);
  return static_cast<double>(ost.lastMuxedPts) * av_q2d(ost.stream->time_base);
}

}  // namespace

// The input whose streams lag most; -1 when none may be read now.
int TCustomFFmpeg::ChooseInput() {
  int chosen = -1;
  double smallest = 1e300;
  for (const auto& ost : m_outputStreams) {
    const TInputStream& ist = m_inputStreams[ost->sourceIndex];
    const TInputFileState& file = m_inputFileStates[ist.fileIndex];
    if (ist.pastRecordingTime || file.noPacket) continue;
    // Output time is what went into the encoder: what the muxer has seen
    // lags by the encoder's look-ahead, which would starve the other inputs.
    const double time = m_opt.inputSync ? static_cast<double>(ist.pts) : OutputTime(*ost);
    if (!file.eof && time < smallest) {
      smallest = time;
      chosen = ist.fileIndex;
    }
    if (ost->frameNumber >= MaxFramesOf(m_opt, ost->stream->codecpar->codec_type)) return -1;
  }
  return chosen;
}

// The end of join input `segment`: its decoders are drained, the next
// segment's streams continue where this one's stopped, and the next input's
// timestamps are shifted to follow. False when it was the last input.
//
// The encoders run on across segments: draining an encoder of the current
// libraries ends it for good, and one continuous encode keeps the single
// header's codec set-up valid for the whole output. They are drained once,
// with the last input.
bool TCustomFFmpeg::ChangeJoinSegment(int& segment) {
  const int last = InputCount() - 1;
  const int n = m_segmentStreamCount;
  for (int i = 0; i < static_cast<int>(m_inputStreams.size()); ++i) {
    TInputStream& ist = m_inputStreams[i];
    if (ist.fileIndex != segment || !ist.decodingNeeded) continue;
    DrainInputStream(ist, i, segment >= last);
    if (ist.decoder) ff::avcodec.avcodec_flush_buffers(ist.decoder.get());
    ist.flushed = true;
  }

  double segmentEnd = 0.0;
  const int first = segment * n;
  for (int i = first; i < first + n && i + n < static_cast<int>(m_outputStreams.size()); ++i) {
    TOutputStream& current = *m_outputStreams[i];
    TOutputStream& next = *m_outputStreams[i + n];
    segmentEnd = std::max(segmentEnd, OutputTime(current));
    next.syncOpts = current.syncOpts;
    next.audioEncoded = current.audioEncoded;
    next.frameNumber = current.frameNumber;
    next.lastMuxedPts = current.lastMuxedPts;
    std::swap(next.fifo, current.fifo);  // samples short of a frame go on with the next segment
    current.active = false;
  }
  if (segment >= last) return false;
  m_inputFiles[segment + 1].tsOffset += std::llround(segmentEnd * 1000000.0);
  ++segment;
  return true;
}

void TCustomFFmpeg::run_transcode() {
  struct ReleaseAtExit {
    TCustomFFmpeg* engine;
    ~ReleaseAtExit() { engine->ReleaseRunState(); }
  } releaseAtExit{this};

  m_videoSize = m_audioSize = m_extraSize = 0;
  m_dupFrames = m_dropFrames = 0;
  m_dupDropChanged = false;
  m_qpHistogram.fill(0);
  transcode_setup();
  m_decodedFrame.reset(ff::avutil.av_frame_alloc());
  m_filteredFrame.reset(ff::avutil.av_frame_alloc());
  m_encodedPacket.reset(ff::avcodec.av_packet_alloc());
  m_copiedPacket.reset(ff::avcodec.av_packet_alloc());
  component::PacketPtr packet(ff::avcodec.av_packet_alloc());
  if (!m_decodedFrame || !m_filteredFrame || !m_encodedPacket || !m_copiedPacket || !packet)
    throw FFmpegException("av_mallocz fail");

  m_timerStart = ff::avutil.av_gettime();
  std::int64_t lastReport = m_timerStart;
  int noPacketCount = 0;
  int segment = 0;
  while (!m_stopRequested) {
    if (!WaitWhilePaused()) break;

    int fileIndex = -1;
    if (m_join) {
      fileIndex = segment;
      const int n = m_segmentStreamCount;
      for (int i = segment * n; i < segment * n + n && i < static_cast<int>(m_outputStreams.size()); ++i) {
        const TOutputStream& ost = *m_outputStreams[i];
        if (ost.frameNumber >= MaxFramesOf(m_opt, ost.stream->codecpar->codec_type)) fileIndex = -1;
      }
    } else {
      fileIndex = ChooseInput();
    }
    if (fileIndex < 0) {
      if (m_join || noPacketCount == 0) break;
      for (TInputFileState& file : m_inputFileStates) file.noPacket = false;
      noPacketCount = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }

    AVIOContext* firstOutput = m_outputFiles[0]->context->pb;
    if (m_opt.limitFileSize != 0 && firstOutput &&
        ff::avformat.avio_seek(firstOutput, 0, SEEK_CUR) > m_opt.limitFileSize)
      break;

    TInputFile& input = m_inputFiles[fileIndex];
    TInputFileState& inputState = m_inputFileStates[fileIndex];
    int read = 0;
    {
      TIoWatch::TCall reading(m_io, TIoWatch::TCallKind::Read);
      read = ff::avformat.av_read_frame(input.context.get(), packet.get());
    }
    const TReadResult result = ClassifyRead(read, m_stopRequested);
    if (result == TReadResult::TryAgain) {
      inputState.noPacket = true;
      ++noPacketCount;
      continue;
    }
    if (result == TReadResult::Stopped) break;
    if (result == TReadResult::Failed) throw FFmpegException(input.fileName + ": " + component::LibraryErrorText(read));
    if (result == TReadResult::Damaged) {
      // The demuxer skipped the damage when it read past it; damage again
      // without a byte read since means it cannot get past.
      AVIOContext* bytes = input.context->pb;
      const std::int64_t position = bytes ? ff::avformat.avio_seek(bytes, 0, SEEK_CUR) : -1;
      if (inputState.damaged && position == inputState.damagedAt)
        throw FFmpegException(input.fileName + ": " + component::LibraryErrorText(read));
      inputState.damaged = true;
      inputState.damagedAt = position;
      continue;
    }
    if (result == TReadResult::EndOfInput) {
      inputState.eof = true;
      if (m_join) {
        if (!ChangeJoinSegment(segment)) break;
        continue;
      }
      if (m_opt.optShortest) break;
      continue;
    }
    inputState.damaged = false;
    for (TInputFileState& file : m_inputFileStates) file.noPacket = false;
    noPacketCount = 0;
    struct UnrefAtExit {
      AVPacket* packet;
      ~UnrefAtExit() { ff::avcodec.av_packet_unref(packet); }
    } unrefAtExit{packet.get()};

    if (m_opt.doPacketDump)
      ff::avformat.av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, packet.get(), m_opt.doHexDump,
                                    input.context->streams[packet->stream_index]);
    if (packet->stream_index >= inputState.streamCount) continue;
    const int index = inputState.firstStream + packet->stream_index;
    TInputStream& ist = m_inputStreams[index];
    if (ist.discard) continue;

    const AVRational timeBase = ist.stream->time_base;
    const std::int64_t offset = ff::avutil.av_rescale_q(input.tsOffset, AV_TIME_BASE_Q, timeBase);
    if (packet->dts != AV_NOPTS_VALUE) packet->dts += offset;
    if (packet->pts != AV_NOPTS_VALUE) packet->pts += offset;
    if (ist.streamIndex < kMaxStreams && fileIndex < kMaxFiles) {
      const double scale = m_opt.tsScale[fileIndex][ist.streamIndex];
      if (scale != 0.0) {
        if (packet->dts != AV_NOPTS_VALUE) packet->dts = std::llround(static_cast<double>(packet->dts) * scale);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts = std::llround(static_cast<double>(packet->pts) * scale);
      }
    }

    // A container with discontinuous timestamps: a jump of the decoding
    // time moves the input's offset so that the output stays continuous.
    if (packet->dts != AV_NOPTS_VALUE && ist.nextPts != AV_NOPTS_VALUE &&
        (input.context->iformat->flags & AVFMT_TS_DISCONT)) {
      const std::int64_t packetTime = ff::avutil.av_rescale_q(packet->dts, timeBase, AV_TIME_BASE_Q);
      const std::int64_t delta = packetTime - ist.nextPts;
      if ((std::llabs(delta) > 1000000.0 * m_opt.dtsDeltaThreshold || packetTime + 1 < ist.pts) && !m_opt.copyTs) {
        input.tsOffset -= delta;
        if (m_opt.verbose > 2)
          LogFmt(llVerbose, "timestamp discontinuity %" PRId64 ", new offset= %" PRId64, delta, input.tsOffset);
        const std::int64_t shift = ff::avutil.av_rescale_q(delta, AV_TIME_BASE_Q, timeBase);
        packet->dts -= shift;
        if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
      }
    }

    if (m_opt.recordingTime != kNoTimeLimit && packet->pts != AV_NOPTS_VALUE &&
        ff::avutil.av_compare_ts(packet->pts, timeBase, m_opt.recordingTime + m_opt.startTime, AV_TIME_BASE_Q) >=
            0) {
      ist.pastRecordingTime = true;
    } else if (process_input_packet(ist, index, packet.get()) < 0) {
      char message[256];
      std::snprintf(message, sizeof message, "Error while decoding stream #%d.%d (%s)", ist.fileIndex,
                    ist.streamIndex, MediaTypeName(ist.stream->codecpar->codec_type));
      if (m_opt.exitOnError) throw FFmpegException(message);
      if (m_opt.verbose >= 0) Log(llVerbose, message);
      continue;
    }

    const std::int64_t now = ff::avutil.av_gettime();
    if (now - lastReport > m_progressInterval) {
      lastReport = now;
      report_progress(false, fileIndex);
    }
  }

  for (int i = 0; i < static_cast<int>(m_inputStreams.size()); ++i) {
    TInputStream& ist = m_inputStreams[i];
    if (ist.decodingNeeded && !ist.flushed) DrainInputStream(ist, i, true);
  }
  // Every output is finished even when one fails; the first failure ends
  // the task. A write into an output's buffer fails only when the buffer is
  // flushed, so the last writes fail in the trailer or in the closing.
  std::string writeFailure;
  auto keepFailure = [&](const TOutputFile& output, const char* call, int result) {
    if (result < 0 && writeFailure.empty()) writeFailure = WriteFailure(output, call, result);
  };
  for (int i = 0; i < RealOutputCount(); ++i) {
    TOutputFile& output = *m_outputFiles[i];
    if (!output.headerWritten) continue;
    TIoWatch::TCall writing(m_io, TIoWatch::TCallKind::Write);
    output.trailerTried = true;
    const int written = ff::avformat.av_write_trailer(output.context.get());
    output.finalised = written >= 0;  // unless the closing fails
    keepFailure(output, "av_write_trailer", written);
  }
  report_progress(true, -1);
  for (int i = 0; i < RealOutputCount(); ++i) {
    TOutputFile& output = *m_outputFiles[i];
    TIoWatch::TCall writing(m_io, TIoWatch::TCallKind::Write);
    const int closed = output.CloseFile();
    if (closed < 0) output.finalised = false;
    keepFailure(output, "avio_closep", closed);
  }
  if (!writeFailure.empty()) throw FFmpegException(writeFailure);
  m_finished = !m_stopRequested;
}

// A half-written output would pass for a result: a file without its index
// does not play. Whatever got its header is given its trailer now, when the
// run had not got that far, so that the part converted so far plays; an
// output whose trailer or closing fails is deleted (a device or pipe given
// as the output is left alone). A stopped run finalises its outputs itself
// and comes here only when that failed.
void TCustomFFmpeg::SettleFailedOutputs() {
  const int count = std::min(RealOutputCount(), OutputCount());
  for (int i = 0; i < count; ++i) {
    TOutputFile& output = *m_outputFiles[i];
    if (!output.context || !output.context->oformat || (output.context->oformat->flags & AVFMT_NOFILE)) continue;
    {
      TIoWatch::TCall writing(m_io, TIoWatch::TCallKind::Write);
      if (output.headerWritten && !output.trailerTried) {
        output.trailerTried = true;
        const bool written = ff::avformat.av_write_trailer(output.context.get()) >= 0;
        output.finalised = output.CloseFile() >= 0 && written;
      } else {
        output.CloseFile();  // a finalised output is closed already
      }
    }
    if (output.finalised) {
      Log(llInfo, output.fileName + ": finalised after the failure; it holds what was converted before it");
      continue;
    }
    struct stat info {};
    const char* path = output.absolutePath.c_str();
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode) && unlink(path) == 0)
      Log(llWarning, output.fileName + ": could not be finalised after the failure; deleted");
    else
      Log(llWarning, output.fileName + ": could not be finalised after the failure");
  }
}

}  // namespace reelsmith::engine
