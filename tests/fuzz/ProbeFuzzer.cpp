// libFuzzer target: any bytes as a media file, opened and described by the
// probe. Build with clang and -DREELSMITH_FUZZ=ON; run
//   build/fuzz/tests/fuzz/reelsmith_probe_fuzzer -max_total_time=300 CORPUS_DIR
// with a few sample files in CORPUS_DIR.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "component/FFmpegLoader.h"
#include "component/FFmpegLogger.h"
#include "probe/AVProbe.h"

namespace {

std::string ScratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/reelsmith-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace reelsmith::component;
  if (!FFmpegLoader().LoadLibs(kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", FFmpegLoader().LastError().c_str());
    std::abort();
  }
  FFLogger().SetLogLevel(llQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchFile();
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  reelsmith::probe::TAVProbe probe;
  if (probe.LoadFile(path, "")) {
    const std::string text = probe.InfoText();
    probe.GetFileStreamInfo();
    probe.GetAudioStreamInfo(-1);
    probe.GetVideoStreamInfo(-1);
    if (text.empty()) std::abort();
  }
  return 0;
}
