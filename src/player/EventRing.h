// The ring through which the player's threads hand position and state
// reports to the event thread. It holds at most 10 entries. A position
// replaces a position that is still waiting at the newest end, so a slow
// handler sees fewer, fresher positions; state changes are never merged
// with one another, and when the ring is full the oldest position gives way
// first (the oldest state only when no position waits), so no state change
// is lost while positions are plentiful. A file's last event is never given
// up: the event thread counts on it to know that the file is done (it may
// take the ring past 10 entries when nothing else can give way).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace reelsmith::player {

struct TPlayerEvent {
  enum class Kind { Position, State };
  Kind kind = Kind::Position;
  int state = 0;              // a TPlayState, for Kind::State
  std::int64_t position = 0;  // microseconds, for Kind::Position
  bool last = false;          // the file's last event (its psStop)
};

class TEventRing {
 public:
  static constexpr std::size_t kCapacity = 10;

  void Push(const TPlayerEvent& event);
  // Waits for the oldest entry and removes it.
  TPlayerEvent Pop();

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<TPlayerEvent> m_entries;  // guarded by m_lock; oldest first
};

}  // namespace reelsmith::player
