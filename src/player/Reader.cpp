// The reader thread: opens the file and its decoders, then demultiplexes
// into the packet queues, performs seeks, and notices the end of the data.
#include <chrono>
#include <limits>

#include "component/FFmpegLoader.h"
#include "component/FFmpegLogger.h"
#include "component/MediaText.h"
#include "component/WideName.h"
#include "player/Playback.h"

namespace reelsmith::player {
namespace {

using component::FFLogger;
using namespace std::chrono_literals;

// Queue limits: all queues together, and what satisfies each one.
constexpr std::int64_t kMaxQueuedBytes = 15 * 1024 * 1024;
// A queue is satisfied once past its own limit: audio by bytes (20 x 16 KiB = 327680), video and
// subtitles by packet count. QueuesFull stops reading once every open stream's queue is satisfied,
// or once all queues together pass 15 MiB.
constexpr std::int64_t kAudioQueueBytes = 20 * 16 * 1024;
constexpr int kVideoQueuePackets = 5;
constexpr int kSubtitleQueuePackets = 5;
// The longest the reader waits with full queues or at the end of the file
// without being woken (a packet taken, a seek, a pause, the close).
constexpr auto kIdleWait = 100ms;

// Fixed decoder settings of the player.
constexpr int kErrorConcealment = 3;  // guess motion vectors and deblock

// Capture devices the play loop must not drop pictures of.
bool IsCaptureDevice(const char* name) {
  const std::string format = name;
  return format == "video4linux2,v4l2" || format == "x11grab";
}

}  // namespace

// Given to the format context as its interrupt callback. A nonzero answer makes a blocking open,
// probe or read in the library give up, so setting m_abort ends a stalled read.
int TPlayback::InterruptCallback(void* opaque) { return static_cast<TPlayback*>(opaque)->m_abort ? 1 : 0; }

void TPlayback::SetReaderState(int state) { m_readerState = state; }

void TPlayback::ReaderThread() {
  if (!OpenInput()) {
    // Opening failed: the state becomes -1, the play loop is told to quit, and the state becomes
    // -2 only after the opened components are closed again.
    SetReaderState(-1);
    m_loopQueue.Post(TPlayLoopEvent::Quit);
    CloseComponents();
    SetReaderState(-2);
    return;
  }
  SetReaderState(1);
  // ReadLoop returns on abort or when reading cannot go on. The thread then idles until m_abort,
  // so the components stay open for the play loop, and it closes them only after that.
  ReadLoop();
  while (!m_abort) std::this_thread::sleep_for(100ms);
  CloseComponents();
}

void TPlayback::CloseComponents() {
  // Only streams whose component opened are non-null here. An audio stream that failed in
  // OpenAudio was set back to null by OpenComponent.
  for (AVStream* stream : {m_audioStream, m_videoStream, m_subtitleStream})
    if (stream) CloseComponent(stream->index);
}

bool TPlayback::OpenInput() {
  m_openError = component::IrregularInputError(m_fileName, nullptr);
  if (!m_openError.empty()) {
    FFLogger().Log(&m_player, component::llError, m_openError);
    return false;
  }
  AVFormatContext* context = ff::avformat.avformat_alloc_context();
  if (!context) {
    m_openError = "av_mallocz() failed.";
    FFLogger().Log(&m_player, component::llError, m_openError);
    return false;
  }
  // Installed before avformat_open_input, so the open itself can be interrupted.
  context->interrupt_callback = {&TPlayback::InterruptCallback, this};
  AVDictionary* options = nullptr;
  // The picture size matters only for raw inputs; the rate is their default.
  if (m_player.FrameWidth() > 0 && m_player.FrameHeight() > 0) {
    const std::string size = std::to_string(m_player.FrameWidth()) + "x" + std::to_string(m_player.FrameHeight());
    ff::avutil.av_dict_set(&options, "video_size", size.c_str(), 0);
    ff::avutil.av_dict_set(&options, "framerate", "25", 0);
  }
  const int opened =
      ff::avformat.avformat_open_input(&context, component::ToLibraryUrl(m_fileName).c_str(), nullptr, &options);
  ff::avutil.av_dict_free(&options);
  if (opened < 0) {  // the library freed the context
    m_openError = m_fileName + ": " + component::LibraryErrorText(opened);
    FFLogger().Log(&m_player, component::llError, m_openError);
    return false;
  }
  // m_format takes ownership only after a successful open. Every later failure return leaves the
  // context with m_format.
  m_format.reset(context);

  int found;
  {
    // Probing may open decoders, so it runs under the same lock as avcodec_open2 and the codec
    // resets.
    std::lock_guard<std::mutex> hold(component::CodecLock());
    found = ff::avformat.avformat_find_stream_info(context, nullptr);
  }
  if (found < 0) {
    m_openError = m_fileName + ": could not find codec parameters";
    FFLogger().Log(&m_player, component::llError, m_openError);
    return false;
  }
  // Probing may have read the input to its end. Without this reset, ReadLoop would take a short
  // input as ended before reading a packet.
  if (context->pb) context->pb->eof_reached = 0;
  m_imageSequence = std::string(context->iformat->name) == "image2";
  m_captureDevice = IsCaptureDevice(context->iformat->name);
  m_startTime = context->start_time;
  m_duration = context->duration == AV_NOPTS_VALUE ? -1 : context->duration;

  ChooseStreams();
  if (!m_audioStream && !m_videoStream) {
    m_openError = m_fileName + ": could not open codecs, no stream to play.";
    FFLogger().Log(&m_player, component::llError, m_openError);
    return false;
  }
  return true;
}

// Of each kind the stream the libraries rank best (most pictures or
// samples seen while probing); a cover picture does not count as video.
void TPlayback::ChooseStreams() {
  AVFormatContext* context = m_format.get();
  // Everything is discarded first. OpenComponent sets each stream it opens back to the default, so
  // the demuxer drops the packets of all other streams.
  for (unsigned i = 0; i < context->nb_streams; ++i) context->streams[i]->discard = AVDISCARD_ALL;
  int audio = -1;
  int video = -1;
  int subtitle = -1;
  if (!m_player.DisableAudio())
    audio = ff::avformat.av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (!m_player.DisableVideo()) {
    video = ff::avformat.av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && (context->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) video = -1;
    // Passing the video index as the related stream prefers a subtitle that belongs to the chosen
    // video. With no video, there is no related stream.
    subtitle = ff::avformat.av_find_best_stream(context, AVMEDIA_TYPE_SUBTITLE, -1, video, nullptr, 0);
  }
  for (int index : {audio, video, subtitle})
    if (index >= 0) OpenComponent(index);
  HoldSoundForFirstPicture();
}

bool TPlayback::OpenComponent(int streamIndex) {
  AVStream* stream = m_format->streams[streamIndex];
  const AVCodecParameters* parameters = stream->codecpar;
  const AVCodec* decoder = ff::avcodec.avcodec_find_decoder(parameters->codec_id);
  component::CodecContextPtr codec(ff::avcodec.avcodec_alloc_context3(decoder));
  bool opened = decoder && codec && ff::avcodec.avcodec_parameters_to_context(codec.get(), parameters) >= 0;
  if (opened) {
    codec->pkt_timebase = stream->time_base;
    codec->err_recognition = AV_EF_CAREFUL;
    codec->error_concealment = kErrorConcealment;
    codec->workaround_bugs = FF_BUG_AUTODETECT;
    codec->thread_count = 1;
    std::lock_guard<std::mutex> hold(component::CodecLock());
    opened = ff::avcodec.avcodec_open2(codec.get(), decoder, nullptr) >= 0;
  }
  if (!opened) {
    FFLogger().Log(&m_player, component::llError, "avcodec_open() failed.");
    return false;
  }
  // Only an opened stream stops being discarded, so a stream that failed keeps its packets out of
  // the queues.
  stream->discard = AVDISCARD_DEFAULT;
  switch (parameters->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
      m_audioCodec = std::move(codec);
      m_audioStream = stream;
      std::string error;
      if (!OpenAudio(error)) {
        FFLogger().Log(&m_player, component::llError, error);
        // Undone step by step: the stream pointer is cleared, the codec is freed under the codec
        // lock, and the stream is discarded again, so CloseComponents skips it.
        m_audioStream = nullptr;
        std::lock_guard<std::mutex> hold(component::CodecLock());
        m_audioCodec.reset();
        stream->discard = AVDISCARD_ALL;
        return false;
      }
      if (stream->duration != AV_NOPTS_VALUE)
        m_audioDuration = ff::avutil.av_rescale_q(stream->duration, stream->time_base, AVRational{1, AV_TIME_BASE});
      m_audioQueue.Start();
      ff::sdl.SDL_PauseAudioDevice(m_audioDevice, 0);
      return true;
    }
    case AVMEDIA_TYPE_VIDEO:
      m_videoCodec = std::move(codec);
      m_videoStream = stream;
      m_videoQueue.Start();
      // Each decoder thread starts only after its codec, stream and queue are set, since it works
      // on them.
      m_videoThread = std::thread(&TPlayback::VideoThread, this);
      return true;
    case AVMEDIA_TYPE_SUBTITLE:
      m_subtitleCodec = std::move(codec);
      m_subtitleStream = stream;
      m_subtitleQueue.Start();
      m_subtitleThread = std::thread(&TPlayback::SubtitleThread, this);
      return true;
    default:
      return false;
  }
}

void TPlayback::CloseComponent(int streamIndex) {
  if (m_audioStream && streamIndex == m_audioStream->index) {
    // The order for each kind: abort the queue so a taking thread wakes, stop the consumer, clear
    // the queue, then free the codec under the codec lock.
    m_audioQueue.Abort();
    CloseAudio();
    m_audioQueue.Clear();
    std::lock_guard<std::mutex> hold(component::CodecLock());
    m_audioCodec.reset();
  } else if (m_videoStream && streamIndex == m_videoStream->index) {
    m_videoQueue.Abort();
    {
      std::lock_guard<std::mutex> hold(m_pictureLock);
      // Notified under the lock, so a thread between testing its condition and sleeping on
      // m_pictureChanged cannot miss the wake-up.
      m_pictureChanged.notify_all();
    }
    // Joined before the codec reset below, since the thread decodes with that codec.
    if (m_videoThread.joinable()) m_videoThread.join();
    m_videoQueue.Clear();
    std::lock_guard<std::mutex> hold(component::CodecLock());
    m_videoCodec.reset();
  } else if (m_subtitleStream && streamIndex == m_subtitleStream->index) {
    m_subtitleQueue.Abort();
    {
      std::lock_guard<std::mutex> hold(m_subtitleLock);
      m_subtitleChanged.notify_all();
    }
    if (m_subtitleThread.joinable()) m_subtitleThread.join();
    m_subtitleQueue.Clear();
    ClearSubtitles();
    std::lock_guard<std::mutex> hold(component::CodecLock());
    m_subtitleCodec.reset();
  }
}

// Example: audio holds 400000 bytes, video holds 6 packets and there is no subtitle stream, so the
// queues are full. With video at 3 packets, they are full only if all queues together hold more
// than 15728640 bytes.
bool TPlayback::QueuesFull() const {
  const std::int64_t bytes = m_audioQueue.Bytes() + m_videoQueue.Bytes() + m_subtitleQueue.Bytes();
  if (bytes > kMaxQueuedBytes) return true;
  return (!m_audioStream || m_audioQueue.Bytes() > kAudioQueueBytes) &&
         (!m_videoStream || m_videoQueue.Count() > kVideoQueuePackets) &&
         (!m_subtitleStream || m_subtitleQueue.Count() > kSubtitleQueuePackets);
}

bool TPlayback::QueuesEmpty() const {
  return m_audioQueue.Count() == 0 && m_videoQueue.Count() == 0 && m_subtitleQueue.Count() == 0;
}

void TPlayback::PerformSeek() {
  std::int64_t target, hint;
  int flags;
  {
    std::lock_guard<std::mutex> hold(m_seekLock);
    target = m_seekTarget;
    hint = m_seekHint;
    flags = m_seekFlags;
  }
  AVFormatContext* context = m_format.get();
  // Positions are in AV_TIME_BASE units, since the stream index is -1. A positive hint sets a
  // lower bound and a negative one an upper bound. Target 10000000 with hint 5000000 gives a
  // minimum of 5000002; with hint -5000000 it gives a maximum of 14999998. A hint of 0 leaves both
  // bounds open.
  const std::int64_t minimum = hint > 0 ? target - hint + 2 : std::numeric_limits<std::int64_t>::min();
  const std::int64_t maximum = hint < 0 ? target - hint - 2 : std::numeric_limits<std::int64_t>::max();
  int result = ff::avformat.avformat_seek_file(context, -1, minimum, target, maximum, flags);
  // Fallbacks: a plain frame seek with the same flags, then one with the backward flag flipped by
  // the XOR.
  if (result < 0) result = ff::avformat.av_seek_frame(context, -1, target, flags);
  if (result < 0) result = ff::avformat.av_seek_frame(context, -1, target, flags ^ AVSEEK_FLAG_BACKWARD);
  if (result < 0) {
    FFLogger().LogFmt(&m_player, component::llError, "%s: error while seeking", m_fileName.c_str());
    // No flush is queued on failure. m_pictureReady is set, as at the end of file and on read
    // errors.
    m_pictureReady.Set();
  } else {
    HoldSoundForFirstPicture();
    DropSoundBeforeFlush();
    // Cleared before the flush markers go in, so no packet from before the seek reaches a decoder
    // after its flush.
    for (TPacketQueue* queue : {&m_audioQueue, &m_videoQueue, &m_subtitleQueue}) queue->Clear();
    if (m_audioStream) m_audioQueue.PutFlush();
    if (m_subtitleStream) m_subtitleQueue.PutFlush();
    if (m_videoStream) {
      m_firstAfterFlush = false;
      m_pictureReady.Reset();
      m_videoQueue.PutFlush();
    }
  }
  // Reset even when the seek failed, so the end of the data can be noticed and reported again.
  // m_endReported is guarded by m_positionLock, as in ReportPosition.
  m_endOfData = false;
  {
    std::lock_guard<std::mutex> hold(m_positionLock);
    m_endReported = false;
  }
  {
    std::lock_guard<std::mutex> hold(m_seekLock);
    m_seekRequested = false;
  }
  m_postSeek = true;
  // m_seekDone comes last, after every flag is reset. m_postSeek makes Refresh drop the pictures
  // it finds due.
  m_seekDone.Set();
}

// An empty packet; null when there is no memory for one, which ends the
// reading as a failed read does.
component::PacketPtr TPlayback::NewPacket() {
  component::PacketPtr packet(ff::avcodec.av_packet_alloc());
  if (!packet) {
    FFLogger().LogFmt(&m_player, component::llError, "out of memory while reading file: %s", m_fileName.c_str());
    m_pictureReady.Set();
  }
  return packet;
}

void TPlayback::ReadLoop() {
  AVFormatContext* context = m_format.get();
  bool endOfFile = false;
  bool drainQueued = false;  // the empty packet that drains the video decoder is in its queue
  bool errorReported = false;
  while (!m_abort) {
    m_readerWake.Reset();  // before looking, so that no change after the look is missed
    if (m_paused != m_lastPaused) {
      m_lastPaused = m_paused;
      // The demuxer is told of each change of the pause state once. Its answer is stored under
      // m_clockLock for other threads.
      const int answer = m_lastPaused ? ff::avformat.av_read_pause(context) : ff::avformat.av_read_play(context);
      std::lock_guard<std::mutex> hold(m_clockLock);
      m_readPauseResult = answer;
    }
    bool seekRequested;
    {
      std::lock_guard<std::mutex> hold(m_seekLock);
      seekRequested = m_seekRequested;
    }
    // Tested before the fullness check, so a seek runs even while the queues are full.
    if (seekRequested) {
      PerformSeek();
      endOfFile = false;
      drainQueued = false;
      if (context->pb) context->pb->eof_reached = 0;
      continue;
    }
    if (QueuesFull()) {
      m_readerWake.WaitFor(kIdleWait);
      continue;
    }
    // endOfFile stays set until a seek, even after the input's own flag is cleared.
    if (endOfFile || (context->pb && context->pb->eof_reached)) {
      endOfFile = true;
      // One empty packet lets the decoder give out the pictures it holds.
      if (m_videoStream && !drainQueued) {
        component::PacketPtr drain = NewPacket();
        if (!drain) break;
        drain->stream_index = m_videoStream->index;
        m_videoQueue.Put(std::move(drain));
        drainQueued = true;
      }
      // m_pictureReady is set on every pass at the end. m_endOfData is set only once every queue
      // has been taken empty.
      m_pictureReady.Set();
      if (QueuesEmpty()) m_endOfData = true;
      m_readerWake.WaitFor(kIdleWait);
      continue;
    }
    component::PacketPtr packet = NewPacket();
    if (!packet) break;
    m_readingInProgress = true;
    const int result = ff::avformat.av_read_frame(context, packet.get());
    m_readingInProgress = false;
    // Checked right after the read, which the interrupt callback may have cut short.
    if (m_abort) break;
    if (result == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    if (result < 0) {
      m_pictureReady.Set();
      // Logged once per ReadLoop call, since errorReported survives seeks, and never for image
      // sequences.
      if (!m_imageSequence && !errorReported) {
        errorReported = true;
        if (result == AVERROR_EOF)
          FFLogger().LogFmt(&m_player, component::llInfo, "reach end of file: %s", m_fileName.c_str());
        else
          FFLogger().LogFmt(&m_player, component::llError, "error #%d while reading file: %s", result,
                            m_fileName.c_str());
      }
      if (result == AVERROR_EOF) {
        endOfFile = true;
        continue;
      }
      // An I/O error on the input stops reading. Other errors are retried after 100 ms.
      if (context->pb && context->pb->error) break;
      std::this_thread::sleep_for(100ms);
      continue;
    }
    const int index = packet->stream_index;
    if (m_audioStream && index == m_audioStream->index)
      m_audioQueue.Put(std::move(packet));
    else if (m_videoStream && index == m_videoStream->index)
      m_videoQueue.Put(std::move(packet));
    else if (m_subtitleStream && index == m_subtitleStream->index)
      m_subtitleQueue.Put(std::move(packet));
  }
}

}  // namespace reelsmith::player
