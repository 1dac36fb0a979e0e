// A bounded hand-over of demuxed packets from the reader to one decoder.
// Besides packets it carries the flush marker: the reader puts it in after
// a seek (and at the start), and the decoder that takes it flushes its
// buffers, so no picture or sound from before the seek comes out after it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "component/FFmpegPtr.h"
#include "player/Signals.h"

namespace reelsmith::player {

class TPacketQueue {
 public:
  // Each packet counts its data size plus this much towards Bytes().
  static constexpr std::int64_t kPacketOverhead = 72;

  struct TEntry {
    component::PacketPtr packet;  // nullptr for the flush marker
    bool IsFlush() const { return !packet; }
  };

  enum class TakeResult { Taken, Empty, Aborted };

  // `taken` is set whenever an entry leaves the queue (the reader waits on
  // it for room). Before the queue is used.
  void SetTakenEvent(TManualEvent* taken) { m_taken = taken; }
  // Clears the abort flag and puts the flush marker in.
  void Start();
  void Put(component::PacketPtr packet);
  void PutFlush();
  // Waits for an entry when `wait`; Aborted once Abort was called.
  TakeResult Take(TEntry& entry, bool wait);
  // Drops every entry.
  void Clear();
  // Wakes and refuses every taker until the next Start.
  void Abort();

  int Count() const;
  std::int64_t Bytes() const;

 private:
  TManualEvent* m_taken = nullptr;
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  // Guarded by m_lock:
  std::deque<TEntry> m_entries;
  std::int64_t m_bytes = 0;
  bool m_aborted = false;
};

}  // namespace reelsmith::player
