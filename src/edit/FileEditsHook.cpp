#include "FileEditsHook.h"

#include "edit/PictureEffects.h"
#include "edit/WaterMarks.h"

namespace reelsmith::edit {

void ApplyFileEdits(component::THookInfo& hook, const TlvFilesRecord& record) {
  const TPictureView picture = ViewOf(*hook.Bitmap);
  // Effects first: watermarks are never adjusted.
  if (!PictureValuesUnchanged(record))
    ApplyPictureAdjust(picture, record.Brightness, record.Contrast, record.Saturation);
  if (record.Exposure != kNeutralExposure) ApplyExposure(picture, static_cast<float>(record.Exposure));
  DrawWaterMarks(picture, record, hook.PTS / 1000000);
}

}  // namespace reelsmith::edit
