/*
 * Body takes queued calls in order and runs each with the lock released; Queue and WaitUntilIdle
 * meet it through one mutex and condition variable, and m_busy keeps an idle wait from ending
 * while a call already taken off the queue is still running.
 */
#include "component/TerminateDelivery.h"

#include "platform/MainThreadDispatcher.h"

namespace reelsmith::component {

TTerminateDelivery::TTerminateDelivery() : m_thread([this] { Body(); }) {}

TTerminateDelivery::~TTerminateDelivery() {
  WaitUntilIdle();
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_quit = true;
    m_changed.notify_all();
  }
  m_thread.join();
}

void TTerminateDelivery::Queue(std::function<void()> call) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_queue.push_back(std::move(call));
  m_changed.notify_all();
}

void TTerminateDelivery::WaitUntilIdle() {
  platform::WaitServingMainThread([this](std::chrono::milliseconds slice) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, slice, [this] { return m_queue.empty() && !m_busy; });
  });
}

void TTerminateDelivery::Body() {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    m_changed.wait(hold, [this] { return m_quit || !m_queue.empty(); });
    if (m_queue.empty()) return;  // quit, with nothing left
    std::function<void()> call = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = true;
    // Released so that workers can queue more while the call runs.
    hold.unlock();
    call();  // catches what the handler throws
    hold.lock();
    m_busy = false;
    m_changed.notify_all();
  }
}

}  // namespace reelsmith::component
