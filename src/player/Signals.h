// Small thread primitives of the player: a manual-reset event that lets a
// caller wait with a time limit, and the play loop's event queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace reelsmith::player {

class TManualEvent {
 public:
  explicit TManualEvent(bool set = false) : m_set(set) {}
  void Set() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_set = true;
    m_changed.notify_all();
  }
  void Reset() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_set = false;
  }
  bool IsSet() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_set;
  }
  // True when the event is (or becomes) set within the time.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, timeout, [this] { return m_set; });
  }

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_set;  // guarded by m_lock
};

// What the play loop is asked to do.
enum class TPlayLoopEvent { Quit, Refresh, Allocate, Resize, Expose, AspectChange };

class TPlayLoopQueue {
 public:
  void Post(TPlayLoopEvent event) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_events.push_back(event);
    m_changed.notify_one();
  }
  TPlayLoopEvent Wait() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return !m_events.empty(); });
    const TPlayLoopEvent event = m_events.front();
    m_events.pop_front();
    return event;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<TPlayLoopEvent> m_events;  // guarded by m_lock
};

}  // namespace reelsmith::player
