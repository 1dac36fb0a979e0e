// A profile's parameters as the profile dialog holds them: for each of the
// nine choice lists of the profile file the selected entry and the text
// shown, and the zoom entry. The dialog's "&Default" selects the factory
// entries; its "&Ok" stores the choices in the settings file's section of
// the profile, translating the entry texts into engine encoder names,
// channel counts and gains. The job builder uses the same two steps for a
// profile that was never opened in the dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace reelsmith::app {

struct TComboChoice {
  int Entry = -1;    // selected position in the list; -1 typed or nothing selected
  std::string Text;  // the selected entry's text, or the typed text
};

enum TZoomEntry : int { zeFull = 0, zeLetterbox = 1, zePanAndScan = 2, zeCentre = 3, zeNone = -1 };

struct TProfileChoices {
  TComboChoice VideoSize, VideoBitRate, FrameRate, VideoEncoder;
  TComboChoice SampleRate, AudioBitRate, Channel, Volume, AudioEncoder;
  int Zoom = zeFull;  // TZoomEntry
};

// "&Default": the factory entries of profile `code` ("iVideoSize" ... in
// the profile file, default 0) selected in the lists; an entry outside its
// list selects nothing. Zoom: full screen.
TProfileChoices FactoryChoices(const std::string& profileIniPath, int code);

// "&Ok", as far as the profile's section goes: writes [formatInfo<code>]
// of the settings file from `choices` ("Description" := name). Entries
// whose text has no translation write nothing for that key, leaving what
// was stored; an H.264 video encoder also copies the profile file's H.264
// extras.
void StoreProfileChoices(const std::string& settingsIniPath, const std::string& profileIniPath, int code,
                         const std::string& name, const TProfileChoices& choices);

// For a profile the user never opened in the dialog (no section in the
// settings file): stores its factory choices as "&Default" then "&Ok"
// would, under the catalogue's name of the profile, except the zoom, which
// stays unstored so that the picture keeps its shape. True when it wrote.
bool StoreFactoryChoicesWhenMissing(const std::string& settingsIniPath, const std::string& profileIniPath,
                                    int code);

// The engine encoder names stored for the dialog's encoder entries, by the
// entry's text in lower case; nullopt for a text without one.
std::optional<std::string> VideoEncoderForEntry(std::string_view entry);
std::optional<std::string> AudioEncoderForEntry(std::string_view entry);

}  // namespace reelsmith::app
