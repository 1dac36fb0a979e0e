/*
 * Keeps the catalogue's names in one constant array per group, and a table that ties each array to
 * its header and caption text. Every accessor goes through FindGroup, which checks the group index
 * against the table, so an unknown group or code yields an empty view instead of an error.
 * ProfileNameByCode splits a code into a group (code / 100) and a position (code % 100), then
 * checks the position against that group's length.
 */
#include "ProfileCatalogue.h"

#include <array>

namespace reelsmith::app {
namespace {

using namespace std::string_view_literals;

// The names are user-visible and stored in the settings file as the current
// profile ("FormatName"), so they must stay byte for byte as released,
// spelling slips included: a renamed entry would no longer match what users
// have stored.
constexpr std::array kAppleIPod{
    "iPod Video MPEG-4 (*.mp4)"sv,
    "iPod Video H.264 (*.mp4)"sv,
    "iPod MPEG-4 Excellent (320 x 240)(*.mp4)"sv,
    "iPod MPEG-4 Normal (320 x 240)(*.mp4)"sv,
    "iPod MPEG-4 Mini (320 x 240)(*.mp4)"sv,
    "iPod Touch MPEG-4 Excellent (*.mp4)"sv,
    "iPod Touch MPEG-4 (480 x 320) (*.mp4)"sv,
    "iPod Touch MPEG-4 (320 x 240) (*.mp4)"sv,
    "iPod Touch MPEG-4 Wide Screen (*.mp4)"sv,
};

// A name's index in its array is its position in the code: the third iPhone name, for instance,
// has code ProfileCode(1, 2) = 102.
constexpr std::array kAppleIPhone{
    "iPhone MPEG-4 Extra Video (*.mp4)"sv,
    "iPhone MPEG-4 Wide Screen (*.mp4)"sv,
    "iPhone MPEG-4 Movie (*.mp4)"sv,
    "iPhone Movie for 480p TV Out (*.mp4)"sv,
    "iPhone Movie for 576p TV Out (*.mp4)"sv,
};

constexpr std::array kAppleTv{
    "Apple TV (640 x 480) MPEG-4 Excellent (*.mp4)"sv,
    "Apple TV (640 x 480) MPEG-4 Normal (*.mp4)"sv,
    "Apple TV (640 x 480) MPEG-4 Mini (*.mp4)"sv,
    "Apple H.264 (320 x 240) (*.mp4)"sv,
    "Apple H.264 480P (640 x 480) (*.mp4)"sv,
    "Apple H.264 720p (1280 x 720) (*.mp4)"sv,
};

constexpr std::array kQuickTime{
    "MOV - Quick Time Video (*.mov)"sv,
};

constexpr std::array kGeneralVideo{
    "MPEG-1 Video (*.mpg)"sv,
    "MPEG-2 Video (*.mpg)"sv,
    "MPEG-4 Video (*.mp4)"sv,
    "H.264/MPEG-4 AVC Video (*.mp4)"sv,
    "AVI Video (*.avi)"sv,
    "WMV Video (*.wmv)"sv,
    "Divx Video (*.avi)"sv,
    "Xvid Video (*.avi)"sv,
    "DV - NTSC -Digital Video Format (*.dv)"sv,
    "DV - PAL -Digital Video Format (*.dv)"sv,
};

constexpr std::array kGeneralAudio{
    "MP3 MPEG Layer-3 Audio (*.mp3)"sv,
    "AAC Advenced Audio Codec (*.aac)"sv,
    "M4A MPEG-4 Audio (*.m4a)"sv,
    "WMA - Windows Meida Audio (*.wma)"sv,
    "WAV - Waveform Audio (*.wav)"sv,
    "OGG Vorbis Audio Codec (*.ogg)"sv,
    "AC-3 Audio Codec (*.ac3)"sv,
};

struct Group {
  std::string_view header;
  std::string_view caption;
  std::span<const std::string_view> profiles;
};

// The index in this table is the group number, the hundreds of a code. Moving a group or a name
// would change codes and so the formatInfo sections they point to.
constexpr std::array<Group, kProfileGroupCount> kGroups{{
    {"Apple iPod", "Apple iPod", kAppleIPod},
    {"Apple iPhone", "Apple iPhone", kAppleIPhone},
    {"Apple TV", "Apple TV", kAppleTv},
    {"Quick Time Video - MOV", "", kQuickTime},
    {"General Video formates", "", kGeneralVideo},
    {"General Audio formates", "", kGeneralAudio},
}};

const Group* FindGroup(int group) {
  return group >= 0 && group < kProfileGroupCount ? &kGroups[static_cast<size_t>(group)] : nullptr;
}

}  // namespace

std::string_view GroupHeaderText(int group) {
  const Group* found = FindGroup(group);
  return found ? found->header : std::string_view{};
}

std::string_view GroupCaptionText(int group) {
  const Group* found = FindGroup(group);
  return found ? found->caption : std::string_view{};
}

std::span<const std::string_view> GroupProfiles(int group) {
  const Group* found = FindGroup(group);
  return found ? found->profiles : std::span<const std::string_view>{};
}

// Code 403 gives group 4 (general video) and position 3, the H.264/MPEG-4 AVC name. Code 410 gives
// position 10, past that group's ten names, and so returns empty, as does any negative code.
std::string_view ProfileNameByCode(int code) {
  if (code < 0) return {};
  const auto profiles = GroupProfiles(code / 100);
  const auto position = static_cast<size_t>(code % 100);
  return position < profiles.size() ? profiles[position] : std::string_view{};
}

// Code 102 gives "formatInfo102"; the code is not checked against the catalogue.
std::string FormatInfoSection(int code) { return "formatInfo" + std::to_string(code); }

}  // namespace reelsmith::app
