// Watermark items drawn into video frames: each visible item of a record,
// in list order, blended at its own size and place in source pixels.
// Text is rendered with the toolkit's painter, so a QGuiApplication must
// exist (in any thread) before the first text item is drawn.
#pragma once

#include <cstdint>
#include <string>

#include "edit/FilesRecord.h"
#include "edit/PictureView.h"
#include "platform/BandPool.h"

namespace reelsmith::edit {

// Blends all of `source` into `target` with its top-left corner at (x, y)
// of the target (either may be negative): each channel becomes
// (d × (256 − a) + s × a) >> 8. What falls outside the target is left out.
// An opacity outside 0..255 is taken as the nearest end. Given a band pool,
// the rows are split into its bands, with the same result.
void BlendPicture(const TPictureView& target, const TPictureView& source, int x, int y, int opacity,
                  platform::TBandPool* bands = nullptr);

// Whether the item is drawn at whole second t: StartTime ≤ t ≤ EndTime.
bool IsWaterMarkVisible(const TWmRec& item, std::int64_t seconds);

// Draws one item onto the picture whatever its seconds: a text item with
// text, an image item with a file; anything else draws nothing. Throws
// std::runtime_error when an image item's file cannot be loaded. The
// watermark editor composes its preview with this, so that it shows what
// the conversion draws.
void DrawWaterMark(const TPictureView& picture, const TWmRec& item, platform::TBandPool* bands = nullptr);

// Draws the record's items visible at whole second `seconds` onto the
// picture, index 0 first. Throws std::runtime_error when an image item's
// file cannot be loaded (the frame may then be partly drawn). An image file
// is read once and kept while its size and time of change stay the same.
// Given a band pool, the blending is split into its bands (text is rendered
// in the calling thread), with the same result.
void DrawWaterMarks(const TPictureView& picture, const TlvFilesRecord& record, std::int64_t seconds,
                    platform::TBandPool* bands = nullptr);

// The box a text item needs for `text` on one line in `font`, in pixels.
struct TTextBox {
  int width = 0;
  int height = 0;
};
TTextBox MeasureWaterMarkText(const std::string& text, const TFontDescription& font);

}  // namespace reelsmith::edit
