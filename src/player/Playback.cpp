// Opening and closing one file's machinery, and the seek request.
#include "player/Playback.h"

#include <chrono>
#include <system_error>

#include "component/FFmpegLogger.h"
#include "platform/MainThreadDispatcher.h"

namespace reelsmith::player {
namespace {

using namespace std::chrono_literals;

}  // namespace

// Returns at once if done already holds. Otherwise each slice given by WaitServingMainThread polls
// done every 2 ms until the slice ends and reports whether done held, so main-thread deliveries
// are served between slices.
void WaitServing(const std::function<bool()>& done) {
  if (done()) return;
  platform::WaitServingMainThread([&](std::chrono::milliseconds slice) {
    // Polled in short steps within the slice: what it waits for has no event.
    for (auto end = std::chrono::steady_clock::now() + slice; std::chrono::steady_clock::now() < end;) {
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return done();
  });
}

TPlayback::TPlayback(TCustomPlayer& player, TPlayerDisplay* display, std::string fileName, bool startPaused)
    : m_player(player), m_display(display), m_fileName(std::move(fileName)) {
  // Every queue's Take sets m_readerWake, so a reader waiting for room wakes as soon as any
  // decoder consumes.
  for (TPacketQueue* queue : {&m_audioQueue, &m_videoQueue, &m_subtitleQueue}) queue->SetTakenEvent(&m_readerWake);
  // The playback is paused before any of its threads starts, with its pause start stamped now.
  if (startPaused) {
    m_pauseStart = Now();
    m_paused = true;
    m_startPausedCounter = 1;
  }
}

TPlayback::~TPlayback() { Close(); }

bool TPlayback::Open(std::string& error) {
  if (!m_player.DisableAudio()) {
    // SDL_InitSubSystem returns 0 on success, and only then does Close quit the subsystem. A
    // failure keeps SDL's error text but does not fail the open.
    m_audioSubsystem = ff::sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!m_audioSubsystem)
      m_audioSubsystemError = ff::sdl.SDL_GetError();
    else if (m_display)
      component::FFLogger().LogFmt(&m_player, component::llDebug, "using audio driver: %s",
                                   ff::sdl.SDL_GetCurrentAudioDriver());
  }
  // std::thread reports a thread that cannot start as std::system_error. The playback is then
  // closed and Open fails.
  try {
    m_readerThread = std::thread(&TPlayback::ReaderThread, this);
  } catch (const std::system_error&) {
    error = "SDL_CreateThread() failed.";
    component::FFLogger().Log(&m_player, component::llError, error);
    Close();
    return false;
  }
  // The reader moves m_readerState away from 0 when the file is open (1) or has failed (negative).
  WaitServing([this] { return m_readerState != 0; });
  // Any state other than 1 means failure. The reader is joined before m_openError is copied.
  if (m_readerState != 1) {
    m_readerThread.join();
    error = m_openError;
    Close();
    return false;
  }
  // A waveform is drawn instead of pictures when there is no video stream and the display is
  // enabled.
  m_waveform = !m_videoStream && !m_player.DisableDisplay();
  m_refreshThread = std::thread(&TPlayback::RefreshThread, this);
  return true;
}

void TPlayback::Close() {
  // The exchange ensures the body runs once, whether it is reached from the destructor, a failed
  // Open or another caller.
  if (m_closed.exchange(true)) return;
  m_abort = true;
  // Every blocking point is released before the joins. Queues are aborted, condition variables are
  // notified under their own locks so a waiter cannot miss the wake, and the events are set.
  for (TPacketQueue* queue : {&m_audioQueue, &m_videoQueue, &m_subtitleQueue}) queue->Abort();
  {
    std::lock_guard<std::mutex> hold(m_pictureLock);
    m_pictureChanged.notify_all();
  }
  {
    std::lock_guard<std::mutex> hold(m_subtitleLock);
    m_subtitleChanged.notify_all();
  }
  m_pictureReady.Set();
  m_seekDone.Set();
  m_readerWake.Set();
  if (m_refreshThread.joinable()) m_refreshThread.join();
  if (m_readerThread.joinable()) m_readerThread.join();
  ClearSubtitles();
  if (m_audioSubsystem) ff::sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m_audioSubsystem = false;
}

void TPlayback::RequestSeek(std::int64_t target, std::int64_t hint, int flags) {
  std::lock_guard<std::mutex> hold(m_seekLock);
  // A pending seek wins, and a second request made before the reader takes the first is dropped.
  if (m_seekRequested) return;
  m_seekWhilePaused = m_paused.load();
  m_seekTarget = target;
  m_seekHint = hint;
  m_seekFlags = flags & 0x0f;
  // m_seekDone is reset before the request becomes visible, so WaitForSeek cannot mistake the
  // previous seek's completion for this one.
  m_seekDone.Reset();
  m_seekRequested = true;
  m_readerWake.Set();
  // The picture lock is taken after the seek lock, as the lock order requires.
  std::lock_guard<std::mutex> pictures(m_pictureLock);  // wakes a paused video thread
  m_pictureChanged.notify_all();
}

void TPlayback::WaitForSeek() {
  WaitServing([this] { return m_abort || (m_seekDone.IsSet() && (!m_videoStream || m_pictureReady.IsSet())); });
}

}  // namespace reelsmith::player
