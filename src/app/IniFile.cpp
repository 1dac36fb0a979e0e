#include "IniFile.h"

// Header-only use: no wide-character conversion, implementation in this file.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <system_error>

namespace reelsmith::app {
namespace {

// A section line whose "]" is missing would make the reader take the
// lines up to the next "]" as the section's name, newlines included; every
// save then writes those lines once more, and a file that is saved after
// every change doubles in size each time. Such a line is kept as a comment.
std::string WithSectionLinesClosed(std::string text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t first = start;
    while (first < end && (text[first] == ' ' || text[first] == '\t')) ++first;
    if (first < end && text[first] == '[' && text.find(']', first) >= end) {
      text.insert(first, ";");
      ++end;
    }
    start = end + 1;
  }
  return text;
}

// Loads the file when it exists; a missing file reads as empty. False when
// the file exists but cannot be read, so that a write never replaces a file
// it could not read.
bool LoadIni(const std::string& path, CSimpleIniA& ini) {
  ini.SetUnicode(false);
  ini.SetMultiKey(false);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return !error;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return false;
  text = WithSectionLinesClosed(std::move(text));
  return ini.LoadData(text.data(), text.size()) >= 0;
}

// Writes into a sibling temporary file and renames it over the original, so
// that a failed write (full disk, crash) never leaves a half-written file.
bool SaveIni(const std::string& path, CSimpleIniA& ini) {
  std::error_code error;
  std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  const std::string temporary = path + ".tmp";
  if (ini.SaveFile(temporary.c_str(), false) < 0) {
    std::remove(temporary.c_str());
    return false;
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool ParseWholeInteger(const std::string& text, int& value) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (*begin == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  value = static_cast<int>(parsed);
  return true;
}

std::string IniReadString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& fallback) {
  CSimpleIniA ini;
  if (!LoadIni(path, ini)) return fallback;
  const char* value = ini.GetValue(section.c_str(), key.c_str(), nullptr);
  return value ? std::string(value) : fallback;
}

int IniReadInteger(const std::string& path, const std::string& section, const std::string& key, int fallback) {
  CSimpleIniA ini;
  if (!LoadIni(path, ini)) return fallback;
  const char* text = ini.GetValue(section.c_str(), key.c_str(), nullptr);
  int value = 0;
  return text && ParseWholeInteger(text, value) ? value : fallback;
}

bool IniReadBool(const std::string& path, const std::string& section, const std::string& key, bool fallback) {
  return IniReadInteger(path, section, key, fallback ? 1 : 0) != 0;
}

bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value) {
  CSimpleIniA ini;
  if (!LoadIni(path, ini)) return false;
  if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) return false;
  return SaveIni(path, ini);
}

bool IniWriteInteger(const std::string& path, const std::string& section, const std::string& key, int value) {
  return IniWriteString(path, section, key, std::to_string(value));
}

bool IniWriteBool(const std::string& path, const std::string& section, const std::string& key, bool value) {
  return IniWriteString(path, section, key, value ? "1" : "0");
}

bool IniHasSection(const std::string& path, const std::string& section) {
  CSimpleIniA ini;
  if (!LoadIni(path, ini)) return false;
  return ini.GetSectionSize(section.c_str()) >= 0;
}

}  // namespace reelsmith::app
