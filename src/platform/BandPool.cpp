#include "platform/BandPool.h"

#include <algorithm>
#include <system_error>

namespace reelsmith::platform {
namespace {

// The pool lent to this thread's picture routines (TLentBands).
thread_local TBandPool* t_lentPool = nullptr;

}  // namespace

TBandPool::TBandPool(int bands) {
  m_starts.reserve(static_cast<std::size_t>(std::max(bands, 1)) + 1);
  for (int index = 0; index + 1 < bands; ++index) {
    try {
      m_workers.emplace_back([this, index] { WorkerLoop(index); });
    } catch (const std::system_error&) {
      break;  // the system has no thread to spare: fewer bands do the same work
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
  const int bands = std::min(Bands(), units);
  if (bands == 1) {
    work(0, rows);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_starts.clear();
    // In 64 bits: units × band may pass what an int holds.
    for (int band = 0; band < bands; ++band)
      m_starts.push_back(static_cast<int>(std::int64_t{units} * band / bands) * alignment);
    m_starts.push_back(rows);
    m_work = &work;
    m_pending = bands - 1;
    m_failure = nullptr;
    ++m_round;
  }
  m_start.notify_all();
  // m_starts changes only in Run, which this thread alone calls.
  std::exception_ptr failure;
  try {
    work(m_starts[0], m_starts[1]);
  } catch (...) {
    failure = std::current_exception();
  }
  std::unique_lock<std::mutex> hold(m_lock);
  m_finished.wait(hold, [this] { return m_pending == 0; });
  m_work = nullptr;
  if (!failure) failure = m_failure;
  m_failure = nullptr;
  hold.unlock();
  if (failure) std::rethrow_exception(failure);
}

void TBandPool::WorkerLoop(int index) {
  const int band = index + 1;
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    m_start.wait(hold, [&] { return m_ending || m_round != seen; });
    if (m_ending) return;
    seen = m_round;
    // A round of fewer bands leaves this worker out.
    if (band + 1 >= static_cast<int>(m_starts.size())) continue;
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
    if (--m_pending == 0) m_finished.notify_one();
  }
}

int TBandPool::BandsForThreads(int threads) {
  const int processors = std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
  // More bands than processors only take turns.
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
