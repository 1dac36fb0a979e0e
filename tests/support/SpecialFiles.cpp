/*
 * Creates a FIFO and a bound, listening Unix socket in the scratch folder. The first failure is
 * recorded in m_error and the remaining steps are skipped. The destructor closes only the socket
 * descriptor; the names themselves go when the folder is removed.
 */
#include "support/SpecialFiles.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace reelsmith::test {

SpecialFiles::SpecialFiles(const TempDir& dir) : m_fifo(dir.File("fifo.mp4")), m_socket(dir.File("socket.mp4")) {
  if (mkfifo(m_fifo.c_str(), 0600) != 0) {
    m_error = "mkfifo: " + std::string(std::strerror(errno));
    return;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path also needs room for the terminating null, hence >=.
  if (m_socket.size() >= sizeof address.sun_path) {
    m_error = "socket path too long: " + m_socket;
    return;
  }
  std::memcpy(address.sun_path, m_socket.c_str(), m_socket.size() + 1);
  m_socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (m_socketFd < 0 || bind(m_socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_socketFd, 1) != 0)
    m_error = "socket: " + std::string(std::strerror(errno));
}

SpecialFiles::~SpecialFiles() {
  if (m_socketFd >= 0) close(m_socketFd);
}

}  // namespace reelsmith::test
