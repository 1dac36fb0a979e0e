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

}  // namespace

void TCustomPlayer::StartThreads(std::shared_ptr<TPlayback> playback) {
  {
    std::lock_guard<std::mutex> hold(m_playDoneLock);
    m_playDone = false;
  }
  m_eventThreadDone = false;
  // Queued here rather than by the play thread, so that it comes before
  // anything the caller does after Open returns.
  QueueState(psPlay);
  m_eventThread = std::thread(&TCustomPlayer::EventThreadBody, this);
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
  std::lock_guard<std::mutex> hold(m_playDoneLock);
  m_playDone = true;
  m_playDoneChanged.notify_all();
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
    if (state == psStop) break;
  }
  m_eventThreadDone = true;
}

// In the main thread when the property asks for it. The player goes on
// whatever a handler throws.
void TCustomPlayer::Deliver(const char* eventName, const std::function<void()>& call) {
  auto guarded = [&] {
    try {
      call();
    } catch (const std::exception& error) {
      FFLogger().Log(this, component::llError, std::string("Error occurs ") + eventName + ": " + error.what());
    } catch (...) {
      FFLogger().Log(this, component::llError, std::string("Error occurs ") + eventName + ": unknown exception");
    }
  };
  if (m_triggerInMainThread)
    platform::RunInMainThread(guarded);
  else
    guarded();
}

void TCustomPlayer::QueueState(TPlayState state) { m_events.Push(TPlayerEvent{TPlayerEvent::Kind::State, state, 0}); }

void TCustomPlayer::QueuePosition(std::int64_t position) {
  m_events.Push(TPlayerEvent{TPlayerEvent::Kind::Position, 0, position});
}

void TCustomPlayer::Stop(bool wait) {
  std::shared_ptr<TPlayback> playback = CurrentPlayback();
  if (playback) {
    playback->ClearStepRequest();
    playback->SetPaused(false);
    playback->PostEvent(TPlayLoopEvent::Quit);
  }
  if (!wait) return;
  if (playback) WaitForPlayThread(playback);
  JoinThreads();
  m_probe.Close();
  m_probedPlayback.reset();
}

// Waits in 100 ms slices. A play thread that still runs although its lock
// is free is asked again to quit, and at last the stream is closed here.
void TCustomPlayer::WaitForPlayThread(const std::shared_ptr<TPlayback>& playback) {
  int retries = 1;
  for (;;) {
    bool done = false;
    const auto sliceEnd = std::chrono::steady_clock::now() + 100ms;
    platform::WaitServingMainThread([&](std::chrono::milliseconds slice) {
      std::unique_lock<std::mutex> hold(m_playDoneLock);
      done = m_playDoneChanged.wait_for(hold, slice, [this] { return m_playDone; });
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

// The play thread has ended or never started; the event thread ends after
// delivering psStop, which may need the main thread.
void TCustomPlayer::JoinThreads() {
  if (m_playThread.joinable()) m_playThread.join();
  if (m_eventThread.joinable()) {
    WaitServing([this] { return m_eventThreadDone.load(); });
    m_eventThread.join();
  }
}

}  // namespace reelsmith::player
