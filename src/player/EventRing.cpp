/*
 * Hands player events to one consumer through a bounded deque under m_lock. Push merges or evicts
 * entries, then wakes one waiter. Pop blocks until an entry exists and takes the oldest.
 */
#include "player/EventRing.h"

#include <algorithm>

namespace reelsmith::player {

void TEventRing::Push(const TPlayerEvent& event) {
  std::lock_guard<std::mutex> hold(m_lock);
  using Kind = TPlayerEvent::Kind;
  // Only the newest entry is compared. A position queued behind a state change stays separate,
  // which keeps the order of states and positions.
  if (event.kind == Kind::Position && !m_entries.empty() && m_entries.back().kind == Kind::Position) {
    m_entries.back() = event;
    return;
  }
  if (m_entries.size() >= kCapacity) {
    // When full, the oldest position goes first. Failing that, the oldest entry that is not a
    // file's last event goes. If neither exists, nothing is erased and the push takes the deque
    // past kCapacity.
    auto victim = std::find_if(m_entries.begin(), m_entries.end(),
                               [](const TPlayerEvent& entry) { return entry.kind == Kind::Position; });
    if (victim == m_entries.end())
      victim = std::find_if(m_entries.begin(), m_entries.end(), [](const TPlayerEvent& entry) { return !entry.last; });
    if (victim != m_entries.end()) m_entries.erase(victim);
  }
  m_entries.push_back(event);
  m_changed.notify_one();
}

TPlayerEvent TEventRing::Pop() {
  std::unique_lock<std::mutex> hold(m_lock);
  m_changed.wait(hold, [this] { return !m_entries.empty(); });
  TPlayerEvent event = m_entries.front();
  m_entries.pop_front();
  return event;
}

}  // namespace reelsmith::player
