// The scratch place the fuzz inputs work in: a folder made once per process
// with a tiny generated clip, the process's $HOME and data folder pointing
// into it, so that nothing a fuzzed input names leaves it.
#pragma once

#include <string>

namespace reelsmith::fuzz {

struct TScratch {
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
