// The job builder's steps, one file per concern: the output size and the
// zoom modes (JobVideoFit.cpp), the audio rules (JobAudio.cpp), MPEG-4
// Part 2 (JobMpeg4.cpp), the muxer and the tags (JobContainer.cpp).
// Internal to the job builder.
#pragma once

#include <string>

#include "app/JobParameters.h"
#include "app/UserPrompt.h"
#include "component/VAvudaZOZ.h"
#include "edit/FilesRecord.h"

namespace reelsmith::app {

inline constexpr char kAsSource[] = "as source";

// Appends one engine option line to `Out.ExtOptions`; lines keep their order.
void AddOptionLine(const std::string& line, component::TOutputOptions& Out);

// --- Video ----------------------------------------------------------------

struct TFrameSize {
  int Width = 0;
  int Height = 0;
};

// The output size W x H from the user's "paraVideoSize": width "x" height
// (a side that is not a whole number takes the source's), snapped to the
// H.263 sizes for that encoder; "as source" the source size. A value
// without an "x" between two texts asks the size question.
TFrameSize ChooseOutputSize(const std::string& videoSize, const std::string& videoCodec,
                            const TSourceFacts& source, TUserPrompt& prompt);

// Fits the source picture into `size` by the record's zoom mode, setting
// the frame size, aspect and crop fields of `Out`. Returns the filter text
// that the mode needs (empty for none). An aspect already in `Out` (a disc
// target's or DV's) is the frame's display shape: every mode keeps it, and
// the letterbox fits the source's display shape into it.
std::string FitPicture(TFrameSize size, const TSourceFacts& source, const edit::TlvFilesRecord& rec,
                       component::TOutputOptions& Out);

// MPEG-4 Part 2 ("mpeg4", "libxvid") in a frame of `size`: the profile's
// FourCC; for "mpeg4" the Simple Profile level the size, frame rate and
// bit rate need, with a peak rate and decoder buffer within that level and
// the profile's device limit. Other encoders are left alone.
void ApplyMpeg4Rules(const TProfileValues& profile, const TSourceFacts& source, TFrameSize size,
                     component::TOutputOptions& Out);

// --- Container --------------------------------------------------------------

// For a profile without video, when the source has a cover picture and the
// muxer of `format` holds one (MP3, M4A): the output copies it beside the
// sound. True when it does; the caller then keeps the input's video open.
bool TakeCoverPicture(const std::string& format, const TSourceFacts& source, component::TOutputOptions& Out);

// Every output takes the source's tags; MP4-family files get their index
// ahead of the media data.
void ApplyContainerRules(const std::string& format, component::TOutputOptions& Out);

// --- Audio ----------------------------------------------------------------

// Channels, volume, sample rate (rule SR) and audio bit rate (rule AB).
void ApplyAudioRules(const TJobParameters& parameters, const TSourceFacts& source, component::TOutputOptions& Out);

}  // namespace reelsmith::app
