/*
 * Starts a PulseAudio child process whose files all live in a fresh temporary folder, waits until
 * its socket appears and then points this process's clients at it through PULSE_SERVER. Start
 * fills m_folder and m_server, and Stop checks each on its own, so it undoes whatever part of a
 * Start succeeded and can be called again; the destructor calls it.
 */
#include "bench/player/SoundServer.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace reelsmith::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kLongestServerStart = 10s;

}  // namespace

SoundServer::~SoundServer() { Stop(); }

std::string SoundServer::Start() {
  std::string pattern = (fs::temp_directory_path() / "reelsmith-sound-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so pattern now names the folder it made.
  if (!mkdtemp(pattern.data())) return "cannot make a private folder for the sound server";
  m_folder = pattern;
  const std::string socket = m_folder + "/pulse/native";
  m_server = fork();
  if (m_server < 0) return "cannot start the sound server";
  if (m_server == 0) {
    // The server keeps its runtime files, its cookie and its state in the
    // private folder, and loads nothing but what is named here.
    setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    setenv("HOME", m_folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    unsetenv("PULSE_SERVER");
    std::vector<std::string> arguments = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                          "--disallow-exit", "--system=false", "--log-level=error",
                                          "-L", "module-null-sink sink_name=bench",
                                          "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // On success execvp never returns; _exit(127) leaves the child without running this process's
    // destructors, and the parent reads 127 as pulseaudio missing.
    execvp("pulseaudio", argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kLongestServerStart;
  for (;;) {
    int status = 0;
    // A child that has already ended is reaped here and m_server set to -1, so Stop will not
    // signal a reused pid.
    if (waitpid(m_server, &status, WNOHANG) == m_server) {
      m_server = -1;
      return WIFEXITED(status) && WEXITSTATUS(status) == 127
                 ? "pulseaudio is not installed (scripts/install-bench-deps installs it)"
                 : "the sound server ended at its start";
    }
    std::error_code error;
    // The socket file is taken as the sign the server accepts connections; an error from exists
    // counts as not yet. After the deadline m_server stays set, so Stop still ends the child.
    if (fs::exists(socket, error)) break;
    if (std::chrono::steady_clock::now() > deadline) return "the sound server did not start within 10 s";
    std::this_thread::sleep_for(20ms);
  }
  // Set only once the socket exists, so no client is pointed at a server that is not listening.
  setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
  return {};
}

void SoundServer::Stop() {
  if (m_server > 0) {
    kill(m_server, SIGTERM);
    waitpid(m_server, nullptr, 0);
    m_server = -1;
    unsetenv("PULSE_SERVER");
  }
  if (!m_folder.empty()) {
    std::error_code error;
    fs::remove_all(m_folder, error);
    m_folder.clear();
  }
}

}  // namespace reelsmith::bench
