// The conversion job builder: how one file row, the current profile and
// the user's parameters for it become the conversion component's input and
// output records. It decides the container or target, the encoders and
// presets, bit rates, sample rate, channels, volume and frame rate, the
// output frame size and how the picture is fitted into it (zoom modes
// "full", "lbox", "pan" and "center"), the stream labels devices read
// (MPEG-4 level and FourCC, disc and DV aspect), the muxer's options, the
// source's tags and a sound file's cover picture, and the "as source" rule
// that keeps a source value only when the profile's choice list admits it.
#pragma once

#include <string>

#include "app/JobParameters.h"
#include "app/UserPrompt.h"
#include "component/VAvudaZOZ.h"
#include "edit/FilesRecord.h"

namespace reelsmith::app {

// Resets `Out` and gives it the row's output file name, its crop margins
// (all four when any is set) and its kept length.
void StartOutputOptions(const edit::TlvFilesRecord& rec, const std::string& fileName,
                        component::TOutputOptions& Out);

// Fills `Out`, which comes from StartOutputOptions, and, for a profile
// without video, the option lines of `In`. A user size that cannot be read
// asks kVideoSizeQuestion through `prompt`: Yes takes 320x240, No the
// source size. The record's zoom mode and crop margins shape the picture.
void BuildOutputOptions(const TJobParameters& parameters, const TSourceFacts& source,
                        const edit::TlvFilesRecord& rec, component::TOutputOptions& Out,
                        component::TInputOptions& In, TUserPrompt& prompt);

inline constexpr char kVideoSizeQuestion[] = "Error output Video Size.Use the default size 320x240?";

enum class TChoiceKind { AudioSampleRate, AudioBitRate, VideoBitRate };

// The "as source" range check: whether a source value (Hz, or bit/s for
// the bit rates, compared in kbit/s) lies within the range of the profile's
// list for that kind (ChoiceListRange). A list without a range, or with a
// bound that is not a number, admits nothing.
bool SourceFitsChoices(const TProfileValues& profile, TChoiceKind kind, int value);

// The codec an audio encoder name stands for. Settings files keep the
// names of encoders that the media libraries have since dropped or only
// offer as experimental; those are served by their successors here, the
// one place where a stored encoder name becomes a codec.
std::string AudioCodecForEncoder(const std::string& encoderName);

}  // namespace reelsmith::app
