#include "ProbeCommand.h"

#include <cstdio>
#include <exception>

#include "cli/MediaLibraries.h"
#include "probe/AVProbe.h"

namespace reelsmith::cli {
namespace {

// The information text uses CR LF; a terminal wants plain line feeds.
std::string WithLineFeeds(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != '\r') result.push_back(c);
  return result;
}

}  // namespace

int RunProbeCommand(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::fprintf(stderr, "reelsmith-cli probe: no file given\n");
    return 2;
  }
  if (std::string error = LoadMediaLibraries(component::kConverterLibraries); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string lastError;
  bool first = true;
  for (const std::string& file : files) {
    probe::TAVProbe probe;
    try {
      if (!probe.LoadFile(file, "")) {
        lastError = probe.LastErrMsg();
        std::fprintf(stderr, "%s\n", lastError.c_str());
        continue;
      }
    } catch (const std::exception& error) {
      lastError = error.what();
      std::fprintf(stderr, "%s\n", lastError.c_str());
      continue;
    }
    // Show the name exactly as it was given, not as the libraries hold it.
    std::string text = WithLineFeeds(probe.InfoText());
    const std::size_t firstLineEnd = text.find('\n');
    text.replace(0, firstLineEnd, "File Name: " + file);
    std::printf("%s%s", first ? "" : "\n", text.c_str());
    first = false;
  }
  std::fflush(stdout);
  if (lastError.empty()) return 0;
  // The last failure is repeated as the last line of standard error, so a
  // caller can read the reason from one place.
  std::fprintf(stderr, "%s\n", lastError.c_str());
  return 1;
}

}  // namespace reelsmith::cli
