#include "edit/FileEditsHook.h"

#include "edit/PictureEffects.h"
#include "edit/WaterMarks.h"

namespace reelsmith::edit {

void ApplyFileEdits(component::THookInfo& hook, const TlvFilesRecord& record) {
  const TPictureView picture = ViewOf(*hook.Bitmap);
  // Effects first: watermarks are never adjusted.
  const bool adjust = !PictureValuesUnchanged(record);
  const bool expose = record.Exposure != kNeutralExposure;
  const auto exposure = static_cast<float>(record.Exposure);
  if (adjust && expose)
    ApplyPictureAdjustAndExposure(picture, record.Brightness, record.Contrast, record.Saturation, exposure);
  else if (adjust)
    ApplyPictureAdjust(picture, record.Brightness, record.Contrast, record.Saturation);
  else if (expose)
    ApplyExposure(picture, exposure);
  DrawWaterMarks(picture, record, hook.PTS / 1000000);
}

}  // namespace reelsmith::edit
