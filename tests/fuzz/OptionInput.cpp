#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/FFmpeg.h"
#include "engine/FFmpegException.h"
#include "fuzz/FuzzInputs.h"
#include "fuzz/FuzzScratch.h"

namespace reelsmith::fuzz {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr std::size_t kMaxPairs = 48;

// "name value": the value is the rest of the line after the first blank.
Pairs ReadPairs(std::string_view text) {
  Pairs pairs;
  while (!text.empty() && pairs.size() < kMaxPairs) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty()) continue;
    const std::size_t blank = line.find(' ');
    pairs.emplace_back(std::string(line.substr(0, blank)),
                       blank == std::string_view::npos ? std::string{} : std::string(line.substr(blank + 1)));
  }
  return pairs;
}

// Left out: loading frame-hook libraries reaches outside the scratch
// folder, and the log level is the whole process's.
bool LeftOut(const std::string& name) { return name == "vhook" || name == "loglevel"; }

// Two names have a meaning of their own here: "i" opens the scratch clip as
// an input (the value is ignored) and "o" opens an output file in the
// scratch folder with the value as its muxer name. When the lines open no
// input or no output, one of each is opened at the end, so that every input
// reaches the opening code.
std::string Feed(const Pairs& pairs) {
  const TScratch& scratch = Scratch();
  engine::TFFmpeg task;
  bool inputOpened = false, outputOpened = false;
  try {
    task.ResetTask();
    for (const auto& [name, value] : pairs) {
      if (LeftOut(name)) continue;
      if (name == "i") {
        inputOpened = task.open_input_file(scratch.clip) || inputOpened;
      } else if (name == "o") {
        task.SetFormatName(value);
        outputOpened = task.open_output_file(scratch.folder + "/out", false) >= 0 || outputOpened;
      } else {
        task.SetOption(name, value);
      }
    }
    if (!inputOpened) task.open_input_file(scratch.clip);
    if (!outputOpened) task.open_output_file(scratch.folder + "/out.mp4", false);
  } catch (const engine::FFmpegException& error) {
    if (std::string_view(error.what()).empty()) return "an FFmpegException without a message";
  } catch (const std::exception& error) {
    return std::string("an exception that is not an FFmpegException: ") + error.what();
  }
  return {};
}

}  // namespace

std::string FeedEngineOptions(std::string_view input) {
  std::string finding = Feed(ReadPairs(input));
  EmptyScratchFolder();
  return finding;
}

}  // namespace reelsmith::fuzz
