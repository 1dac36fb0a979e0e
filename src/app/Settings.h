// The settings file's keys, declared once with their types and the default
// each reader applies. Every reader and writer goes through these
// descriptors and the INI layer; nothing is cached.
#pragma once

#include <string>

namespace reelsmith::app {

struct TextSetting {
  const char* section;
  const char* key;
  const char* fallback;
};

struct IntSetting {
  const char* section;
  const char* key;
  int fallback;
};

// A folder key whose default is the platform's default output folder.
struct FolderSetting {
  const char* section;
  const char* key;
};

namespace settings {

inline constexpr char kSection[] = "settings";
inline constexpr char kProfileListSection[] = "lstformat";

inline constexpr FolderSetting kOutputDir{kSection, "OutPutDir"};
inline constexpr FolderSetting kSnapOutputDir{kSection, "SnapOutPutDir"};
inline constexpr IntSetting kFormatCode{kSection, "FormatCode", 1};
// The main window's default; the profile dialog reads with kFormatNameInDialog.
inline constexpr TextSetting kFormatName{kSection, "FormatName", "Apple iPod Video MPEG-4 Movie (*.mp4)"};
inline constexpr TextSetting kFormatNameInDialog{kSection, "FormatName", "iPod Video MPEG-4"};
// 0 idle, 1 normal, 2 lower, 3 lowest.
inline constexpr IntSetting kPriority{kSection, "priority", 1};
// 0..128; read through ReadVolume, which applies the out-of-range rule.
inline constexpr IntSetting kVolume{kSection, "volume", 0};
inline constexpr IntSetting kMute{kSection, "mute", 0};
inline constexpr IntSetting kSnapFullSize{kSection, "snapFullSize", 1};
inline constexpr IntSetting kSnapSmallSize{kSection, "snapSmallSize", 1};
inline constexpr IntSetting kSnapBmp{kSection, "snapBmp", 1};
inline constexpr IntSetting kSnapJpg{kSection, "snapJpg", 1};
inline constexpr IntSetting kJpegQuality{kSection, "jpgCmp", 30};

// The volume used when the stored one lies outside 0..128.
inline constexpr int kVolumeOutOfRange = 64;

}  // namespace settings

std::string ReadSetting(const std::string& iniPath, const TextSetting& setting);
int ReadSetting(const std::string& iniPath, const IntSetting& setting);
// The stored folder, or platform::DefaultOutputFolder() when absent.
std::string ReadSetting(const std::string& iniPath, const FolderSetting& setting);

bool WriteSetting(const std::string& iniPath, const TextSetting& setting, const std::string& value);
bool WriteSetting(const std::string& iniPath, const IntSetting& setting, int value);
bool WriteSetting(const std::string& iniPath, const FolderSetting& setting, const std::string& value);

// "volume" with values outside 0..128 read as 64.
int ReadVolume(const std::string& iniPath);

// [lstformat] "<group>": true when the catalogue group is collapsed; default true.
bool ReadGroupCollapsed(const std::string& iniPath, int group);
bool WriteGroupCollapsed(const std::string& iniPath, int group, bool collapsed);

}  // namespace reelsmith::app
