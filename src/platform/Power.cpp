/*
 * Powers the machine off through a replaceable call. PowerOff copies the installed function under
 * g_lock and calls it after releasing the lock. When none is installed it spawns systemctl and
 * waits for it to exit.
 */
#include "Power.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>

extern char** environ;

namespace reelsmith::platform {
namespace {

bool SystemPowerOff() {
  std::string program = "systemctl";
  std::string verb = "poweroff";
  char* argv[] = {program.data(), verb.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) < 0) return false;
  // Success needs a normal exit with status 0; a kill by a signal or any nonzero status counts as
  // refused.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::mutex g_lock;
PowerOffFunction g_powerOff;  // guarded by g_lock; empty means SystemPowerOff

}  // namespace

bool PowerOff() {
  PowerOffFunction call;
  {
    std::lock_guard lock(g_lock);
    call = g_powerOff;
  }
  return call ? call() : SystemPowerOff();
}

PowerOffFunction SetPowerOffFunction(PowerOffFunction function) {
  std::lock_guard lock(g_lock);
  PowerOffFunction previous = std::move(g_powerOff);
  g_powerOff = std::move(function);
  return previous;
}

}  // namespace reelsmith::platform
