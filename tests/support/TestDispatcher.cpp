/*
 * Serves the main-thread dispatcher interface from a call queue. Calls made on the creating thread
 * run inline, while calls from other threads wait in the queue until the main thread serves it.
 */
#include "support/TestDispatcher.h"

#include <chrono>

namespace reelsmith::test {

TestDispatcher::TestDispatcher() : m_mainThread(std::this_thread::get_id()) {
  platform::SetMainThreadDispatcher(this);
}

TestDispatcher::~TestDispatcher() { platform::SetMainThreadDispatcher(nullptr); }

bool TestDispatcher::IsMainThread() const { return std::this_thread::get_id() == m_mainThread; }

void TestDispatcher::RunAndWait(const std::function<void()>& call) {
  // The queue is only served by this thread, so waiting on it from here would never return; the
  // call runs inline instead.
  if (IsMainThread())
    call();
  else
    m_calls.RunAndWait(call);
}

void TestDispatcher::Post(std::function<void()> call) { m_calls.Post(std::move(call)); }

void TestDispatcher::RunPending() { m_calls.RunQueued(); }

int TestDispatcher::PendingCount() { return m_calls.PendingCount(); }

// Each round serves what is queued, then waits at most 5 ms for a new call, so `done` is rechecked
// even when nothing arrives. The last RunPending serves calls queued in the round that made `done`
// true.
void TestDispatcher::PumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    RunPending();
    m_calls.WaitForCall(std::chrono::milliseconds(5));
  }
  RunPending();
}

}  // namespace reelsmith::test
