// A job run through the engine, as an application runs a task: options,
// input, options, output, run_task in the calling thread.
#pragma once

#include <string>

#include "bench/engine/Jobs.h"
#include "engine/FFmpeg.h"

namespace reelsmith::bench {

// The media libraries must be loaded through the loader. `threads` is the
// engine's "threads" option (0: automatic). A hook job runs `hook` when
// given, else a hook that changes nothing. Returns "" or the engine's error
// text.
std::string RunEngineJob(const TJob& job, const std::string& input, const std::string& output, int threads,
                         const engine::TCustomHookNotify& hook = nullptr);

}  // namespace reelsmith::bench
