// One event handler of a component: set by the main thread at any time,
// called from any thread. A delivery calls a copy taken under the slot's
// lock, so the lock is never held while a handler runs and a handler may
// replace or clear itself.
#pragma once

#include <mutex>
#include <utility>

namespace reelsmith::component {

template <typename Handler>
class TEventSlot {
 public:
  void Set(Handler handler) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_handler = std::move(handler);
  }
  // The handler as it is now (empty when none is set).
  Handler Get() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_handler;
  }
  bool IsSet() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<bool>(m_handler);
  }

 private:
  mutable std::mutex m_lock;
  Handler m_handler;  // guarded by m_lock
};

}  // namespace reelsmith::component
