/*
 * Maps the priority setting onto the scheduling of a single thread. The calling thread's id from
 * gettid is passed to sched_setscheduler and setpriority, so only that thread changes.
 */
#include "ThreadPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace reelsmith::platform {
namespace {

constexpr int kLowestNice = 19;

int NiceStepFor(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::Lower: return 5;
    case ThreadPriority::Lowest: return 10;
    default: return 0;
  }
}

// The program's own nice value: that of its main thread, whose thread id
// is the process id.
int ProgramNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())); }

}  // namespace

bool SetCurrentThreadPriority(ThreadPriority priority) {
  const auto thread = static_cast<pid_t>(syscall(SYS_gettid));
  sched_param param {};
  param.sched_priority = 0;
  const int policy = priority == ThreadPriority::Idle ? SCHED_IDLE : SCHED_OTHER;
  if (sched_setscheduler(thread, policy, &param) != 0) return false;
  // SCHED_IDLE takes no account of nice values, so no setpriority step follows.
  if (priority == ThreadPriority::Idle) return true;
  // The nice value counts up from the program's own rather than from zero: a program at nice 12
  // asking for Lowest gets 22, capped to 19.
  const int nice = std::min(ProgramNice() + NiceStepFor(priority), kLowestNice);
  return setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) == 0;
}

ThreadPriority ThreadPriorityFromSetting(int value) {
  switch (value) {
    case 0: return ThreadPriority::Idle;
    case 2: return ThreadPriority::Lower;
    case 3: return ThreadPriority::Lowest;
    default: return ThreadPriority::Normal;
  }
}

}  // namespace reelsmith::platform
