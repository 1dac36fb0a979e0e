// Names in a scratch folder that are not regular files: a FIFO nobody
// writes to, a listening local socket and a character device. Opening one
// of them as a media input would wait for data that never comes.
#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace reelsmith::test {

class SpecialFiles {
 public:
  // Makes the FIFO and the socket in `dir`, which outlives this object.
  explicit SpecialFiles(const TempDir& dir);
  ~SpecialFiles();
  SpecialFiles(const SpecialFiles&) = delete;
  SpecialFiles& operator=(const SpecialFiles&) = delete;

  // "" when everything was made, else what failed.
  const std::string& error() const { return m_error; }
  // The FIFO, the socket and /dev/null.
  std::vector<std::string> Names() const { return {m_fifo, m_socket, "/dev/null"}; }

 private:
  std::string m_fifo;
  std::string m_socket;
  int m_socketFd = -1;  // the socket's listening end, owned
  std::string m_error;
};

}  // namespace reelsmith::test
