// The settings file's keys, and the keys of the profile file's sections,
// declared once with their types and the default each reader applies.
// Every reader and writer goes through these descriptors and the INI
// layer; nothing is cached.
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

// A key of a profile's [formatInfo<code>] section; the section follows from
// the profile code at each access. The same section name exists in the
// settings file (the user's parameters) and in the profile file (lists and
// factory values); each descriptor below belongs to one of the two files.
struct ProfileSetting {
  const char* key;
  const char* fallback;
};

struct ProfileIntSetting {
  const char* key;
  int fallback;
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
// Codec threads of each conversion: a positive count; 0, a negative value
// or no number at all leaves the count to the media libraries, one thread
// per core.
inline constexpr IntSetting kThreads{kSection, "threads", 0};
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

// [formatInfo<code>] of both files: the position of the chosen entry in
// each of the profile's choice lists. In the settings file the user's
// choice (-1 for a typed value or none), in the profile file the factory
// choice that the profile dialog's Default selects.
namespace entries {
inline constexpr ProfileIntSetting kVideoSize{"iVideoSize", 0};
inline constexpr ProfileIntSetting kVideoBitRate{"iVideoBitRate", 0};
inline constexpr ProfileIntSetting kFrameRate{"iFrameRate", 0};
inline constexpr ProfileIntSetting kVideoEncoder{"iVideoEncoder", 0};
inline constexpr ProfileIntSetting kSampleRate{"iSampleRate", 0};
inline constexpr ProfileIntSetting kAudioBitRate{"iAudioBitRate", 0};
inline constexpr ProfileIntSetting kChannel{"iChannel", 0};
inline constexpr ProfileIntSetting kVolume{"iVolume", 0};
inline constexpr ProfileIntSetting kAudioEncoder{"iAudioEncoder", 0};
}  // namespace entries

// Settings file, [formatInfo<code>]: the user's parameters for a profile,
// written by the profile dialog's Ok (and by the job builder for a profile
// never opened there). Defaults are those the job builder applies.
namespace params {
inline constexpr ProfileSetting kDescription{"Description", ""};  // the profile's display name
// "320x240" or "as source"; "null" means never set.
inline constexpr ProfileSetting kVideoSize{"paraVideoSize", "null"};
inline constexpr ProfileSetting kVideoBitRate{"paraVideoBitRate", "512"};  // kbit/s or "as source"
inline constexpr ProfileSetting kFrameRate{"paraFrameRate", "29.97"};      // fps or "as source"
// An engine encoder name; empty for a profile without video.
inline constexpr ProfileSetting kVideoEncoder{"paraVideoEncoder", ""};
inline constexpr ProfileSetting kZoom{"paraZoom", "lbox"};  // "full", "lbox", "pan" or "center"
inline constexpr ProfileSetting kSampleRate{"paraSampleRate", "44100"};    // Hz or "as source"
inline constexpr ProfileSetting kAudioBitRate{"paraAudioBitRate", "128"};  // kbit/s, may be fractional
inline constexpr ProfileSetting kChannel{"paraChannel", "2"};              // "1", "2" or "as source"
// Gain in 256ths; "256" leaves the sound unchanged. An absent key leaves
// it unchanged too: a near-zero default would silence a profile whose
// volume list is empty.
inline constexpr ProfileSetting kVolume{"paraVolume", "256"};
// An engine encoder name. Absent, a profile without video takes
// kAudioEncoderWithoutVideo and a profile with video none.
inline constexpr ProfileSetting kAudioEncoder{"paraAudioEncoder", ""};
inline constexpr char kAudioEncoderWithoutVideo[] = "libfaac";
}  // namespace params

// Profile file, [formatInfo<code>]: what the program ships for a profile.
namespace profile {
// A container or target name; see the job builder.
inline constexpr ProfileSetting kFormat{"Format", "null"};
inline constexpr ProfileSetting kFileExt{"FileExt", "mp4"};  // without the dot
// Choice lists (ChoiceList.h); "null" marks a parameter that does not apply.
inline constexpr ProfileSetting kVideoSizeList{"VideoSize", "null"};
inline constexpr ProfileSetting kVideoBitRateList{"VideoBitRate", "null"};
inline constexpr ProfileSetting kFrameRateList{"FrameRate", "null"};
inline constexpr ProfileSetting kVideoEncoderList{"VideoEncoder", "null"};
inline constexpr ProfileSetting kAudioBitRateList{"AudioBitRate", "null"};
inline constexpr ProfileSetting kSampleRateList{"SampleRate", "null"};
inline constexpr ProfileSetting kAudioEncoderList{"AudioEncoder", "null"};
inline constexpr ProfileSetting kChannelList{"Channel", "null"};
inline constexpr ProfileSetting kVolumeList{"Volume", "null"};
// Used by the job builder when a source value does not fit the list.
inline constexpr ProfileSetting kFallbackSampleRate{"paraSampleRate", "44100"};
inline constexpr ProfileSetting kFallbackAudioBitRate{"paraAudioBitRate", "128"};
inline constexpr ProfileSetting kFallbackVideoBitRate{"paraVideoBitRate", "256"};
// For MPEG-4 Part 2 video, read by the job builder only: the FourCC the
// stream carries (empty: the encoder's own), and the device's peak rate
// (bit/s) and decoder buffer (bits); empty: no device limit.
inline constexpr ProfileSetting kVideoTag{"VideoTag", ""};
inline constexpr ProfileSetting kMpeg4MaxBitrate{"Mpeg4MaxBitrate", ""};
inline constexpr ProfileSetting kMpeg4BufferSize{"Mpeg4BufferSize", ""};
}  // namespace profile

// The H.264 extras: copied unchanged from the profile file into the
// settings file when the user's video encoder is H.264; same key in both.
// The job builder reads the copies in the settings file.
namespace h264 {
inline constexpr ProfileSetting kBitExact{"paraBitExact", ""};        // copied when "true" in any case
inline constexpr ProfileSetting kMaxBitrate{"paraMaxBitrate", ""};    // copied when a whole number > 0
inline constexpr ProfileSetting kBufferSize{"paraBufferSize", ""};    // likewise
inline constexpr ProfileSetting kLevel{"paraLevel", ""};              // likewise
inline constexpr ProfileSetting kQscale{"paraQscale", ""};            // likewise
inline constexpr ProfileSetting kGop{"paraGop", ""};                  // likewise
inline constexpr ProfileSetting kCoder{"paraCoder", ""};              // copied when a whole number >= 0
}  // namespace h264

}  // namespace settings

std::string ReadSetting(const std::string& iniPath, const TextSetting& setting);
int ReadSetting(const std::string& iniPath, const IntSetting& setting);
// The stored folder, or platform::DefaultOutputFolder() when absent.
std::string ReadSetting(const std::string& iniPath, const FolderSetting& setting);

bool WriteSetting(const std::string& iniPath, const TextSetting& setting, const std::string& value);
bool WriteSetting(const std::string& iniPath, const IntSetting& setting, int value);
bool WriteSetting(const std::string& iniPath, const FolderSetting& setting, const std::string& value);

// A key of profile `code`'s section in the settings or the profile file.
std::string ReadProfileSetting(const std::string& iniPath, int code, const ProfileSetting& setting);
int ReadProfileSetting(const std::string& iniPath, int code, const ProfileIntSetting& setting);
bool WriteProfileSetting(const std::string& iniPath, int code, const ProfileSetting& setting,
                         const std::string& value);
bool WriteProfileSetting(const std::string& iniPath, int code, const ProfileIntSetting& setting, int value);
// True when the file has profile `code`'s section.
bool HasProfileSection(const std::string& iniPath, int code);

// "volume" with values outside 0..128 read as 64.
int ReadVolume(const std::string& iniPath);

// [lstformat] "<group>": true when the catalogue group is collapsed; default true.
bool ReadGroupCollapsed(const std::string& iniPath, int group);
bool WriteGroupCollapsed(const std::string& iniPath, int group, bool collapsed);

}  // namespace reelsmith::app
