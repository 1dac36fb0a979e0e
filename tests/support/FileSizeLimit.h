// A full disk in miniature: while the object lives, every write that would
// make a file of this process larger than `bytes` fails with EFBIG (SIGXFSZ
// is ignored so that it does not end the process). Process-wide: the tests
// that use it write nothing else meanwhile.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace reelsmith::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : m_previousHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limited = m_previous;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_previous{};
  void (*m_previousHandler)(int);
};

}  // namespace reelsmith::test
