// The player's operations: loading its libraries, opening a file, the
// controls, the snapshot and the property changes that reach a running file.
#include <cmath>
#include <cstdlib>

#include "component/FFmpegLoader.h"
#include "component/FFmpegLogger.h"
#include "player/Playback.h"

namespace reelsmith::player {

using component::FFLogger;

// Gives each of the six play states its enumerator's spelling for log text; any other value yields
// an empty string.
const char* PlayStateName(TPlayState state) {
  switch (state) {
    case psPlay:
      return "psPlay";
    case psPause:
      return "psPause";
    case psResume:
      return "psResume";
    case psStep:
      return "psStep";
    case psStop:
      return "psStop";
    case psEnd:
      return "psEnd";
  }
  return "";
}

TCustomPlayer::TCustomPlayer() : TFFBaseComponent("2.3") {}

TCustomPlayer::~TCustomPlayer() {
  // The handlers are cleared before the stop, so the states and positions the ending file still
  // queues reach no handler while the object is being torn down.
  m_onPosition.Set(nullptr);
  m_onState.Set(nullptr);
  m_onHook.Set(nullptr);
  // Waits for the file's threads to end; a false result (another file opened meanwhile) is ignored
  // here.
  Stop(true);
}

// Points the shared loader at the folder and loads the player's libraries; on failure the loader's
// error text becomes the last error.
bool TCustomPlayer::LoadAVLib(const std::string& folder) {
  component::TFFmpegLoader& loader = component::FFmpegLoader();
  loader.SetLibPath(folder);
  if (loader.LoadLibs(component::kPlayerLibraries)) return true;
  m_lastErrMsg = loader.LastError();
  return false;
}

bool TCustomPlayer::AVLibLoaded() const { return component::FFmpegLoader().LibsLoaded(component::kPlayerLibraries); }

bool TCustomPlayer::FailOpen(const std::string& message) {
  m_lastErrMsg = message;
  FFLogger().Log(this, component::llError, message);
  return false;
}

void TCustomPlayer::SetDriverEnvironment() const {
  switch (m_audioDriver) {
    case adDefault:
      break;
    case adDirectSound:
      setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
      break;
    case adWaveOut:
      setenv("SDL_AUDIODRIVER", "alsa", 1);
      break;
  }
  switch (m_videoDriver) {
    case vdDefault:
      break;
    case vdDirectDraw:
      setenv("SDL_VIDEODRIVER", "wayland", 1);
      break;
    case vdGDI:
      setenv("SDL_VIDEODRIVER", "x11", 1);
      break;
  }
}

bool TCustomPlayer::Open(const std::string& fileName, TPlayerDisplay* display, bool startPaused) {
  if (!AVLibLoaded()) return FailOpen("libav or libsdl not loaded.");
  // A handler served while the stop waits may open a file of its own,
  // which is stopped in turn.
  while (!StopAndWait()) {
  }
  // The SDL driver variables are set before the playback is created, so they are in place by the
  // time it opens.
  SetDriverEnvironment();
  if (m_disableDisplay) m_disableVideo = true;

  auto playback = std::make_shared<TPlayback>(*this, display, fileName, startPaused);
  std::string error;
  if (!playback->Open(error)) {
    m_lastErrMsg = error;
    return false;
  }
  m_fileName = fileName;
  m_display = display;
  // The probe works on this playback's context, and the extra reference keeps the playback alive
  // until StopAndWait closes the probe and drops it.
  m_probe.AttachContext(playback->Context());
  m_probedPlayback = playback;
  {
    std::lock_guard<std::mutex> hold(m_playbackLock);
    m_playback = playback;
    // The previous file's saved statistics are dropped, so Statistics can't report them for this
    // file.
    m_lastStatistics = {};
  }

  const TFileOpenEvent handler = m_onFileOpen.Get();
  int screenWidth = m_screenWidth;
  int screenHeight = m_screenHeight;
  if (handler) {
    // Image sequences report a duration of 0, and a negative duration is clamped to 0; without
    // video the frame size is -1 x -1.
    const std::int64_t duration = playback->ImageSequence() ? 0 : std::max<std::int64_t>(playback->Duration(), 0);
    const int frameWidth = playback->HasVideo() ? playback->VideoWidth() : -1;
    const int frameHeight = playback->HasVideo() ? playback->VideoHeight() : -1;
    Deliver("OnFileOpen", [&] { handler(this, duration, frameWidth, frameHeight, screenWidth, screenHeight); });
  }
  // When either dimension is still 0 after the handler, the panel's client size replaces both; a 0
  // x 0 start with a 640 x 360 panel gives 640 x 360.
  if (display && (screenWidth == 0 || screenHeight == 0)) display->ClientSize(screenWidth, screenHeight);
  m_screenWidth = screenWidth;
  m_screenHeight = screenHeight;
  playback->SetScreenSize(screenWidth, screenHeight);
  // Open returns true only after psPlay has been queued and the threads have started.
  StartThreads(playback);
  return true;
}

std::shared_ptr<TPlayback> TCustomPlayer::CurrentPlayback() const {
  std::lock_guard<std::mutex> hold(m_playbackLock);
  return m_playback;
}

bool TCustomPlayer::IsPaused() const {
  std::shared_ptr<TPlayback> playback = CurrentPlayback();
  // With no file playing the player counts as paused.
  return !playback || playback->Paused();
}

void TCustomPlayer::Pause() {
  std::shared_ptr<TPlayback> playback = CurrentPlayback();
  if (!playback) return;
  // Clearing a pending step keeps a Step issued before the pause from running on.
  playback->ClearStepRequest();
  // psPause is queued only when SetPaused returns true.
  if (playback->SetPaused(true)) QueueState(psPause);
}

void TCustomPlayer::Resume() {
  std::shared_ptr<TPlayback> playback = CurrentPlayback();
  if (!playback) return;
  // Withdrawn first, so that the video thread cannot pause again for it.
  playback->ClearStepRequest();
  if (playback->SetPaused(false)) QueueState(psResume);
}

void TCustomPlayer::Step() {
  std::shared_ptr<TPlayback> playback = CurrentPlayback();
  if (!playback) return;
  // Requested before running, so that the very next picture ends the step.
  const bool alreadyStepping = playback->SetStepRequest();
  playback->SetPaused(false);
  if (!alreadyStepping) QueueState(psStep);
}

void TCustomPlayer::Seek(std::uint8_t flags, bool wait, std::int64_t position) {
  std::shared_ptr<TPlayback> playback = CurrentPlayback();
  if (!playback) return;
  const std::int64_t requested = position;
  // Time positions are clamped to a known duration and shifted by the stream's start time; for
  // example, duration 5000, start 100 and position 7000 give 5100. Byte positions pass through
  // unchanged.
  if (!(flags & kSeekByte)) {
    if (playback->Duration() > 0 && position > playback->Duration()) position = playback->Duration();
    if (playback->StartTime() != AV_NOPTS_VALUE) position += playback->StartTime();
  }
  // The second argument is 1 when the caller asked for a position at or before 0 (before any
  // clamping), else 0.
  playback->RequestSeek(position, requested <= 0 ? 1 : 0, flags);
  if (wait) playback->WaitForSeek();
}

const engine::TBitmap& TCustomPlayer::CurrentFrame() {
  std::int64_t pts;
  return CurrentFrame(pts);
}

const engine::TBitmap& TCustomPlayer::CurrentFrame(std::int64_t& pts) {
  // pts stays -1 unless CopyShownPicture sets it.
  pts = -1;
  std::shared_ptr<TPlayback> playback = CurrentPlayback();
  if (!playback || !playback->HasVideo()) {
    // Without video the snapshot is 0 x 0. The returned reference is the player's own member, so
    // the next call overwrites it.
    m_snapshot.SetSize(0, 0);
    return m_snapshot;
  }
  m_snapshot.SetSize(playback->VideoWidth(), playback->VideoHeight());
  // The bitmap is zeroed first, so any part CopyShownPicture doesn't write stays zero.
  std::fill(m_snapshot.Bits(), m_snapshot.Bits() + static_cast<std::size_t>(m_snapshot.Stride()) * m_snapshot.Height(),
            std::uint8_t{0});
  playback->CopyShownPicture(m_snapshot, pts);
  return m_snapshot;
}

TPlaybackStatistics TCustomPlayer::Statistics() const {
  // While a file plays its live statistics are returned; afterwards, the ones StreamClosed saved
  // when its play thread ended.
  if (std::shared_ptr<TPlayback> playback = CurrentPlayback()) return playback->Statistics();
  std::lock_guard<std::mutex> hold(m_playbackLock);
  return m_lastStatistics;
}

void TCustomPlayer::DisplayResized(int width, int height) {
  // The size is kept even with no file open, and the next Open starts from it.
  m_screenWidth = width;
  m_screenHeight = height;
  if (std::shared_ptr<TPlayback> playback = CurrentPlayback()) {
    playback->SetScreenSize(width, height);
    playback->PostEvent(TPlayLoopEvent::Resize);
  }
}

void TCustomPlayer::DisplayExposed() {
  if (std::shared_ptr<TPlayback> playback = CurrentPlayback()) playback->PostEvent(TPlayLoopEvent::Expose);
}

void TCustomPlayer::SetAspectRatio(float value) {
  m_aspectRatio = value;
  if (std::shared_ptr<TPlayback> playback = CurrentPlayback()) playback->PostEvent(TPlayLoopEvent::AspectChange);
}

void TCustomPlayer::SetOnFileOpen(TFileOpenEvent handler) { m_onFileOpen.Set(std::move(handler)); }

void TCustomPlayer::SetOnPosition(TPositionEvent handler) { m_onPosition.Set(std::move(handler)); }

void TCustomPlayer::SetOnState(TPlayStateEvent handler) { m_onState.Set(std::move(handler)); }

void TCustomPlayer::SetOnHook(THookEvent handler) { m_onHook.Set(std::move(handler)); }

bool TCustomPlayer::HookWanted() const {
  // A hook is wanted only when the m_hook flag is set and a handler is installed.
  if (!m_hook) return false;
  return m_onHook.IsSet();
}

void TCustomPlayer::CallHook(engine::TBitmap& bitmap, std::int64_t pts) {
  // The handler is fetched once, and without one the bitmap is left untouched.
  const THookEvent handler = m_onHook.Get();
  if (handler) handler(this, &bitmap, pts);
}

}  // namespace reelsmith::player
