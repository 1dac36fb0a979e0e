/*
 * Translates the profile dialog's entry texts into the values stored for encoding, and writes a
 * profile's choices into its formatInfo section of the settings file. FactoryChoices builds the
 * choices from the profile file, pairing each choice list with its stored default index.
 * StoreProfileChoices writes the entry indices, the plain texts and the translated encoder,
 * channel and volume values. The GSM audio entry then overrides the sample rate and channels, and
 * the H.264 video entry copies extra H.264 keys. StoreFactoryChoicesWhenMissing writes factory
 * choices only for a profile whose section is absent.
 */
#include "ProfileChoices.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/ChoiceList.h"
#include "app/IniFile.h"
#include "app/ProfileCatalogue.h"
#include "app/Settings.h"
#include "app/TextValues.h"

namespace reelsmith::app {
namespace {

using TEntryName = std::pair<std::string_view, std::string_view>;

// Pairs of (entry text in lower case, encoder name written to the settings file). Lookups compare
// whole strings exactly, so StoreProfileChoices lower-cases the dialog text first; an unlisted
// entry yields nullopt.
constexpr std::array<TEntryName, 27> kVideoEncoderEntries{{
    {"mpeg-4", "mpeg4"},         {"3gp", "3gp"},           {"3g2", "3g2"},           {"xvid", "libxvid"},
    {"mov", "mov"},              {"wmv1", "wmv1"},         {"wmv2", "wmv2"},         {"wmv3", "wmv3"},
    {"flv", "flv"},              {"swf", "swf"},           {"msmpeg4", "msmpeg4"},   {"msmpeg4v1", "msmpeg4v1"},
    {"msmpeg4v2", "msmpeg4v2"},  {"mpeg1video", "mpeg1video"}, {"mpeg2video", "mpeg2video"}, {"h263", "h263"},
    {"h263p", "h263p"},          {"rawvideo", "rawvideo"}, {"rv10", "rv10"},         {"rv20", "rv20"},
    {"dvvideo", "dvvideo"},      {"huffyuv", "huffyuv"},   {"ljpeg", "ljpeg"},       {"mjpeg", "mjpeg"},
    {"svq1", "svq1"},            {"zlib", "zlib"},         {"h264", "libx264"},
}};

// "pcm_mulaw " carries a trailing blank in the shipped entry texts.
constexpr std::array<TEntryName, 28> kAudioEncoderEntries{{
    {"mp3", "libmp3lame"},
    {"ogg", "vorbis"},
    {"mp2", "mp2"},
    {"aac", "libfaac"},
    {"ac-3", "ac3"},
    {"flac", "flac"},
    {"alac", "alac"},
    {"libamr_nb", "libopencore_amrnb"},
    {"adpcm_swf", "adpcm_swf"},
    {"adpcm_yamaha", "adpcm_yamaha"},
    {"pcm-8bit", "pcm_s8"},
    {"pcm-16bit", "pcm_s16be"},
    {"pcm-24bit", "pcm_s24be"},
    {"pcm-32bit", "pcm_s32be"},
    {"ccitt a-law(8-bit)", "pcm_alaw"},
    {"ccitt mu-law(8-bit)", "pcm_mulaw"},
    {"ima adpcm(4-bit)", "adpcm_ima_qt"},
    {"gsm", "libgsm"},
    {"pcm_s16", "pcm_s16le"},
    {"pcm_u16", "pcm_u16le"},
    {"pcm_alaw", "pcm_alaw"},
    {"pcm_mulaw ", "pcm_mulaw"},
    {"adpcm_ms", "adpcm_ms"},
    {"adpcm_ima_wav", "adpcm_ima_wav"},
    {"wma1", "wmav1"},
    {"wma2", "wmav2"},
    {"pcm-32bit float", "pcm_f32be"},
    {"pcm-64bit float", "pcm_f64be"},
}};

// Looked up with the dialog text as it is, not lower-cased, so only these exact spellings store a
// channel value.
constexpr std::array<TEntryName, 3> kChannelEntries{{
    {"as source", "as source"},
    {"mono 1 channel", "1"},
    {"stereo 2 channels", "2"},
}};

// Volume percentages offered and the gain in 256ths each stores.
constexpr std::array<std::pair<int, std::string_view>, 12> kVolumeEntries{{
    {25, "64"}, {50, "128"}, {75, "192"}, {100, "256"}, {125, "320"}, {150, "384"},
    {175, "448"}, {200, "512"}, {250, "640"}, {300, "768"}, {350, "896"}, {400, "1024"},
}};

// GSM is narrow-band mono: the encoder takes nothing else.
constexpr char kGsmEntry[] = "gsm";
// Written after the dialog's sample rate and channel texts, so these values replace whatever the
// user picked there.
constexpr char kGsmSampleRate[] = "8000";
constexpr char kGsmChannels[] = "1";
constexpr char kH264Entry[] = "h264";

// Linear search on the first member; the first matching pair wins, and its second member is
// returned as a new string.
template <std::size_t N>
std::optional<std::string> Translate(const std::array<TEntryName, N>& table, std::string_view entry) {
  const auto found = std::ranges::find(table, entry, &TEntryName::first);
  return found == table.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// The profile file holds each list and, separately, the index of its default entry. A missing
// list, or an index outside it such as 3 in a three-item list, gives a default-constructed choice.
TComboChoice SelectFactoryEntry(const std::string& profileIniPath, int code, const ProfileSetting& list,
                                const ProfileIntSetting& entry) {
  const std::optional<TChoiceItems> items = ReadChoiceList(profileIniPath, code, list.key);
  const int position = ReadProfileSetting(profileIniPath, code, entry);
  if (!items || position < 0 || position >= static_cast<int>(items->size())) return {};
  return {position, (*items)[static_cast<std::size_t>(position)]};
}

// Drops the last character of the text and looks up the rest as a percentage: "150%" gives 150 and
// so the gain "384". A percentage not in the table, or a rest that ParseWholeInteger rejects,
// yields nullopt, and no volume is written.
std::optional<std::string> VolumeGain(const std::string& entryText) {
  if (entryText.empty()) return std::nullopt;
  int percent = 0;
  if (!ParseWholeInteger(entryText.substr(0, entryText.size() - 1), percent)) return std::nullopt;
  const auto found = std::ranges::find(kVolumeEntries, percent, &std::pair<int, std::string_view>::first);
  return found == kVolumeEntries.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Copies an H.264 key from the profile section into the settings section only when it is present
// and passes its check. Bit-exact must read "true" in any case, the five numeric keys must be
// above 0, and the coder may be 0 or more. A key that fails keeps whatever the settings section
// already holds.
void CopyH264Extras(const std::string& settingsIniPath, const std::string& profileIniPath, int code) {
  namespace h264 = settings::h264;
  auto copyWhen = [&](const ProfileSetting& setting, auto acceptable) {
    const std::string value = ReadProfileSetting(profileIniPath, code, setting);
    if (!value.empty() && acceptable(value)) WriteProfileSetting(settingsIniPath, code, setting, value);
  };
  auto wholeAbove = [](int minimum) {
    return [minimum](const std::string& value) {
      int number = 0;
      return ParseWholeInteger(value, number) && number > minimum;
    };
  };
  copyWhen(h264::kBitExact, [](const std::string& value) { return AsciiLower(value) == "true"; });
  for (const ProfileSetting* setting : {&h264::kMaxBitrate, &h264::kBufferSize, &h264::kLevel, &h264::kQscale,
                                        &h264::kGop})
    copyWhen(*setting, wholeAbove(0));
  copyWhen(h264::kCoder, wholeAbove(-1));
}

}  // namespace

std::optional<std::string> VideoEncoderForEntry(std::string_view entry) {
  return Translate(kVideoEncoderEntries, entry);
}

std::optional<std::string> AudioEncoderForEntry(std::string_view entry) {
  return Translate(kAudioEncoderEntries, entry);
}

// Zoom is set to full here; StoreFactoryChoicesWhenMissing then replaces it so that no zoom key is
// stored.
TProfileChoices FactoryChoices(const std::string& profileIniPath, int code) {
  namespace profile = settings::profile;
  namespace entries = settings::entries;
  auto select = [&](const ProfileSetting& list, const ProfileIntSetting& entry) {
    return SelectFactoryEntry(profileIniPath, code, list, entry);
  };
  TProfileChoices choices;
  choices.VideoSize = select(profile::kVideoSizeList, entries::kVideoSize);
  choices.VideoBitRate = select(profile::kVideoBitRateList, entries::kVideoBitRate);
  choices.FrameRate = select(profile::kFrameRateList, entries::kFrameRate);
  choices.VideoEncoder = select(profile::kVideoEncoderList, entries::kVideoEncoder);
  choices.SampleRate = select(profile::kSampleRateList, entries::kSampleRate);
  choices.AudioBitRate = select(profile::kAudioBitRateList, entries::kAudioBitRate);
  choices.Channel = select(profile::kChannelList, entries::kChannel);
  choices.Volume = select(profile::kVolumeList, entries::kVolume);
  choices.AudioEncoder = select(profile::kAudioEncoderList, entries::kAudioEncoder);
  choices.Zoom = zeFull;
  return choices;
}

// Writes the description, the entry indices, the plain texts, then the translated values. The
// order counts: the GSM overrides come after the sample rate and channel writes, so they win.
void StoreProfileChoices(const std::string& settingsIniPath, const std::string& profileIniPath, int code,
                         const std::string& name, const TProfileChoices& choices) {
  namespace params = settings::params;
  namespace entries = settings::entries;
  auto write = [&](const ProfileSetting& setting, const std::string& value) {
    WriteProfileSetting(settingsIniPath, code, setting, value);
  };
  write(params::kDescription, name);

  const std::pair<const ProfileIntSetting*, const TComboChoice*> entryKeys[] = {
      {&entries::kVideoSize, &choices.VideoSize},     {&entries::kVideoBitRate, &choices.VideoBitRate},
      {&entries::kVideoEncoder, &choices.VideoEncoder}, {&entries::kFrameRate, &choices.FrameRate},
      {&entries::kSampleRate, &choices.SampleRate},   {&entries::kAudioBitRate, &choices.AudioBitRate},
      {&entries::kChannel, &choices.Channel},         {&entries::kVolume, &choices.Volume},
      {&entries::kAudioEncoder, &choices.AudioEncoder},
  };
  // Every entry index is written, including for a choice whose text fails to translate below and
  // so stores no value.
  for (const auto& [key, choice] : entryKeys) WriteProfileSetting(settingsIniPath, code, *key, choice->Entry);

  write(params::kVideoSize, choices.VideoSize.Text);
  write(params::kVideoBitRate, choices.VideoBitRate.Text);
  write(params::kFrameRate, choices.FrameRate.Text);
  constexpr std::array<const char*, 4> kZoomNames{"full", "lbox", "pan", "center"};
  // An index outside 0..3 writes no zoom key, so any zoom already stored in the section stays.
  if (choices.Zoom >= 0 && choices.Zoom < static_cast<int>(kZoomNames.size()))
    write(params::kZoom, kZoomNames[static_cast<std::size_t>(choices.Zoom)]);

  // Lower-cased to match the table. An unlisted entry writes no encoder and also skips the H.264
  // extras.
  const std::string videoEntry = AsciiLower(choices.VideoEncoder.Text);
  if (const auto encoder = VideoEncoderForEntry(videoEntry)) {
    write(params::kVideoEncoder, *encoder);
    if (videoEntry == kH264Entry) CopyH264Extras(settingsIniPath, profileIniPath, code);
  }

  write(params::kSampleRate, choices.SampleRate.Text);
  write(params::kAudioBitRate, choices.AudioBitRate.Text);
  if (const auto channels = Translate(kChannelEntries, choices.Channel.Text)) write(params::kChannel, *channels);
  if (const auto gain = VolumeGain(choices.Volume.Text)) write(params::kVolume, *gain);

  const std::string audioEntry = AsciiLower(choices.AudioEncoder.Text);
  if (const auto encoder = AudioEncoderForEntry(audioEntry)) {
    write(params::kAudioEncoder, *encoder);
    if (audioEntry == kGsmEntry) {
      write(params::kSampleRate, kGsmSampleRate);
      write(params::kChannel, kGsmChannels);
    }
  }
}

// Returns false without writing when the settings file already has this profile's section, so
// stored user choices are kept. Otherwise it writes the factory choices under the catalogue name
// and returns true.
bool StoreFactoryChoicesWhenMissing(const std::string& settingsIniPath, const std::string& profileIniPath,
                                    int code) {
  if (HasProfileSection(settingsIniPath, code)) return false;
  TProfileChoices choices = FactoryChoices(profileIniPath, code);
  // No zoom is stored, so the job builder's own default (letterbox) keeps
  // the picture's shape; "&Default"'s full screen stretches it.
  choices.Zoom = zeNone;
  StoreProfileChoices(settingsIniPath, profileIniPath, code, std::string(ProfileNameByCode(code)), choices);
  return true;
}

}  // namespace reelsmith::app
