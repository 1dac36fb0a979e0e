// The machinery behind one open file of the player: the reader that
// demultiplexes into three packet queues, the video decoder with its
// two-picture queue, the subtitle decoder with its four-entry queue, the
// audio output fed by SDL's callback, the clocks that keep pictures behind
// the sound, the refresh timer and the display work of the play loop.
//
// Threads and what each owns:
// - the opening thread (main): Open, then the operations of TCustomPlayer
//   (TogglePause, RequestSeek, CopyShownPicture);
// - the reader: the demuxer context and the decoders' opening and closing;
// - the video thread: decoding, the write side of the picture queue, the
//   hook picture;
// - the subtitle thread: subtitle decoding, the write side of the subtitle queue;
// - SDL's audio thread (the callback): audio decoding and the decode buffer;
// - the refresh thread: posts Refresh to the play loop, nothing else;
// - the play thread: HandleEvent, the read side of both queues, the
//   surface size and the display.
// Everything shared carries its lock beside it. Lock order: the toggle
// lock before the clock and picture locks; the seek lock before the
// picture lock; the picture lock before the shown-picture and clock
// locks; the shown-picture lock before the clock and subtitle locks; the sample lock
// before the clock lock; the position lock before the player's event ring.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "component/FFmpegPtr.h"
#include "engine/Bitmap.h"
#include "player/AudioClock.h"
#include "player/FFPlay.h"
#include "player/PacketQueue.h"
#include "player/PlayerDisplay.h"
#include "player/Signals.h"

namespace reelsmith::player {

// A decoded subtitle owned until it leaves the subtitle queue.
struct TSubtitleEntry {
  AVSubtitle subtitle{};
  double pts = 0.0;  // seconds
  bool filled = false;
  void Release();
};

class TPlayback {
 public:
  TPlayback(TCustomPlayer& player, TPlayerDisplay* display, std::string fileName, bool startPaused);
  ~TPlayback();
  TPlayback(const TPlayback&) = delete;
  TPlayback& operator=(const TPlayback&) = delete;

  // Opening thread: starts SDL's audio subsystem and the reader, waits until
  // the file is open (serving main-thread deliveries), starts the refresh
  // timer. False with `error` set; the playback is then closed.
  bool Open(std::string& error);
  // Stops every thread of the file and the audio device. Any thread but the
  // playback's own; later calls do nothing.
  void Close();
  bool Closed() const { return m_closed; }

  // Play thread. False when the loop is to end (quit).
  bool HandleEvent(TPlayLoopEvent event);
  void PostEvent(TPlayLoopEvent event) { m_loopQueue.Post(event); }
  TPlayLoopEvent WaitEvent() { return m_loopQueue.Wait(); }

  // Facts of the open file, fixed once Open has succeeded.
  AVFormatContext* Context() const { return m_format.get(); }
  bool HasVideo() const { return m_videoStream != nullptr; }
  bool HasAudio() const { return m_audioStream != nullptr; }
  bool ImageSequence() const { return m_imageSequence; }
  std::int64_t StartTime() const { return m_startTime; }  // microseconds; AV_NOPTS_VALUE unknown
  std::int64_t Duration() const { return m_duration; }    // microseconds; -1 unknown
  int VideoWidth() const;
  int VideoHeight() const;

  void SetScreenSize(int width, int height);

  // Controls (opening thread, and TogglePause also the video thread).
  bool Paused() const { return m_paused; }
  // Pauses or runs; false when it already was so. One change at a time, so
  // that a step's own pause and the caller's commands cannot undo each other.
  bool SetPaused(bool paused);
  // Video thread: the pause after a step's picture, unless the step request
  // was withdrawn meanwhile.
  void PauseForStep();
  bool SetStepRequest() { return m_stepRequest.exchange(true); }
  void ClearStepRequest() { m_stepRequest = false; }
  void RequestSeek(std::int64_t target, std::int64_t hint, int flags);
  // Waits until the reader performed the seek and, with video, the first
  // picture after it is ready, serving main-thread deliveries.
  void WaitForSeek();
  bool ReadingInProgress() const { return m_readingInProgress; }

  // The picture last shown, converted into `bitmap` (already sized to the
  // video and black); its time. False without one.
  bool CopyShownPicture(engine::TBitmap& bitmap, std::int64_t& pts);
  TPlaybackStatistics Statistics() const;

 private:
  struct TPictureEntry {
    double pts = 0.0;     // seconds
    double target = 0.0;  // wall-clock seconds at which it is due
    bool firstAfterSeek = false;  // shown even when late: the user must see where the seek went
    TYuvPicture overlay;
    bool allocated = false;  // the overlay has the size below
    int width = 0;
    int height = 0;
  };
  static constexpr int kPictureQueueSize = 2;
  static constexpr int kSubtitleQueueSize = 4;
  static constexpr int kSampleRingSize = 131072;

  // Reader.cpp
  void ReaderThread();
  bool OpenInput();
  void ChooseStreams();
  bool OpenComponent(int streamIndex);
  void CloseComponent(int streamIndex);
  void CloseComponents();  // audio, video, subtitles: those open
  void ReadLoop();
  component::PacketPtr NewPacket();
  void PerformSeek();
  bool QueuesFull() const;
  bool QueuesEmpty() const;
  void SetReaderState(int state);
  static int InterruptCallback(void* opaque);

  // VideoThread.cpp
  void VideoThread();
  int NextPicture(AVFrame* frame, double& pts);
  void FlushVideo();
  bool QueuePicture(AVFrame* frame, double pts, bool firstAfterSeek);
  void HookPicture(TYuvPicture& overlay, double pts);

  // Subtitles.cpp
  void SubtitleThread();
  void DropFinishedSubtitles();
  void BlendSubtitles(TYuvPicture& picture);
  void ClearSubtitles();

  // AudioOutput.cpp
  bool OpenAudio(std::string& error);
  // Video thread, before the first picture's display time is set: waits
  // until the device consumes sound, 3 s at most.
  void AwaitDeviceStart();
  void CloseAudio();
  static void AudioCallback(void* opaque, std::uint8_t* stream, int length);
  void FillAudio(std::uint8_t* stream, int length);
  int DecodeAudio();
  int SilenceBeforeSound(double callbackTime, int length);
  void FillDecodeBuffer(int size);
  bool ConvertAudio(const AVFrame* frame, int& bytes);

  // Clocks.cpp
  static double Now();
  // The *Locked forms expect m_clockLock to be held.
  double AudioClockLocked() const;
  bool SoundPassedLocked(double pts) const;
  bool SoundBehindLocked(double pts) const;
  double VideoClockLocked() const;
  double AudioClock() const;
  double VideoClock() const;
  // `first`: the first picture after a flush, whose time the frame timer
  // and a waiting sound start from.
  double TargetTime(double pts, bool first);
  // Reader, before the flush markers go into the queues.
  void HoldSoundForFirstPicture();
  // Reader, at a seek, before the flush marker goes into the audio queue.
  void DropSoundBeforeFlush();
  void TogglePauseLocked();  // under m_toggleLock
  double FrameDuration() const;

  // Refresh.cpp
  void RefreshThread();
  void Refresh(bool timer);
  void Display(bool takeOver);
  void ShowLastPicture();
  void OpenSurface(bool force);
  void AllocatePicture();
  TDisplayRect PictureRect(int pictureWidth, int pictureHeight) const;
  void ReportPosition();

  // Waveform.cpp
  void RememberSamples(const std::uint8_t* data, int bytes);
  void DrawWaveform();

  TCustomPlayer& m_player;
  TPlayerDisplay* const m_display;
  const std::string m_fileName;

  // Written by the reader before it reports state 1, read-only afterwards.
  component::InputFormatPtr m_format;
  AVStream* m_videoStream = nullptr;
  AVStream* m_audioStream = nullptr;
  AVStream* m_subtitleStream = nullptr;
  bool m_imageSequence = false;
  bool m_captureDevice = false;
  std::int64_t m_startTime = AV_NOPTS_VALUE;
  std::int64_t m_duration = -1;
  std::int64_t m_audioDuration = -1;  // microseconds
  std::string m_openError;
  bool m_audioSubsystem = false;  // opening thread; SDL's audio subsystem is ours to quit
  std::string m_audioSubsystemError;

  // Each decoder's context belongs to the thread that decodes with it; the
  // reader opens and closes them while that thread does not run.
  component::CodecContextPtr m_videoCodec;
  component::CodecContextPtr m_audioCodec;
  component::CodecContextPtr m_subtitleCodec;

  TPacketQueue m_videoQueue;
  TPacketQueue m_audioQueue;
  TPacketQueue m_subtitleQueue;

  // Picture queue. The entry at the write index belongs to the video thread
  // until it is counted; counted entries belong to the play thread, which
  // also (re)allocates overlays on request. Guarded by m_pictureLock: the
  // indices, the count, allocated/width/height and the targets.
  std::mutex m_pictureLock;
  std::condition_variable m_pictureChanged;
  TPictureEntry m_pictures[kPictureQueueSize];
  int m_pictureRead = 0;
  int m_pictureWrite = 0;
  int m_pictureCount = 0;

  // Subtitle queue, guarded by m_subtitleLock.
  std::mutex m_subtitleLock;
  std::condition_variable m_subtitleChanged;
  TSubtitleEntry m_subtitles[kSubtitleQueueSize];
  int m_subtitleRead = 0;
  int m_subtitleWrite = 0;
  int m_subtitleCount = 0;

  // Clocks, guarded by m_clockLock (seconds).
  mutable std::mutex m_clockLock;
  double m_frameTimer = 0.0;
  double m_lastFramePts = 0.0;
  bool m_lastFramePtsKnown = false;  // false after a flush: the next delay is the previous one
  double m_lastFrameDelay = 0.04;
  double m_videoClock = 0.0;  // time of the next expected picture
  double m_currentPts = 0.0;
  double m_currentPtsDrift = 0.0;
  double m_skipFactor = 1.0;
  double m_skipCounter = 0.0;
  double m_audioClock = 0.0;   // end of the decoded sound
  int m_audioBufferSize = 0;   // bytes decoded into m_audioBuffer
  int m_audioBufferIndex = 0;  // bytes of it already played
  THandedOutSound m_handedOut;  // by the last callback; its latency is the device's
  double m_lastCallbackTime = 0.0;  // wall clock; 0 before the first callback
  bool m_audioBufferSilent = true;  // the decode buffer holds silence
  // After a flush with pictures and sound, the sound waits for the first
  // new picture and starts when that picture's time comes, so that both
  // clocks begin together instead of the sound leading by however long
  // the decoder took over its first picture (a key frame after a seek).
  bool m_soundWaits = false;
  double m_soundWaitSince = 0.0;   // wall clock
  // A seek asked for the sound before it to go: what is left in the decode
  // buffer, and whatever the decoder and the queue give until the flush
  // marker. Otherwise that sound, up to a decoded frame from before the
  // seek, was taken for the first sound after it: the sound waited for a
  // picture of its own time (the distance of the seek) and then jumped.
  // Set by the reader, taken by the next callback or cleared at the marker.
  bool m_dropSoundBeforeFlush = false;
  bool m_firstPictureKnown = false;
  double m_firstPicturePts = 0.0;  // seconds
  double m_firstPictureDue = 0.0;  // wall clock
  double m_largestDifference = 0.0;
  // A device may take the first hand-out and then ask for nothing for a
  // while (a PulseAudio stream on an idle sink: up to 2 s); the sound is
  // not heard then, and pictures timed from the wall clock would run ahead
  // of it and stand still once it comes. The first picture therefore waits
  // until the device consumes: a callback that came at least a quarter of
  // a buffer after the one before (the hand-outs of a prefill come back to
  // back). Set by the callback, never cleared while the device is open.
  TManualEvent m_deviceConsumes;
  int m_readPauseResult = 0;  // the demuxer's answer to the last pause or play
  double m_pauseStart = 0.0;  // wall clock at which playback was paused

  // Video thread only: which timestamps went backwards.
  std::int64_t m_lastPacketDts = AV_NOPTS_VALUE;
  std::int64_t m_lastPicturePts = AV_NOPTS_VALUE;
  int m_backwardDts = 0;
  int m_backwardPts = 0;
  bool m_awaitingFirstPicture = false;  // a flush was handled, no picture queued since
  component::ScalerContextPtr m_toOverlay;
  component::ScalerContextPtr m_toHook;
  component::ScalerContextPtr m_fromHook;
  engine::TBitmap m_hookBitmap;
  std::vector<std::uint8_t> m_hookRows;  // the hook bitmap's rows on a detour, in or (odd-sided) out

  // Audio thread only (the device is opened and closed by the reader while
  // the callback cannot run).
  SDL_AudioDeviceID m_audioDevice = 0;
  int m_audioChannels = 0;
  int m_audioSampleRate = 0;
  component::ResamplerPtr m_audioConverter;
  AVSampleFormat m_converterFormat = AV_SAMPLE_FMT_NONE;
  AVChannelLayout m_converterLayout{};
  int m_converterRate = 0;
  std::vector<std::uint8_t> m_audioBuffer;
  component::FramePtr m_audioFrame;
  bool m_audioDecoderHungry = true;  // the decoder wants another packet
  bool m_droppingUntilFlush = false;  // sound before a seek's flush marker is thrown away

  // The waveform's sample ring, guarded by m_sampleLock.
  std::mutex m_sampleLock;
  std::vector<std::int16_t> m_sampleRing;
  int m_sampleWrite = 0;
  int m_waveformStart = 0;              // play thread
  std::atomic<bool> m_waveform{false};  // set once the file is open

  // Play thread: the surface and the picture shown last.
  int m_surfaceWidth = 0;
  int m_surfaceHeight = 0;
  std::atomic<int> m_screenWidth{0};
  std::atomic<int> m_screenHeight{0};
  TYuvPicture m_waveformPicture;
  std::mutex m_shownLock;  // guards the three below
  TYuvPicture m_shown;
  double m_shownPts = 0.0;
  bool m_hasShown = false;

  // Control.
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_closed{false};
  std::atomic<bool> m_paused{false};
  bool m_lastPaused = false;  // reader only
  std::atomic<bool> m_stepRequest{false};
  std::atomic<bool> m_seekWhilePaused{false};
  std::atomic<bool> m_firstAfterFlush{false};
  std::atomic<bool> m_postSeek{false};
  std::atomic<int> m_startPausedCounter{0};
  std::atomic<bool> m_endOfData{false};
  std::atomic<bool> m_readingInProgress{false};
  std::atomic<int> m_readerState{0};  // 0 starting, 1 running, -1 failed and cleaning up, -2 cleaned up
  std::atomic<bool> m_refreshPending{false};
  std::atomic<std::int64_t> m_picturesShown{0};
  std::atomic<std::int64_t> m_picturesDropped{0};

  std::mutex m_toggleLock;  // one pause toggle at a time (main thread, or the video thread when stepping)

  std::mutex m_seekLock;  // guards the seek request
  bool m_seekRequested = false;
  std::int64_t m_seekTarget = 0;
  std::int64_t m_seekHint = 0;
  int m_seekFlags = 0;

  std::mutex m_positionLock;  // guards the two below
  std::int64_t m_lastReported = AV_NOPTS_VALUE;
  bool m_endReported = false;

  // Set whenever the reader may have something to do: a packet left a
  // queue, a seek was asked for, pausing changed, the file is closing. The
  // reader waits on it (with a time limit) instead of polling.
  TManualEvent m_readerWake;
  TManualEvent m_seekDone{true};
  TManualEvent m_pictureReady;
  TPlayLoopQueue m_loopQueue;

  std::thread m_readerThread;
  std::thread m_videoThread;
  std::thread m_subtitleThread;
  std::thread m_refreshThread;
};

// Waits until `done` holds, checking every few milliseconds and serving
// main-thread deliveries meanwhile when called in the main thread.
void WaitServing(const std::function<bool()>& done);

}  // namespace reelsmith::player
