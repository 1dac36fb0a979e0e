// Ends the test process when a test that could deadlock has not finished in
// time: a hung suite tells nothing, a failure with the name of what hung
// does. Arm one at the start of the code that may hang; it is disarmed
// when it goes out of scope. A deadlocked thread cannot be freed from
// outside, so the whole program ends, with exit status 3.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace reelsmith::test {

class Watchdog {
 public:
  // `what` names what may hang in the message; empty: the running test.
  explicit Watchdog(std::chrono::seconds limit, std::string what = "");
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex m_lock;
  std::condition_variable m_disarmed;
  bool m_done = false;  // guarded by m_lock
  std::thread m_thread;
};

}  // namespace reelsmith::test
