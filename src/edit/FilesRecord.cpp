/*
 * Tests on a file row's record: neutral picture values, and whether a conversion needs the frame
 * hook.
 */
#include "FilesRecord.h"

namespace reelsmith::edit {

bool PictureValuesUnchanged(const TlvFilesRecord& record) {
  return record.Brightness == kNeutralBrightness && record.Contrast == kNeutralContrast &&
         record.Saturation == kNeutralSaturation;
}

bool RequestsFrameHook(const TlvFilesRecord& record) {
  if (!PictureValuesUnchanged(record) || record.Exposure != kNeutralExposure) return true;
  // Later watermark items are ignored, even when the first is empty.
  if (record.WaterMarks.empty()) return false;
  const TWmRec& first = record.WaterMarks.front();
  return !first.Text.empty() || !first.ImageFile.empty();
}

}  // namespace reelsmith::edit
