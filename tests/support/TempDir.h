// A scratch folder for one test, removed with everything in it at the end.
#pragma once

#include <string>

namespace reelsmith::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, without a trailing separator.
  const std::string& path() const { return m_path; }
  // path() + "/" + name.
  std::string File(const std::string& name) const;

 private:
  std::string m_path;
};

// Sets (or, with nullptr, removes) an environment variable for the life of
// the object and restores the previous state afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  bool m_hadPrevious = false;
  std::string m_previous;
};

// A scratch home: $HOME and $REELSMITH_DATA_DIR point into a fresh folder,
// so default folders and the settings files of a test never touch the
// real ones.
class ScopedHome {
 public:
  ScopedHome();

  const TempDir& dir() const { return m_dir; }
  // The data folder inside the scratch home, without a trailing separator.
  std::string DataDir() const { return m_dir.File("data"); }

 private:
  TempDir m_dir;
  ScopedEnv m_home;
  ScopedEnv m_dataDir;
};

}  // namespace reelsmith::test
