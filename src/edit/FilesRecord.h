// The job record of one file-list row: the source, its length, and every
// edit the user made to it (kept time range, crop margins, picture effects,
// watermark items). The row owns its record, and the record owns its
// watermark items and their fonts, so removing a row releases all of it.
//
// Threads: the main thread writes a record (adding files, the editing
// windows, the job builder at each start); during a run the conversion
// worker's frame hook reads it for every frame. The editing windows cannot
// open while a run is active, so no write meets those reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reelsmith::edit {

// Style bits of a text item's font.
enum TFontStyle : unsigned {
  fsBold = 1u << 0,
  fsItalic = 1u << 1,
  fsUnderline = 1u << 2,
  fsStrikeOut = 1u << 3,
};

// A font as a plain description, drawn by whoever renders the text.
struct TFontDescription {
  std::string Name = "Sans Serif";  // typeface
  int Size = 10;                    // points
  unsigned Style = 0;               // TFontStyle bits
  int Color = 0;                    // 0xBBGGRR

  bool operator==(const TFontDescription&) const = default;
};

enum TWatermarkKind : std::int32_t { wkText = 0, wkImage = 1 };

// One watermark item. Positions and sizes are pixels of the video frame as
// the watermark editor showed it (the frame size the frame hook receives);
// times are whole seconds on the frame hook's time scale.
struct TWmRec {
  // Text item.
  std::string Text;
  TFontDescription Font;
  std::int32_t TextLeft = 0;  // may be negative
  std::int32_t TextTop = 0;   // may be negative
  std::int32_t TextWidth = 0;
  std::int32_t TextHeight = 0;
  std::int32_t TextAlpha = 0;  // 0..255
  std::int32_t BackColor = 0;  // 0xBBGGRR
  bool BackFilled = false;     // false: the text is drawn over the picture

  // Image item: a bitmap file, drawn at its own size.
  std::string ImageFile;
  std::int32_t ImageLeft = 0;  // may be negative
  std::int32_t ImageTop = 0;   // may be negative
  std::int32_t ImageWidth = 0;   // as placed in the editor; stored only
  std::int32_t ImageHeight = 0;  // likewise
  std::int32_t ImageAlpha = 0;   // 0..255

  std::int32_t Kind = wkText;  // TWatermarkKind
  std::int32_t StartTime = 0;  // first second shown
  std::int32_t EndTime = 0;    // last second shown, inclusive

  bool operator==(const TWmRec&) const = default;
};

// The values of the picture effects that mean "unchanged": a new row gets
// them and the effect dialog's Reset restores them.
inline constexpr std::int32_t kNeutralBrightness = 255;
inline constexpr std::int32_t kNeutralContrast = 0;
inline constexpr std::int32_t kNeutralSaturation = 255;
inline constexpr std::int32_t kNeutralExposure = 0;

inline constexpr char kDefaultZoomMode[] = "lbox";

struct TlvFilesRecord {
  std::int32_t BatchIndex = 0;  // position within the files chosen in one add command
  std::string SourceFile;       // full path; the row's caption
  std::string DestFile;         // output path computed when the row was added
  std::int32_t LengthSeconds = 0;
  std::int64_t TrimStart = 0;   // microseconds from the start; 0: from the start
  std::int64_t TrimLength = 0;  // microseconds; 0: to the end of the source
  std::string ZoomMode = kDefaultZoomMode;  // "full", "lbox", "pan" or "center"
  // Margins removed from the source picture, in source pixels, always even.
  std::int32_t CropTop = 0;
  std::int32_t CropLeft = 0;
  std::int32_t CropBottom = 0;
  std::int32_t CropRight = 0;
  // The same margins in pixels of the picture the crop dialog displayed;
  // they only restore that dialog.
  std::int32_t ViewCropUp = 0;
  std::int32_t ViewCropLeft = 0;
  std::int32_t ViewCropDown = 0;
  std::int32_t ViewCropRight = 0;
  std::vector<TWmRec> WaterMarks;  // in list order
  std::int32_t Brightness = kNeutralBrightness;  // 0..512
  std::int32_t Contrast = kNeutralContrast;      // -100..100
  std::int32_t Saturation = kNeutralSaturation;  // 0..512
  std::int32_t Exposure = kNeutralExposure;      // -255..512
  // The crop dialog's "Process Added Text/Image" boxes; stored and restored only.
  bool ProcessText = false;
  bool ProcessImage = false;

  bool operator==(const TlvFilesRecord&) const = default;
};

// True when brightness, contrast and saturation are all at their neutral
// values; they are tested together. Exposure is tested on its own.
bool PictureValuesUnchanged(const TlvFilesRecord& record);

// Whether a conversion of the row needs the frame hook: a picture effect is
// set, or the first watermark item (only the first is looked at) has a text
// or an image file.
bool RequestsFrameHook(const TlvFilesRecord& record);

}  // namespace reelsmith::edit
