/*
 * A guard thread sleeps on a condition variable until the destructor sets m_done or the limit
 * passes. On timeout it prints what hung and ends the process.
 */
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace reelsmith::test {
namespace {

std::string RunningTestName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test ? std::string(test->test_suite_name()) + "." + test->name() : "the test";
}

}  // namespace

// The name is resolved here, on the test's thread. m_thread is declared last, so the lock,
// condition and flag exist before it starts.
Watchdog::Watchdog(std::chrono::seconds limit, std::string what)
    : m_thread([this, limit, what = what.empty() ? RunningTestName() : std::move(what)] {
        std::unique_lock<std::mutex> hold(m_lock);
        // The predicate covers spurious wakeups and a disarm that came before the wait began.
        if (m_disarmed.wait_for(hold, limit, [this] { return m_done; })) return;
        std::fprintf(stderr, "Watchdog: %s did not finish within %lld s (deadlock?)\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers, so a hung thread cannot stall the exit.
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
