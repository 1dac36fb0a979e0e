// Scheduling priority of worker threads.
#pragma once

namespace reelsmith::platform {

// The four priorities a conversion run can ask for (the "priority" setting's
// values 0..3). On Linux they map to, counted from the nice value the
// program itself runs at (so a program started under `nice` keeps its
// place, and a worker never gets more priority than the program has):
//   Idle   -> SCHED_IDLE (runs only when nothing else wants the core)
//   Normal -> SCHED_OTHER, the program's nice value
//   Lower  -> SCHED_OTHER, 5 above it
//   Lowest -> SCHED_OTHER, 10 above it (at most 19)
// Linux keeps a nice value per thread, so the change affects the calling
// thread only.
enum class ThreadPriority { Idle = 0, Normal = 1, Lower = 2, Lowest = 3 };

// Applies the priority to the calling thread. Returns false when the system
// refused (an unprivileged thread cannot lower its nice value again once it
// was raised); the thread then keeps running at its previous priority.
bool SetCurrentThreadPriority(ThreadPriority priority);

// The setting's integer (0..3) as a priority; other values give Normal.
ThreadPriority ThreadPriorityFromSetting(int value);

}  // namespace reelsmith::platform
