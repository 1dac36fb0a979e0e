/*
 * Runs one file row's edits on a decoded frame inside the conversion's hook. Picture values are
 * applied first, through one of three effect calls chosen by which values differ from neutral.
 * Watermarks are then drawn at the frame's whole second, using the bands the engine lends the hook
 * thread, if it lends any.
 */
#include "edit/FileEditsHook.h"

#include "edit/PictureEffects.h"
#include "edit/WaterMarks.h"

namespace reelsmith::edit {

void ApplyPictureValues(const TPictureView& picture, std::int32_t brightness, std::int32_t contrast,
                        std::int32_t saturation, std::int32_t exposure, platform::TBandPool* bands) {
  const bool adjust =
      brightness != kNeutralBrightness || contrast != kNeutralContrast || saturation != kNeutralSaturation;
  const bool expose = exposure != kNeutralExposure;
  const auto exposureValue = static_cast<float>(exposure);
  // Both kinds together use one combined call; for example, brightness 255, contrast 0, saturation
  // 255 and exposure 40 give only ApplyExposure.
  if (adjust && expose)
    ApplyPictureAdjustAndExposure(picture, brightness, contrast, saturation, exposureValue, bands);
  else if (adjust)
    ApplyPictureAdjust(picture, brightness, contrast, saturation, bands);
  else if (expose)
    ApplyExposure(picture, exposureValue, bands);
}

void ApplyFileEdits(component::THookInfo& hook, const TlvFilesRecord& record) {
  const TPictureView picture = ViewOf(*hook.Bitmap);
  // The bands of the task whose hook this is, when it lends them.
  platform::TBandPool* const bands = platform::TLentBands::Current();
  // Effects first: watermarks are never adjusted.
  ApplyPictureValues(picture, record.Brightness, record.Contrast, record.Saturation, record.Exposure, bands);
  // Dividing the hook's PTS by a million truncates to whole seconds, so 2,500,000 becomes second 2
  // and the item is tested against StartTime and EndTime.
  DrawWaterMarks(picture, record, hook.PTS / 1000000, bands);
}

}  // namespace reelsmith::edit
