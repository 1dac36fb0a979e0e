#include "support/Watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace reelsmith::test {

Watchdog::Watchdog(std::chrono::seconds limit, std::string what)
    : m_thread([this, limit, what = std::move(what)] {
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_disarmed.wait_for(hold, limit, [this] { return m_done; })) return;
        std::fprintf(stderr, "Watchdog: %s did not finish within %lld s (deadlock?)\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(3);
      }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_done = true;
    m_disarmed.notify_all();
  }
  m_thread.join();
}

}  // namespace reelsmith::test
