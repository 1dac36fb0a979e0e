#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace reelsmith::test {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable,
  // null-terminated buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "reelsmith-test-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // On failure the test is marked failed, but construction goes on.
  if (!mkdtemp(name.data())) ADD_FAILURE() << "cannot create a scratch folder";
  m_path = name.data();
}

TempDir::~TempDir() {
  std::error_code error;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(m_path, error);
}

std::string TempDir::File(const std::string& name) const { return m_path + "/" + name; }

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
  // The value is copied, because a later setenv may invalidate the pointer getenv returned.
  if (const char* previous = getenv(name)) {
    m_hadPrevious = true;
    m_previous = previous;
  }
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (m_hadPrevious)
    setenv(m_name.c_str(), m_previous.c_str(), 1);
  else
    unsetenv(m_name.c_str());
}

ScopedHome::ScopedHome()
    : m_home("HOME", m_dir.path().c_str()), m_dataDir("REELSMITH_DATA_DIR", m_dir.File("data").c_str()) {}

}  // namespace reelsmith::test
