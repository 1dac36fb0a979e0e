#include "MainThreadDispatcher.h"

#include <condition_variable>
#include <mutex>

namespace reelsmith::platform {
namespace {

using namespace std::chrono_literals;

// The slice between two services of the main thread while it waits.
constexpr std::chrono::milliseconds kServeSlice = 10ms;

std::mutex g_lock;
std::condition_variable g_left;
TMainThreadDispatcher* g_dispatcher = nullptr;  // guarded by g_lock
int g_users = 0;                                // threads inside a call of g_dispatcher; guarded by g_lock

// The installed dispatcher, kept installed for the holder's lifetime
// (null when there is none).
class TDispatcherUse {
 public:
  TDispatcherUse() {
    std::lock_guard<std::mutex> hold(g_lock);
    m_dispatcher = g_dispatcher;
    if (m_dispatcher) ++g_users;
  }
  ~TDispatcherUse() {
    if (!m_dispatcher) return;
    std::lock_guard<std::mutex> hold(g_lock);
    --g_users;
    g_left.notify_all();
  }
  TDispatcherUse(const TDispatcherUse&) = delete;
  TDispatcherUse& operator=(const TDispatcherUse&) = delete;

  TMainThreadDispatcher* get() const { return m_dispatcher; }

 private:
  TMainThreadDispatcher* m_dispatcher;
};

}  // namespace

void SetMainThreadDispatcher(TMainThreadDispatcher* dispatcher) {
  std::unique_lock<std::mutex> hold(g_lock);
  TMainThreadDispatcher* old = g_dispatcher;
  g_dispatcher = dispatcher;
  if (!old || old == dispatcher) return;
  // Callers still inside the old one may wait for this thread to run their
  // call; serve them until all have left, then run what they posted.
  while (g_users > 0) {
    hold.unlock();
    old->RunPending();
    hold.lock();
    g_left.wait_for(hold, kServeSlice, [] { return g_users == 0; });
  }
  hold.unlock();
  old->RunPending();
}

bool IsMainThread() {
  TDispatcherUse use;
  return use.get() && use.get()->IsMainThread();
}

void RunInMainThread(const std::function<void()>& call) {
  TDispatcherUse use;
  if (!use.get() || use.get()->IsMainThread())
    call();
  else
    use.get()->RunAndWait(call);
}

void PostToMainThread(std::function<void()> call) {
  TDispatcherUse use;
  if (!use.get() || use.get()->IsMainThread())
    call();
  else
    use.get()->Post(std::move(call));
}

void WaitServingMainThread(const std::function<bool(std::chrono::milliseconds slice)>& waitSlice) {
  for (;;) {
    {
      TDispatcherUse use;
      if (use.get() && use.get()->IsMainThread()) use.get()->RunPending();
    }
    if (waitSlice(kServeSlice)) return;
  }
}

}  // namespace reelsmith::platform
