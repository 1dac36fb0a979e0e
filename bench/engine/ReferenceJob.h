// A job done by a straight-line program written against the libraries with
// the job's reference settings: read, decode, convert, encode, write, with
// no engine in between. Its speed and memory are what the engine's are
// held to.
#pragma once

#include <string>

#include "bench/engine/Jobs.h"

namespace reelsmith::bench {

// Every decoder and encoder gets `threads` codec threads (0: as many as the
// libraries choose), as the engine's "threads" option gives them. Returns ""
// or what failed.
std::string RunReferenceJob(const TJob& job, const std::string& input, const std::string& output, int threads);

}  // namespace reelsmith::bench
