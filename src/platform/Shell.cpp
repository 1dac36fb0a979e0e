#include "Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace reelsmith::platform {

bool OpenWithDesktop(const std::string& folderOrUrl) {
  if (folderOrUrl.empty()) return false;
  std::string program = "xdg-open";
  std::string argument = folderOrUrl;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open may keep running as long as the browser it starts; reap it
  // without making the caller wait.
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
  return true;
}

}  // namespace reelsmith::platform
