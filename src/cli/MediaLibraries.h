#pragma once

#include <string>

#include "component/FFmpegLoader.h"

namespace reelsmith::cli {

// Loads the set from the "LibAV" folder beside the program, then through
// the system's search. Returns the loader's error text, empty on success.
std::string LoadMediaLibraries(component::LibrarySet libraries);

}  // namespace reelsmith::cli
