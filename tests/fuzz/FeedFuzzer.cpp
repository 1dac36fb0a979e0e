// libFuzzer entry of the targets that feed one input to a function of
// FuzzInputs.h; the build names the function (REELSMITH_FUZZ_FEED). Run,
// for example:
//   reelsmith_option_fuzzer -dict=tests/fuzz/options.dict -timeout=10 CORPUS tests/fuzz/corpus/options
//   reelsmith_settings_fuzzer -dict=tests/fuzz/settings.dict -timeout=10 CORPUS tests/fuzz/corpus/settings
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
      reelsmith::fuzz::REELSMITH_FUZZ_FEED(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!finding.empty()) {
    std::fprintf(stderr, "finding: %s\n", finding.c_str());
    std::abort();
  }
  return 0;
}
