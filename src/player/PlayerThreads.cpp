// The player's two threads per open file, the play loop and the event
// thread, and the stop that ends them.
#include <chrono>
#include <exception>

#include "component/FFmpegLogger.h"
#include "platform/MainThreadDispatcher.h"
#include "player/Playback.h"

namespace reelsmith::player {
namespace {

using component::FFLogger;
using namespace std::chrono_literals;

// Stop asks the play loop to quit this many times before it closes the
// stream itself; twice as often while the reader is not inside a read.
constexpr int kQuitRetries = 10;
constexpr int kQuitRetriesWhileNotReading = 20;

// The players whose handler (OnFileOpen, OnPosition, OnState) runs in this
// thread now, innermost first. Frames live on the stack of Deliver.
struct THandlerFrame {
  const TCustomPlayer* player;
  const THandlerFrame* outer;
};
thread_local const THandlerFrame* t_handlers = nullptr;

}  // namespace

void TCustomPlayer::StartThreads(std::shared_ptr<TPlayback> playback) {
  // An event thread with a file still to finish (Open called from a
  // handler) goes on with this file's events after that file's; with none
  // left it has ended and was joined by the Stop in Open.
  bool eventThreadRuns;
  {
    std::lock_guard<std::mutex> hold(m_progressLock);
    eventThreadRuns = m_filesDelivered < m_filesStarted;
    ++m_filesStarted;
  }
  // Queued here rather than by the play thread, so that it comes before
  // anything the caller does after Open returns.
  QueueState(psPlay);
  if (!eventThreadRuns) m_eventThread = std::thread(&TCustomPlayer::EventThreadBody, this);
  m_playThread = std::thread(&TCustomPlayer::PlayThreadBody, this, std::move(playback));
}

// The play loop: handles the events of the file's threads and of the
// panel, each while holding the player lock, until quit or a failure.
void TCustomPlayer::PlayThreadBody(std::shared_ptr<TPlayback> playback) {
  try {
    for (;;) {
      const TPlayLoopEvent event = playback->WaitEvent();
      std::lock_guard<std::timed_mutex> hold(m_playerLock);
      if (playback->Closed() || !playback->HandleEvent(event)) break;
    }
  } catch (const std::exception& error) {
    FFLogger().Log(this, component::llFatal, std::string("PlayThread Exception: ") + error.what());
  } catch (...) {
    FFLogger().Log(this, component::llFatal, "PlayThread Exception: unknown exception");
  }
  {
    std::lock_guard<std::timed_mutex> hold(m_playerLock);
    playback->Close();
  }
  StreamClosed(playback->Statistics());
  QueueState(psStop);
  std::lock_guard<std::mutex> hold(m_progressLock);
  ++m_filesClosed;
  m_progressChanged.notify_all();
}

void TCustomPlayer::StreamClosed(const TPlaybackStatistics& statistics) {
  std::lock_guard<std::mutex> hold(m_playbackLock);
  m_playback.reset();
  m_lastStatistics = statistics;
}

void TCustomPlayer::EventThreadBody() {
  for (;;) {
    const TPlayerEvent event = m_events.Pop();
    if (event.kind == TPlayerEvent::Kind::Position) {
      const TPositionEvent handler = m_onPosition.Get();
      if (handler) Deliver("OnPosition", [&] { handler(this, event.position); });
      continue;
    }
    const auto state = static_cast<TPlayState>(event.state);
    const TPlayStateEvent handler = m_onState.Get();
    if (handler) Deliver("OnState", [&] { handler(this, state); });
    if (state != psStop) continue;
    std::lock_guard<std::mutex> hold(m_progressLock);
    ++m_filesDelivered;
    m_progressChanged.notify_all();
    if (m_filesDelivered == m_filesStarted) return;
  }
}

bool TCustomPlayer::InOwnHandler() const {
  for (const THandlerFrame* frame = t_handlers; frame; frame = frame->outer)
    if (frame->player == this) return true;
  return false;
}

// In the main thread when the property asks for it. The player goes on
// whatever a handler throws.
void TCustomPlayer::Deliver(const char* eventName, const std::function<void()>& call) {
  auto guarded = [&] {
    const THandlerFrame frame{this, t_handlers};
    t_handlers = &frame;
    try {
      call();
    } catch (const std::exception& error) {
      FFLogger().Log(this, component::llError, std::string("Error occurs ") + eventName + ": " + error.what());
    } catch (...) {
      FFLogger().Log(this, component::llError, std::string("Error occurs ") + eventName + ": unknown exception");
    }
    t_handlers = frame.outer;
  };
  if (m_triggerInMainThread)
    platform::RunInMainThread(guarded);
  else
    guarded();
}

// psStop is queued once per file, by its play thread, as the file's last event.
void TCustomPlayer::QueueState(TPlayState state) {
  m_events.Push(TPlayerEvent{TPlayerEvent::Kind::State, state, 0, state == psStop});
}

void TCustomPlayer::QueuePosition(std::int64_t position) {
  m_events.Push(TPlayerEvent{TPlayerEvent::Kind::Position, 0, position});
}

std::uint64_t TCustomPlayer::FilesStarted() {
  std::lock_guard<std::mutex> hold(m_progressLock);
  return m_filesStarted;
}

std::shared_ptr<TPlayback> TCustomPlayer::RequestStop() {
  std::shared_ptr<TPlayback> playback = CurrentPlayback();
  if (playback) {
    playback->ClearStepRequest();
    playback->SetPaused(false);
    playback->PostEvent(TPlayLoopEvent::Quit);
  }
  return playback;
}

void TCustomPlayer::Stop(bool wait) {
  if (wait)
    StopAndWait();
  else
    RequestStop();
}

// The waits serve the main thread, where a delivery may run a handler that
// opens another file (never inside a handler of this player: its event
// thread is busy with that one). That file is left playing and the wait
// ends, since its Open has already done what remained: joined this file's
// play thread and closed the probe.
bool TCustomPlayer::StopAndWait() {
  const std::shared_ptr<TPlayback> playback = RequestStop();
  const std::uint64_t file = FilesStarted();
  if (playback) WaitForPlayThread(playback, file);
  if (FilesStarted() != file) return false;
  if (m_playThread.joinable()) m_playThread.join();
  m_probe.Close();
  m_probedPlayback.reset();
  return JoinEventThread(file);
}

// Waits in 100 ms slices until the play thread of file number `file` has
// ended. A play thread that still runs although its lock is free is asked
// again to quit, and at last the stream is closed here.
void TCustomPlayer::WaitForPlayThread(const std::shared_ptr<TPlayback>& playback, std::uint64_t file) {
  int retries = 1;
  for (;;) {
    bool done = false;
    const auto sliceEnd = std::chrono::steady_clock::now() + 100ms;
    platform::WaitServingMainThread([&](std::chrono::milliseconds slice) {
      std::unique_lock<std::mutex> hold(m_progressLock);
      done = m_progressChanged.wait_for(hold, slice, [&] { return m_filesClosed >= file; });
      return done || std::chrono::steady_clock::now() >= sliceEnd;
    });
    if (done) return;
    if (!m_playerLock.try_lock_for(100ms)) continue;
    ++retries;
    if (retries <= kQuitRetries || (retries <= kQuitRetriesWhileNotReading && !playback->ReadingInProgress()))
      playback->PostEvent(TPlayLoopEvent::Quit);
    else
      playback->Close();
    m_playerLock.unlock();
  }
}

// The event thread ends after delivering the psStop of the last file
// started, which may need the main thread. Inside a handler of this player
// it is busy with that very handler (running it, or waiting for the main
// thread to run it), so it is left to end once the handler has returned;
// the next Stop with waiting outside a handler, or the destructor, joins
// it. False when a handler run meanwhile opened another file.
bool TCustomPlayer::JoinEventThread(std::uint64_t file) {
  if (!m_eventThread.joinable() || InOwnHandler()) return true;
  bool superseded = false;
  platform::WaitServingMainThread([&](std::chrono::milliseconds slice) {
    std::unique_lock<std::mutex> hold(m_progressLock);
    m_progressChanged.wait_for(hold, slice, [&] { return m_filesDelivered >= file || m_filesStarted != file; });
    superseded = m_filesStarted != file;
    return superseded || m_filesDelivered >= file;
  });
  if (superseded) return false;
  m_eventThread.join();
  return true;
}

}  // namespace reelsmith::player
