// Work on one picture split into horizontal bands that run at once on the
// calling thread and the pool's workers. The workers are started with the
// pool and wait between pictures, so a picture costs a wake-up, not a
// thread.
//
// The codecs' own threads keep the processors busy, so a woken worker may
// wait a while for one. The rows are therefore cut into several bands per
// thread, and each thread takes the next band not yet taken: the calling
// thread never waits for a worker that has not started, only for bands
// already in progress, and a picture takes at most about as long as in one
// band.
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
  // Bands cut per thread of the pool.
  static constexpr int kBandsPerThread = 4;

  // A pool of `threads` threads, the caller's included: starts threads - 1
  // workers (fewer when the system refuses a thread; the pool then has
  // fewer threads); fewer than 2 threads start none.
  explicit TBandPool(int threads);
  // Ends and joins the workers; no Run may be in progress.
  ~TBandPool();
  TBandPool(const TBandPool&) = delete;
  TBandPool& operator=(const TBandPool&) = delete;

  int Threads() const { return static_cast<int>(m_workers.size()) + 1; }

  // Calls work(first, end) once for each band of rows [0, rows) and returns
  // when every band is done. The bands cover the rows in order without
  // overlap; each starts at a multiple of `alignment` and is not empty.
  // With one thread the rows are one band, else there are
  // Threads() × kBandsPerThread of them, or rows / alignment if fewer (at
  // least one when rows > 0). After a band throws no further band starts;
  // the first exception is rethrown here once the bands in progress have
  // ended. One Run at a time: the pool belongs to one thread.
  void Run(int rows, const TBandWork& work, int alignment = 1);

  // The threads for a codec thread count: one per processor the system
  // reports for 0 (automatic), else the count, but never more than that.
  static int ThreadsForCodecThreads(int threads);

 private:
  void WorkerLoop();
  // Takes the next band of the round and runs it outside the lock, which
  // `hold` holds before and after; false when no band is left.
  bool RunNextBand(std::unique_lock<std::mutex>& hold);

  std::mutex m_lock;
  std::condition_variable m_start;     // a round began, or the pool ends
  std::condition_variable m_finished;  // a worker's band ended and none is in progress
  // The round in progress; all guarded by m_lock.
  std::uint64_t m_round = 0;          // counts rounds
  const TBandWork* m_work = nullptr;  // valid while a band is left or in progress
  std::vector<int> m_starts;          // band i is rows [m_starts[i], m_starts[i + 1]); empty between rounds
  std::size_t m_next = 0;             // the next band to take
  int m_workersBusy = 0;              // workers running a band
  std::exception_ptr m_failure;       // the round's first exception; no band starts after it
  bool m_ending = false;
  std::vector<std::thread> m_workers;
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
