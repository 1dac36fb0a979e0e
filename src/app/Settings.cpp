/*
 * Passes each descriptor's section, key and fallback to the INI layer, which reads or writes the
 * file on every call. Profile keys take their section from FormatInfoSection(code) each time. The
 * volume and group-collapsed helpers add their own fallback rules.
 */
#include "Settings.h"

#include "app/IniFile.h"
#include "app/ProfileCatalogue.h"
#include "platform/Paths.h"

namespace reelsmith::app {

std::string ReadSetting(const std::string& iniPath, const TextSetting& setting) {
  return IniReadString(iniPath, setting.section, setting.key, setting.fallback);
}

int ReadSetting(const std::string& iniPath, const IntSetting& setting) {
  return IniReadInteger(iniPath, setting.section, setting.key, setting.fallback);
}

std::string ReadSetting(const std::string& iniPath, const FolderSetting& setting) {
  // The folder default is computed from the platform at each read rather than held in the
  // descriptor.
  return IniReadString(iniPath, setting.section, setting.key, platform::DefaultOutputFolder());
}

bool WriteSetting(const std::string& iniPath, const TextSetting& setting, const std::string& value) {
  return IniWriteString(iniPath, setting.section, setting.key, value);
}

bool WriteSetting(const std::string& iniPath, const IntSetting& setting, int value) {
  return IniWriteInteger(iniPath, setting.section, setting.key, value);
}

bool WriteSetting(const std::string& iniPath, const FolderSetting& setting, const std::string& value) {
  return IniWriteString(iniPath, setting.section, setting.key, value);
}

// The same call serves both the settings file and the profile file; iniPath alone decides which
// one is read.
std::string ReadProfileSetting(const std::string& iniPath, int code, const ProfileSetting& setting) {
  return IniReadString(iniPath, FormatInfoSection(code), setting.key, setting.fallback);
}

int ReadProfileSetting(const std::string& iniPath, int code, const ProfileIntSetting& setting) {
  return IniReadInteger(iniPath, FormatInfoSection(code), setting.key, setting.fallback);
}

bool WriteProfileSetting(const std::string& iniPath, int code, const ProfileSetting& setting,
                         const std::string& value) {
  return IniWriteString(iniPath, FormatInfoSection(code), setting.key, value);
}

bool WriteProfileSetting(const std::string& iniPath, int code, const ProfileIntSetting& setting, int value) {
  return IniWriteInteger(iniPath, FormatInfoSection(code), setting.key, value);
}

bool HasProfileSection(const std::string& iniPath, int code) {
  return IniHasSection(iniPath, FormatInfoSection(code));
}

int ReadVolume(const std::string& iniPath) {
  const int volume = ReadSetting(iniPath, settings::kVolume);
  // Example: a stored 200 or -5 reads as 64, 0 and 128 pass unchanged, and a missing key gives the
  // fallback 0.
  return volume < 0 || volume > 128 ? settings::kVolumeOutOfRange : volume;
}

bool ReadGroupCollapsed(const std::string& iniPath, int group) {
  // The key is the group number in decimal; for example, group 3 reads key "3" of [lstformat], and
  // a missing key reads as collapsed.
  return IniReadBool(iniPath, settings::kProfileListSection, std::to_string(group), true);
}

bool WriteGroupCollapsed(const std::string& iniPath, int group, bool collapsed) {
  return IniWriteBool(iniPath, settings::kProfileListSection, std::to_string(group), collapsed);
}

}  // namespace reelsmith::app
