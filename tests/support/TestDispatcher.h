// A main-thread dispatcher for tests: the thread that creates it is the main
// thread; other threads queue calls that it runs in RunPending (or while
// it pumps). Installs itself for its lifetime.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
  // A queued call; `finished` is set once it has run, for the caller that waits.
  struct Pending {
    std::function<void()> call;
    bool finished = false;
  };

  const std::thread::id m_mainThread;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::shared_ptr<Pending>> m_queue;  // guarded by m_lock
};

}  // namespace reelsmith::test
