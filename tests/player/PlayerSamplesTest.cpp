// Every sample file beside the repository opens (or, for the broken ones,
// fails with a message), plays two seconds and stops cleanly. Several
// files play at a time, each in a child process of its own: SDL's dummy
// sound driver has a single device per process.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "player/PlayerTestSupport.h"

namespace reelsmith::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::size_t kFilesAtOnce = 6;

// Empty when the file played as it should, else what went wrong.
std::string PlaySample(const std::string& file) {
  // Declared before the player, which draws into the display until it stops.
  TestDisplay display(320, 240);
  std::mutex lock;
  std::vector<player::TPlayState> states;  // guarded by lock
  player::TDORirude player;
  player.SetTriggerEventInMainThread(false);
  player.SetOnState([&](component::TFFBaseComponent*, player::TPlayState state) {
    std::lock_guard<std::mutex> hold(lock);
    states.push_back(state);
  });
  const bool broken = fs::path(file).filename().string().rfind("broken-", 0) == 0;
  if (!player.Open(file, &display, false)) {
    if (broken && !player.LastErrMsg().empty()) return "";
    return "cannot open: " + player.LastErrMsg();
  }
  std::this_thread::sleep_for(2s);
  player.Stop(true);
  std::lock_guard<std::mutex> hold(lock);
  if (states.empty() || states.front() != player::psPlay) return "psPlay was not the first state";
  if (states.back() != player::psStop || std::count(states.begin(), states.end(), player::psStop) != 1)
    return "psStop was not reported once, at the end";
  if (!broken && display.Shown() == 0) return "nothing was shown";
  return "";
}

struct Child {
  std::string file;
  pid_t pid = -1;
  int output = -1;  // read end of the pipe the child writes its outcome into
};

Child StartChild(const std::string& file) {
  int fds[2];
  if (pipe(fds) != 0) return {file};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string outcome = PlaySample(file);
    if (!outcome.empty() && write(fds[1], outcome.data(), outcome.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  return {file, pid, fds[0]};
}

// The child's outcome; a crash or a failed start is an outcome too.
std::string FinishChild(const Child& child) {
  if (child.pid < 0) return "could not start a process";
  std::string outcome;
  char buffer[512];
  ssize_t got;
  while ((got = read(child.output, buffer, sizeof buffer)) > 0) outcome.append(buffer, static_cast<std::size_t>(got));
  close(child.output);
  int status = 0;
  waitpid(child.pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    outcome += " (process ended with status " + std::to_string(status) + ")";
  return outcome;
}

TEST_F(PlayerTest, EverySampleFilePlaysTwoSecondsAndStops) {
  const fs::path media = REELSMITH_SHARED_MEDIA;
  if (!fs::is_directory(media)) GTEST_SKIP() << "no sample media at " << media;
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(media))
    if (entry.path().extension() != ".md") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  // Children are made while no player thread runs in this process.
  for (std::size_t first = 0; first < files.size(); first += kFilesAtOnce) {
    std::vector<Child> children;
    for (std::size_t i = first; i < std::min(files.size(), first + kFilesAtOnce); ++i)
      children.push_back(StartChild(files[i]));
    for (const Child& child : children) EXPECT_EQ(FinishChild(child), "") << child.file;
  }
}

}  // namespace
}  // namespace reelsmith::test
