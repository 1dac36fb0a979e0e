// The preview player: plays one media file at a time with sound into a
// panel supplied by the application (or with no panel at all), reports the
// playing position and its state changes, and offers pause, resume,
// single-picture step, seeking, a snapshot of the current picture, volume,
// mute and a per-picture hook on which the application may draw.
//
// Calling order: LoadAVLib once; Open(file, panel, false); Pause, Resume,
// Step, Seek while open; Stop(true) before opening another file or before
// the panel goes away. On psEnd the application typically seeks to 0 with
// flag 4 and pauses.
//
// Threads: the operations and the property setters belong to the main
// thread, or to a handler of OnFileOpen, OnPosition or OnState while it
// runs (in whichever thread runs it); never call them from two threads at
// once. Per open file the player runs a play thread (its event loop, the
// only thread that talks to the panel), a reader, a video decoder, a
// subtitle decoder when there are subtitles, a refresh timer and SDL's
// audio thread; one event thread delivers OnPosition and OnState, in the
// main thread when TriggerEventInMainThread (it then waits until the
// handler has run there), else itself. No player thread waits for the
// main thread while it holds a lock that an operation waits for (log lines
// are posted to the main thread, never waited for); the play loop's lock,
// held while it draws into the panel and while it closes a file, is taken
// by Stop only 100 ms at a time, between servings of the main thread.
//
// Handlers may call every operation, Open and Stop(true) included (a
// playlist opens the next file from its psEnd handler). Inside a handler
// Stop(true) waits for the play thread, so the file is closed when it
// returns, but not for the event thread, which is busy with that very
// handler: the events still queued, the closed file's psStop last, are
// delivered once the handler has returned, and after them those of a file
// the handler opened, from its psPlay on. A handler must not destroy the
// player.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "component/EventSlot.h"
#include "component/FFBaseComponent.h"
#include "engine/Bitmap.h"
#include "player/EventRing.h"
#include "player/PlayerDisplay.h"
#include "probe/AVProbe.h"

namespace reelsmith::player {

class TPlayback;

enum TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };

// The state's name as written in code, "psPlay" ... "psEnd".
const char* PlayStateName(TPlayState state);

// Sound output driver. On Linux adDefault leaves the choice to SDL (and to
// an SDL_AUDIODRIVER already set in the environment); adDirectSound asks
// for the sound server ("pulseaudio"), adWaveOut for the kernel's device
// interface ("alsa").
enum TAudioDriver { adDefault, adDirectSound, adWaveOut };
// Kept for the settings that store it. The picture goes to the panel, not
// through SDL; the name is still put into SDL_VIDEODRIVER: vdDefault leaves
// it alone, vdDirectDraw names "wayland", vdGDI "x11".
enum TVideoDriver { vdDefault, vdDirectDraw, vdGDI };

// Seek flags (bits of Seek's first argument).
inline constexpr std::uint8_t kSeekBackward = 1;
inline constexpr std::uint8_t kSeekByte = 2;
inline constexpr std::uint8_t kSeekAny = 4;

// Sender is always the player.
using TFileOpenEvent = std::function<void(component::TFFBaseComponent* Sender, std::int64_t ADuration, int AFrameWidth,
                                          int AFrameHeight, int& AScreenWidth, int& AScreenHeight)>;
using TPositionEvent = std::function<void(component::TFFBaseComponent* Sender, std::int64_t APTS)>;
using TPlayStateEvent = std::function<void(component::TFFBaseComponent* Sender, TPlayState AState)>;
using THookEvent =
    std::function<void(component::TFFBaseComponent* Sender, engine::TBitmap* ABitmap, std::int64_t APTS)>;

// What the player saw of the last file it played (or plays): pictures
// handed to the display, decoded pictures never shown, and the largest
// difference between a shown picture's time and the audio clock at that
// moment (0 without sound).
struct TPlaybackStatistics {
  std::int64_t PicturesShown = 0;
  std::int64_t PicturesDropped = 0;
  double LargestAudioVideoDifference = 0.0;  // seconds
};

class TCustomPlayer : public component::TFFBaseComponent {
 public:
  TCustomPlayer();
  // Clears OnPosition, OnState and OnHook, then stops with waiting.
  ~TCustomPlayer() override;
  TCustomPlayer(const TCustomPlayer&) = delete;
  TCustomPlayer& operator=(const TCustomPlayer&) = delete;

  // Loads the player's library set (the converter's plus SDL), first from
  // `folder`. False with LastErrMsg set to the loader's text.
  bool LoadAVLib(const std::string& folder);
  bool AVLibLoaded() const;

  // Stops what plays (also a file that a handler served meanwhile opens),
  // then opens the file and starts playing it (paused when startPaused:
  // psPause is then reported once the second picture is ready). `display`
  // may be nullptr: the file plays without being shown. False with
  // LastErrMsg.
  bool Open(const std::string& fileName, TPlayerDisplay* display, bool startPaused);
  // Ends playback and closes the file; psStop is the last state reported.
  // With wait it returns when the player's threads have ended, serving
  // main-thread deliveries meanwhile; inside a handler, when the file's
  // threads have ended (the event thread ends after the handler). When a
  // handler served during the wait opens another file, it returns at once
  // and leaves that file playing.
  void Stop(bool wait);
  void Pause();
  void Resume();
  // Shows one more picture, then pauses again.
  void Step();
  // Flags: kSeekBackward, kSeekByte (position is a byte offset), kSeekAny
  // (any picture, not only key pictures). Position in microseconds from the
  // start. With wait it returns once the seek is done and, with video, the
  // first picture after it is ready.
  void Seek(std::uint8_t flags, bool wait, std::int64_t position);
  // True when no file is open or playback is paused.
  bool IsPaused() const;

  // The picture last shown, as a 24-bit picture of the video's size owned
  // by the player (0 x 0 without video); its time in microseconds from the
  // start, -1 without a picture.
  const engine::TBitmap& CurrentFrame();
  const engine::TBitmap& CurrentFrame(std::int64_t& pts);

  probe::TAVProbe& AVProbe() { return m_probe; }
  const std::string& LastErrMsg() const { return m_lastErrMsg; }
  const std::string& FileName() const { return m_fileName; }
  TPlaybackStatistics Statistics() const;

  // The panel's size changed / it needs painting: the play thread redraws.
  void DisplayResized(int width, int height);
  void DisplayExposed();

  // --- Properties ---------------------------------------------------------
  float AspectRatio() const { return m_aspectRatio; }
  // Re-lays the picture out at once when a file is open.
  void SetAspectRatio(float value);
  TAudioDriver AudioDriver() const { return m_audioDriver; }
  void SetAudioDriver(TAudioDriver value) { m_audioDriver = value; }
  int AudioVolume() const { return m_audioVolume; }
  void SetAudioVolume(int value) { m_audioVolume = value < 0 ? 0 : value > 128 ? 128 : value; }
  bool DisableAudio() const { return m_disableAudio; }
  void SetDisableAudio(bool value) { m_disableAudio = value; }
  bool DisableVideo() const { return m_disableVideo; }
  void SetDisableVideo(bool value) { m_disableVideo = value; }
  bool DisableDisplay() const { return m_disableDisplay; }
  void SetDisableDisplay(bool value) { m_disableDisplay = value; }
  bool Mute() const { return m_mute; }
  void SetMute(bool value) { m_mute = value; }
  int FrameWidth() const { return m_frameWidth; }
  void SetFrameWidth(int value) { m_frameWidth = value; }
  int FrameHeight() const { return m_frameHeight; }
  void SetFrameHeight(int value) { m_frameHeight = value; }
  bool Hook() const { return m_hook; }
  void SetHook(bool value) { m_hook = value; }
  int ScreenWidth() const { return m_screenWidth; }
  void SetScreenWidth(int value) { m_screenWidth = value; }
  int ScreenHeight() const { return m_screenHeight; }
  void SetScreenHeight(int value) { m_screenHeight = value; }
  bool TriggerEventInMainThread() const { return m_triggerInMainThread; }
  void SetTriggerEventInMainThread(bool value) { m_triggerInMainThread = value; }
  TVideoDriver VideoDriver() const { return m_videoDriver; }
  void SetVideoDriver(TVideoDriver value) { m_videoDriver = value; }

  // --- Events ---------------------------------------------------------------
  // OnFileOpen: in Open, before playback starts. OnPosition, OnState: from
  // the event thread, in the main thread when TriggerEventInMainThread.
  // OnHook: in the video thread for every picture while Hook is set; the
  // handler must not touch windows. An exception from OnHook is logged and
  // the picture shown unchanged.
  void SetOnFileOpen(TFileOpenEvent handler);
  void SetOnPosition(TPositionEvent handler);
  void SetOnState(TPlayStateEvent handler);
  void SetOnHook(THookEvent handler);

 private:
  friend class TPlayback;

  std::shared_ptr<TPlayback> CurrentPlayback() const;
  bool FailOpen(const std::string& message);
  void SetDriverEnvironment() const;
  void StartThreads(std::shared_ptr<TPlayback> playback);
  void PlayThreadBody(std::shared_ptr<TPlayback> playback);
  void EventThreadBody();
  std::uint64_t FilesStarted();
  // Asks the play loop to quit; the playback asked, if any.
  std::shared_ptr<TPlayback> RequestStop();
  // Stop(true). False when a handler run meanwhile opened another file,
  // which then plays on.
  bool StopAndWait();
  void WaitForPlayThread(const std::shared_ptr<TPlayback>& playback, std::uint64_t file);
  bool JoinEventThread(std::uint64_t file);
  void Deliver(const char* eventName, const std::function<void()>& call);
  // True while this thread runs (or is nested in) a handler of this player.
  bool InOwnHandler() const;

  // Called by the playback's threads.
  void QueueState(TPlayState state);
  void QueuePosition(std::int64_t position);
  void CallHook(engine::TBitmap& bitmap, std::int64_t pts);
  bool HookWanted() const;
  void StreamClosed(const TPlaybackStatistics& statistics);

  // Main thread, or a handler standing in for it.
  std::string m_lastErrMsg;
  std::string m_fileName;
  TPlayerDisplay* m_display = nullptr;
  probe::TAVProbe m_probe;
  engine::TBitmap m_snapshot;
  std::thread m_playThread;
  std::thread m_eventThread;
  // Keeps the closed file's demuxer context alive while m_probe describes it.
  std::shared_ptr<TPlayback> m_probedPlayback;

  // The open file's machinery; replaced by Open, dropped by the play thread
  // when the stream closes. Readers take a reference under the lock.
  mutable std::mutex m_playbackLock;
  std::shared_ptr<TPlayback> m_playback;
  TPlaybackStatistics m_lastStatistics;  // guarded by m_playbackLock

  // Held by the play loop while it handles one event; Stop uses it to tell
  // a play thread that no longer reacts.
  std::timed_mutex m_playerLock;

  // Files are counted as they start; their play threads end, and their
  // psStops are delivered, in that order. The event thread delivers the
  // events of every file started while it runs and ends once the psStop
  // of the last one started is delivered.
  TEventRing m_events;
  std::mutex m_progressLock;
  std::condition_variable m_progressChanged;
  std::uint64_t m_filesStarted = 0;    // guarded by m_progressLock, like the two below
  std::uint64_t m_filesClosed = 0;     // their play thread has ended
  std::uint64_t m_filesDelivered = 0;  // their psStop has been delivered

  // Properties: set by the main thread, read by the player's threads.
  std::atomic<float> m_aspectRatio{0.0f};
  std::atomic<TAudioDriver> m_audioDriver{adDefault};
  std::atomic<int> m_audioVolume{128};
  std::atomic<bool> m_disableAudio{false};
  std::atomic<bool> m_disableVideo{false};
  std::atomic<bool> m_disableDisplay{false};
  std::atomic<bool> m_mute{false};
  std::atomic<int> m_frameWidth{0};
  std::atomic<int> m_frameHeight{0};
  std::atomic<bool> m_hook{false};
  std::atomic<int> m_screenWidth{0};
  std::atomic<int> m_screenHeight{0};
  std::atomic<bool> m_triggerInMainThread{true};
  std::atomic<TVideoDriver> m_videoDriver{vdDefault};

  // Handlers: set by the main thread.
  component::TEventSlot<TFileOpenEvent> m_onFileOpen;
  component::TEventSlot<TPositionEvent> m_onPosition;
  component::TEventSlot<TPlayStateEvent> m_onState;
  component::TEventSlot<THookEvent> m_onHook;
};

// The player as the application uses it.
class TDORirude : public TCustomPlayer {};

}  // namespace reelsmith::player
