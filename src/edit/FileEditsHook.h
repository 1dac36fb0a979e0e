// What a conversion's frame hook does for one file: the file's picture
// values, then its watermarks, on the decoded frame. The desktop window's
// hook handler and the command line run this same function.
#pragma once

#include "component/VAvudaZOZ.h"
#include "edit/FilesRecord.h"
#include "edit/PictureView.h"
#include "platform/BandPool.h"

namespace reelsmith::edit {

// The picture values on `picture` as a conversion applies them: the
// adjustment only when brightness, contrast or saturation differs from its
// neutral value, the exposure only when it is not 0. The crop dialog's
// output view runs this too, so that it shows what the conversion makes.
void ApplyPictureValues(const TPictureView& picture, std::int32_t brightness, std::int32_t contrast,
                        std::int32_t saturation, std::int32_t exposure, platform::TBandPool* bands = nullptr);

// Applies `record`'s edits to `hook.Bitmap` at the frame's whole second, in
// the bands of the pool the engine lends the calling thread for its hook
// (platform::TLentBands), if any. Leaves Update and StopHook as delivered;
// an exception (an image file that cannot be loaded) goes to the converter,
// which logs it and keeps the frame as decoded.
void ApplyFileEdits(component::THookInfo& hook, const TlvFilesRecord& record);

}  // namespace reelsmith::edit
