/*
 * Each packet-queue operation runs under m_lock. Put and PutFlush append and wake one taker. Take
 * removes from the front and then sets the reader's taken event. Abort wakes every taker and
 * refuses them until Start clears the flag.
 */
#include "player/PacketQueue.h"

namespace reelsmith::player {

void TPacketQueue::Start() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_aborted = false;
  m_entries.push_back(TEntry{});
  m_changed.notify_one();
}

void TPacketQueue::Put(component::PacketPtr packet) {
  std::lock_guard<std::mutex> hold(m_lock);
  // For example, a 1000-byte packet adds 1072 to m_bytes, and Take subtracts the same amount.
  // Flush markers add nothing.
  m_bytes += packet->size + kPacketOverhead;
  m_entries.push_back(TEntry{std::move(packet)});
  m_changed.notify_one();
}

void TPacketQueue::PutFlush() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_entries.push_back(TEntry{});
  m_changed.notify_one();
}

TPacketQueue::TakeResult TPacketQueue::Take(TEntry& entry, bool wait) {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    // Abort takes precedence over waiting entries, so once aborted, Take returns Aborted even if
    // entries remain.
    if (m_aborted) return TakeResult::Aborted;
    if (!m_entries.empty()) break;
    if (!wait) return TakeResult::Empty;
    m_changed.wait(hold);
  }
  entry = std::move(m_entries.front());
  m_entries.pop_front();
  if (entry.packet) m_bytes -= entry.packet->size + kPacketOverhead;
  // The taken event is set after the lock is released, so the reader it wakes can Put at once.
  hold.unlock();
  if (m_taken) m_taken->Set();
  return TakeResult::Taken;
}

void TPacketQueue::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  // Clear neither notifies takers nor touches the abort flag. m_bytes returns to 0 because every
  // counted packet is gone.
  m_entries.clear();
  m_bytes = 0;
}

void TPacketQueue::Abort() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_aborted = true;
  m_changed.notify_all();
}

int TPacketQueue::Count() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return static_cast<int>(m_entries.size());
}

std::int64_t TPacketQueue::Bytes() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_bytes;
}

}  // namespace reelsmith::player
