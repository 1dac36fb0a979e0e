#pragma once

#include <sys/types.h>

#include <string>

namespace reelsmith::bench {

// A PulseAudio server of the bench's own with one null sink, started for
// the run in a private runtime folder and stopped (the folder removed) when
// this object goes. Clients of this process reach it through PULSE_SERVER,
// set by Start; a user's own server is never touched.
class SoundServer {
 public:
  SoundServer() = default;
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // Starts the server and waits until it takes connections. Returns an
  // empty string, or what failed.
  std::string Start();
  void Stop();

 private:
  std::string m_folder;  // private runtime folder; empty when none
  pid_t m_server = -1;
};

}  // namespace reelsmith::bench
