/*
 * Builds the scratch place once per process through a function-local static in Scratch(): a unique
 * /tmp folder holding the generated clip, with HOME and REELSMITH_DATA_DIR pointed into it.
 * EmptyScratchFolder clears the work and data folders between inputs, and the destructor removes
 * the root at normal exit.
 */
#include "fuzz/FuzzScratch.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <system_error>

#include "component/FFmpegLoader.h"
#include "component/FFmpegLogger.h"
#include "support/MediaMaker.h"

namespace reelsmith::fuzz {
namespace {

[[noreturn]] void Abort(const std::string& why) {
  std::fprintf(stderr, "fuzz scratch: %s\n", why.c_str());
  std::abort();
}

TScratch MakeScratch() {
  char pattern[] = "/tmp/reelsmith-fuzz-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's path.
  if (!mkdtemp(pattern)) Abort("no scratch folder");
  TScratch scratch;
  scratch.root = pattern;
  scratch.folder = std::string(pattern) + "/work";
  scratch.home = std::string(pattern) + "/home";
  scratch.clip = std::string(pattern) + "/clip.mp4";
  std::filesystem::create_directories(scratch.folder);
  std::filesystem::create_directories(scratch.home + "/data");
  // The third argument 1 overwrites existing values, so paths resolved from HOME land inside the
  // scratch.
  setenv("HOME", scratch.home.c_str(), 1);
  setenv("REELSMITH_DATA_DIR", (scratch.home + "/data").c_str(), 1);
  const std::string error =
      test::MakeClip(scratch.clip, {.seconds = 0.2, .width = 64, .height = 48, .sampleRate = 22050, .channels = 1});
  if (!error.empty()) Abort(error);
  return scratch;
}

void EmptyFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code overloads keep a missing or unreadable entry from throwing, and such failures
  // are ignored.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    std::filesystem::remove_all(entry.path(), error);
}

}  // namespace

// Emptying other.root makes the moved-from destructor return early instead of deleting the folder.
TScratch::TScratch(TScratch&& other) noexcept
    : root(std::exchange(other.root, {})),
      folder(std::move(other.folder)),
      clip(std::move(other.clip)),
      home(std::move(other.home)) {}

TScratch::~TScratch() {
  if (root.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(root, error);
}

const TScratch& Scratch() {
  static const TScratch scratch = MakeScratch();
  return scratch;
}

void EmptyScratchFolder() {
  EmptyFolder(Scratch().folder);
  EmptyFolder(Scratch().home + "/data");
}

void LoadMediaLibraries() {
  using namespace component;
  if (!FFmpegLoader().LoadLibs(kConverterLibraries)) Abort(FFmpegLoader().LastError());
  FFLogger().SetOnLog(nullptr);
  FFLogger().SetLogLevel(llQuiet);
}

}  // namespace reelsmith::fuzz
