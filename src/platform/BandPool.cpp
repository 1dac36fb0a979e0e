#include "platform/BandPool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace reelsmith::platform {
namespace {

// The pool lent to this thread's picture routines (TLentBands).
thread_local TBandPool* t_lentPool = nullptr;

}  // namespace

TBandPool::TBandPool(int threads) {
  m_starts.reserve(static_cast<std::size_t>(std::max(threads, 1)) * kBandsPerThread + 1);
  for (int index = 0; index + 1 < threads; ++index) {
    try {
      m_workers.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
      break;  // the system has no thread to spare: fewer threads do the same work
    }
  }
}

TBandPool::~TBandPool() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_ending = true;
  }
  m_start.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void TBandPool::Run(int rows, const TBandWork& work, int alignment) {
  if (rows <= 0) return;
  alignment = std::max(alignment, 1);
  const int units = std::max(rows / alignment, 1);
  const int bands = Threads() == 1 ? 1 : std::min(Threads() * kBandsPerThread, units);
  if (bands == 1) {
    work(0, rows);
    return;
  }
  std::unique_lock<std::mutex> hold(m_lock);
  // In 64 bits: units × band may pass what an int holds.
  for (int band = 0; band < bands; ++band)
    m_starts.push_back(static_cast<int>(std::int64_t{units} * band / bands) * alignment);
  m_starts.push_back(rows);
  m_work = &work;
  m_next = 0;
  ++m_round;
  hold.unlock();
  m_start.notify_all();
  hold.lock();
  while (RunNextBand(hold)) {
  }
  // No band is left to take; wait for those the workers run.
  m_finished.wait(hold, [this] { return m_workersBusy == 0; });
  m_starts.clear();
  m_work = nullptr;
  const std::exception_ptr failure = std::exchange(m_failure, nullptr);
  hold.unlock();
  if (failure) std::rethrow_exception(failure);
}

bool TBandPool::RunNextBand(std::unique_lock<std::mutex>& hold) {
  if (m_failure || m_next + 1 >= m_starts.size()) return false;
  const std::size_t band = m_next++;
  const int first = m_starts[band], end = m_starts[band + 1];
  const TBandWork& work = *m_work;
  hold.unlock();
  std::exception_ptr failure;
  try {
    work(first, end);
  } catch (...) {
    failure = std::current_exception();
  }
  hold.lock();
  if (failure && !m_failure) m_failure = failure;
  return true;
}

void TBandPool::WorkerLoop() {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    m_start.wait(hold, [&] { return m_ending || m_round != seen; });
    if (m_ending) return;
    seen = m_round;
    // Woken late, the worker finds the round's bands taken (or none at all
    // between rounds) and waits again.
    ++m_workersBusy;
    while (RunNextBand(hold)) {
    }
    if (--m_workersBusy == 0) m_finished.notify_one();
  }
}

int TBandPool::ThreadsForCodecThreads(int threads) {
  const int processors = std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
  // More threads than processors only take turns.
  return threads <= 0 ? processors : std::min(threads, processors);
}

void RunInBands(TBandPool* pool, int rows, const TBandWork& work, int alignment) {
  if (pool)
    pool->Run(rows, work, alignment);
  else if (rows > 0)
    work(0, rows);
}

TLentBands::TLentBands(TBandPool* pool) : m_outer(t_lentPool) { t_lentPool = pool; }

TLentBands::~TLentBands() { t_lentPool = m_outer; }

TBandPool* TLentBands::Current() { return t_lentPool; }

}  // namespace reelsmith::platform
