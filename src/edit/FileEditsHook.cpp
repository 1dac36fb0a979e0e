#include "edit/FileEditsHook.h"

#include "edit/PictureEffects.h"
#include "edit/WaterMarks.h"

namespace reelsmith::edit {

void ApplyFileEdits(component::THookInfo& hook, const TlvFilesRecord& record) {
  const TPictureView picture = ViewOf(*hook.Bitmap);
  // The bands of the task whose hook this is, when it lends them.
  platform::TBandPool* const bands = platform::TLentBands::Current();
  // Effects first: watermarks are never adjusted.
  const bool adjust = !PictureValuesUnchanged(record);
  const bool expose = record.Exposure != kNeutralExposure;
  const auto exposure = static_cast<float>(record.Exposure);
  if (adjust && expose)
    ApplyPictureAdjustAndExposure(picture, record.Brightness, record.Contrast, record.Saturation, exposure, bands);
  else if (adjust)
    ApplyPictureAdjust(picture, record.Brightness, record.Contrast, record.Saturation, bands);
  else if (expose)
    ApplyExposure(picture, exposure, bands);
  DrawWaterMarks(picture, record, hook.PTS / 1000000, bands);
}

}  // namespace reelsmith::edit
