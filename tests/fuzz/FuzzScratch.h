// The scratch place the fuzz inputs work in: a folder made once per process
// with a tiny generated clip, the process's $HOME and data folder pointing
// into it, so that nothing a fuzzed input names leaves it. The folder goes
// when the process ends normally.
#pragma once

#include <string>

namespace reelsmith::fuzz {

struct TScratch {
  TScratch() = default;
  ~TScratch();
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  // The moved-from scratch no longer owns the folder.
  TScratch(TScratch&& other) noexcept;

  std::string root;    // holds everything below
  std::string folder;  // emptied after every input, except `clip` and `home`
  std::string clip;    // a 0.2 s 64x48 MPEG-4 + AAC clip
  std::string home;    // $HOME and $REELSMITH_DATA_DIR/..
};

// Makes the scratch place on the first call; aborts when it cannot.
const TScratch& Scratch();
// Removes what the last input left in the scratch folder and the home's
// data folder.
void EmptyScratchFolder();
// Loads the converter's media libraries once, quiet; aborts on failure.
void LoadMediaLibraries();

}  // namespace reelsmith::fuzz
