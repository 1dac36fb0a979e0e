// A main-thread dispatcher for tests: the thread that creates it is the main
// thread; other threads queue calls that it runs in RunPending (or while
// it pumps). Installs itself for its lifetime.
#pragma once

#include <functional>
#include <thread>

#include "platform/CallQueue.h"
#include "platform/MainThreadDispatcher.h"

namespace reelsmith::test {

class TestDispatcher : public platform::TMainThreadDispatcher {
 public:
  TestDispatcher();
  // Removes itself, serving the calls still queued.
  ~TestDispatcher() override;

  bool IsMainThread() const override;
  void RunAndWait(const std::function<void()>& call) override;
  void Post(std::function<void()> call) override;
  void RunPending() override;

  // Runs queued calls until `done` returns true (checked after each round).
  void PumpUntil(const std::function<bool()>& done);
  // Calls queued and not yet run.
  int PendingCount();

 private:
  const std::thread::id m_mainThread;
  platform::TCallQueue m_calls;
};

}  // namespace reelsmith::test
