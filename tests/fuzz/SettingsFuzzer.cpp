// libFuzzer target: the settings file and the profile file read by the job
// builder for one file row (FeedSettingsAndProfile). Run, for example:
//   reelsmith_settings_fuzzer -dict=tests/fuzz/settings.dict -timeout=10 -rss_limit_mb=4096 \
//       CORPUS tests/fuzz/corpus/settings
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzInputs.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  reelsmith::fuzz::LoadMediaLibraries();
  reelsmith::fuzz::Scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string finding =
      reelsmith::fuzz::FeedSettingsAndProfile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!finding.empty()) {
    std::fprintf(stderr, "finding: %s\n", finding.c_str());
    std::abort();
  }
  return 0;
}
