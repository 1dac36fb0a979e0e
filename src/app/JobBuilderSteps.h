// The job builder's steps, one file per concern: the output size and the
// zoom modes (JobVideoFit.cpp), the audio rules (JobAudio.cpp). Internal
// to the job builder.
#pragma once

#include <string>

#include "app/JobParameters.h"
#include "app/UserPrompt.h"
#include "component/VAvudaZOZ.h"
#include "edit/FilesRecord.h"

namespace reelsmith::app {

inline constexpr char kAsSource[] = "as source";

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
// that the mode needs (empty for none).
std::string FitPicture(TFrameSize size, const TSourceFacts& source, const edit::TlvFilesRecord& rec,
                       component::TOutputOptions& Out);

// --- Audio ----------------------------------------------------------------

// Channels, volume, sample rate (rule SR) and audio bit rate (rule AB).
void ApplyAudioRules(const TJobParameters& parameters, const TSourceFacts& source, component::TOutputOptions& Out);

}  // namespace reelsmith::app
