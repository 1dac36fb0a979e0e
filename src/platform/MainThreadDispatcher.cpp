#include "MainThreadDispatcher.h"

#include <atomic>

namespace reelsmith::platform {
namespace {

std::atomic<TMainThreadDispatcher*> g_dispatcher{nullptr};

}  // namespace

TMainThreadDispatcher* MainThreadDispatcher() { return g_dispatcher.load(); }

void SetMainThreadDispatcher(TMainThreadDispatcher* dispatcher) { g_dispatcher.store(dispatcher); }

void RunInMainThread(const std::function<void()>& call) {
  TMainThreadDispatcher* dispatcher = g_dispatcher.load();
  if (!dispatcher || dispatcher->IsMainThread())
    call();
  else
    dispatcher->RunAndWait(call);
}

}  // namespace reelsmith::platform
