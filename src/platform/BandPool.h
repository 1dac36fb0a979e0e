// Work on one picture split into horizontal bands that run at once: the
// calling thread takes the first band and each worker of the pool one of
// the others. The workers are started with the pool and wait between
// pictures, so a frame costs a wake-up, not a thread.
//
// A conversion task owns one pool for its frames (sized from its codec
// thread count) and lends it, for the length of its frame hook, to the
// routines that hook runs in the same thread: TLentBands.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace reelsmith::platform {

// Rows [first, end) of a picture.
using TBandWork = std::function<void(int first, int end)>;

class TBandPool {
 public:
  // Starts bands - 1 workers (fewer when the system refuses a thread; the
  // pool then has fewer bands); fewer than 2 bands start none.
  explicit TBandPool(int bands);
  // Ends and joins the workers; no Run may be in progress.
  ~TBandPool();
  TBandPool(const TBandPool&) = delete;
  TBandPool& operator=(const TBandPool&) = delete;

  int Bands() const { return static_cast<int>(m_workers.size()) + 1; }

  // Calls work(first, end) once for each band of rows [0, rows) and returns
  // when every band is done. The bands cover the rows in order without
  // overlap; each starts at a multiple of `alignment` and is not empty, so
  // there are at most rows / alignment of them (at least one when rows > 0).
  // The first exception a band throws is rethrown here once all bands have
  // ended. One Run at a time: the pool belongs to one thread.
  void Run(int rows, const TBandWork& work, int alignment = 1);

  // The bands for a codec thread count: one per processor the system
  // reports for 0 (automatic), else the count, but never more than that.
  static int BandsForThreads(int threads);

 private:
  void WorkerLoop(int index);

  std::mutex m_lock;
  std::condition_variable m_start;     // a round began, or the pool ends
  std::condition_variable m_finished;  // the last worker band of a round ended
  // The round in progress; all guarded by m_lock.
  std::uint64_t m_round = 0;             // counts rounds; a worker runs each round once
  const TBandWork* m_work = nullptr;     // valid while the round lasts
  std::vector<int> m_starts;             // band i is rows [m_starts[i], m_starts[i + 1])
  int m_pending = 0;                     // worker bands of the round not yet ended
  std::exception_ptr m_failure;          // the round's first exception
  bool m_ending = false;
  std::vector<std::thread> m_workers;  // worker i runs band i + 1
};

// Runs `work` over the rows in the pool's bands, or as one band in the
// calling thread when there is no pool.
void RunInBands(TBandPool* pool, int rows, const TBandWork& work, int alignment = 1);

// Lends a pool to the picture routines the calling thread runs while the
// object lives (nested lending restores the outer pool at its end).
class TLentBands {
 public:
  explicit TLentBands(TBandPool* pool);
  ~TLentBands();
  TLentBands(const TLentBands&) = delete;
  TLentBands& operator=(const TLentBands&) = delete;

  // The pool lent to the calling thread; null when none is.
  static TBandPool* Current();

 private:
  TBandPool* const m_outer;
};

}  // namespace reelsmith::platform
