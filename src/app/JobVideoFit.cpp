// The output frame size and the four zoom modes. Ratios are compared as
// computed in extended precision, the arithmetic these rules were tuned
// with; pads and crops stay even.
#include <algorithm>
#include <string_view>

#include "app/JobBuilder.h"
#include "app/JobBuilderSteps.h"
#include "app/TextValues.h"

namespace reelsmith::app {
namespace {

constexpr TFrameSize kQuestionDefaultSize{320, 240};
// The sizes the H.263 encoder takes that the profiles offer; any other
// user size is snapped for that encoder. Matched as a substring, so a
// part of a listed size counts as listed.
constexpr std::string_view kH263Sizes = "704x576,352x288,176x144,160x120,128x96";
constexpr TFrameSize kCif{352, 288};
constexpr TFrameSize k4Cif{704, 576};

TFrameSize SnapToH263(TFrameSize size) {
  if (176 < size.Width && size.Width <= 352) size = kCif;
  if (352 < size.Width && size.Width <= 704) size = k4Cif;
  if (size.Width > 704) size = k4Cif;
  return size;
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }
std::string AspectText(int width, int height) { return std::to_string(width) + ":" + std::to_string(height); }

struct TPads {
  int Top = 0, Bottom = 0, Left = 0, Right = 0;
};

// Even pads taken from a quarter of the difference between the frame and
// the proportionally scaled picture, so the picture may be stretched by up
// to 3 pixels.
int VerticalPad(TFrameSize size, TFrameSize source) {
  const TReal r1 = static_cast<TReal>(source.Width) / size.Width;
  const int h = TruncateToInt(source.Height / r1);
  return 2 * ((size.Height - 2 * (h / 2)) / 4);
}

int HorizontalPad(TFrameSize size, TFrameSize source) {
  const TReal r2 = static_cast<TReal>(source.Height) / size.Height;
  const int w = TruncateToInt(source.Width / r2);
  return 2 * ((size.Width - 2 * (w / 2)) / 4);
}

// Bars above and below a picture wider than the frame, beside one narrower.
TPads LetterboxPads(TFrameSize size, TFrameSize source) {
  const TReal r1 = static_cast<TReal>(source.Width) / size.Width;
  const TReal r2 = static_cast<TReal>(source.Height) / size.Height;
  TPads pads;
  // Equal ratios take both pairs of pads.
  if (r1 >= r2) pads.Top = pads.Bottom = VerticalPad(size, source);
  if (r1 <= r2) pads.Left = pads.Right = HorizontalPad(size, source);
  return pads;
}

struct TCrops {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Any() const { return Left > 0 || Top > 0 || Right > 0 || Bottom > 0; }
};

void FitFull(TFrameSize size, const TCrops& crops, component::TOutputOptions& Out) {
  if (crops.Any()) {
    Out.CropTop = crops.Top;
    Out.CropBottom = crops.Bottom;
    Out.CropLeft = crops.Left;
    Out.CropRight = crops.Right;
  }
  Out.FrameSize = SizeText(size.Width, size.Height);
  Out.Aspect = AspectText(size.Width, size.Height);
}

// Pads are measured on the uncropped source. A cropped picture keeps the
// crop fields the caller set and gets its own crop and scale filters.
std::string FitLetterbox(TFrameSize size, TFrameSize source, const TCrops& crops, component::TOutputOptions& Out) {
  const bool sameSize = size.Width == source.Width && size.Height == source.Height;
  const TPads pads = sameSize ? TPads{} : LetterboxPads(size, source);
  const int innerWidth = size.Width - pads.Left - pads.Right;
  const int innerHeight = size.Height - pads.Top - pads.Bottom;
  Out.Aspect = AspectText(innerWidth, innerHeight);
  const std::string pad = "pad=" + std::to_string(size.Width) + ":" + std::to_string(size.Height) + ":" +
                          std::to_string(pads.Left) + ":" + std::to_string(pads.Top);
  if (!crops.Any()) {
    Out.FrameSize = SizeText(innerWidth, innerHeight);
    return pad;
  }
  // Named arguments: the crop filter's order of unnamed ones has changed
  // between library generations.
  const std::string crop = "crop=w=" + std::to_string(source.Width - crops.Left - crops.Right) +
                           ":h=" + std::to_string(source.Height - crops.Top - crops.Bottom) +
                           ":x=" + std::to_string(crops.Left) + ":y=" + std::to_string(crops.Top);
  const std::string scale = "scale=" + std::to_string(innerWidth) + ":" + std::to_string(innerHeight);
  return crop + "," + scale + "," + pad;
}

// Pan and scan: crops the sides of a picture wider than 4:3 (or the top
// and bottom of a narrower one) by the amounts below, then scales to the
// frame.
void FitPanAndScan(TFrameSize size, TFrameSize source, const TCrops& crops, component::TOutputOptions& Out) {
  const TReal k = TReal(4) / TReal(3);
  const int cw = source.Width - crops.Left - crops.Right;
  const int ch = source.Height - crops.Top - crops.Bottom;
  const TReal ratio = static_cast<TReal>(cw) / ch;
  if (ratio > k) {
    const int e = std::max(TruncateToInt((ratio - k) * cw) / 2, 0);
    Out.CropLeft = (e + crops.Left) & ~1;
    Out.CropRight = Out.CropLeft;
  } else if (ratio < k) {
    const int e = std::max(TruncateToInt((static_cast<TReal>(ch) / cw - k) * ch) / 2, 0);
    Out.CropTop = (e + crops.Top) & ~1;
    Out.CropBottom = Out.CropTop;
  }
  Out.FrameSize = SizeText(size.Width, size.Height);
  Out.Aspect = AspectText(size.Width, size.Height);
}

// The centre mode examines four cases in order; each that holds overwrites
// the frame size and the filter of an earlier one, while the pads keep the
// values earlier cases gave them.
std::string FitCentre(TFrameSize size, TFrameSize source, component::TOutputOptions& Out) {
  const int W = size.Width, H = size.Height, Sw = source.Width, Sh = source.Height;
  const TReal r1 = static_cast<TReal>(Sw) / W;
  const TReal r2 = static_cast<TReal>(Sh) / H;
  TPads pads;
  std::string filter;
  auto padFilter = [](int width, int height, int x, int y) {
    return "pad=" + std::to_string(width) + ":" + std::to_string(height) + ":" + std::to_string(x) + ":" +
           std::to_string(y) + ":black";
  };
  auto barsAboveAndBelow = [&] {
    pads.Top = pads.Bottom = VerticalPad(size, source);
    Out.FrameSize = SizeText(W, H - 2 * pads.Right);
    filter = padFilter(Sw, Sh + pads.Top + pads.Bottom, 0, pads.Top);
  };
  auto barsBeside = [&] {
    pads.Left = pads.Right = HorizontalPad(size, source);
    Out.FrameSize = SizeText(W - pads.Left - pads.Right, H);
    filter = padFilter(Sw + pads.Left + pads.Right, Sh, pads.Left, 0);
  };
  auto barsAround = [&] {
    pads.Top = pads.Bottom = VerticalPad(size, source);
    pads.Left = pads.Right = HorizontalPad(size, source);
    Out.FrameSize = SizeText(W - pads.Left - pads.Right, H - 2 * pads.Right);
    filter = padFilter(Sw + pads.Left + pads.Right, Sh + pads.Top + pads.Bottom, pads.Left, pads.Top);
  };

  if (W <= Sw && H >= Sh) barsAboveAndBelow();
  if (W >= Sw && H <= Sh) barsBeside();
  if (W >= Sw && H >= Sh) {
    if (r1 > r2) barsAboveAndBelow();
    else if (r1 < r2) barsBeside();
    else if (r1 == r2) barsAround();
  }
  if (W <= Sw && H <= Sh) {
    if (r1 > r2) {
      pads.Top = VerticalPad(size, source);
      Out.FrameSize = SizeText(W, H - 2 * pads.Right);
      filter = padFilter(W, H, 0, pads.Top);
    } else if (r1 < r2) {
      barsBeside();
    } else if (r1 == r2) {
      barsAround();
    }
  }
  Out.Aspect = AspectText(W, H);
  if (W == Sw && H == Sh) Out.FrameSize = SizeText(W, H);
  return filter;
}

}  // namespace

TFrameSize ChooseOutputSize(const std::string& videoSize, const std::string& videoCodec,
                            const TSourceFacts& source, TUserPrompt& prompt) {
  const TFrameSize sourceSize{source.Width, source.Height};
  if (videoSize == kAsSource) return sourceSize;
  const std::size_t x = videoSize.find('x');
  if (x != std::string::npos && x > 0 && x + 1 < videoSize.size()) {
    TFrameSize size{ParseWholeNumber(videoSize.substr(0, x)).value_or(source.Width),
                    ParseWholeNumber(videoSize.substr(x + 1)).value_or(source.Height)};
    if (AsciiLower(videoCodec) == "h263" && kH263Sizes.find(videoSize) == std::string_view::npos)
      size = SnapToH263(size);
    return size;
  }
  return prompt.AskYesNo(kWarningCaption, kVideoSizeQuestion) ? kQuestionDefaultSize : sourceSize;
}

std::string FitPicture(TFrameSize size, const TSourceFacts& source, const edit::TlvFilesRecord& rec,
                       component::TOutputOptions& Out) {
  for (int* crop : {&Out.CropTop, &Out.CropBottom, &Out.CropLeft, &Out.CropRight})
    if (*crop == -1) *crop = 0;
  const TFrameSize sourceSize{source.Width, source.Height};
  const TCrops crops{rec.CropLeft, rec.CropTop, rec.CropRight, rec.CropBottom};
  const std::string& mode = rec.ZoomMode;
  if (mode == "full") FitFull(size, crops, Out);
  if (mode == "lbox") return FitLetterbox(size, sourceSize, crops, Out);
  if (mode == "pan") FitPanAndScan(size, sourceSize, crops, Out);
  if (mode == "center") return FitCentre(size, sourceSize, Out);
  return {};
}

}  // namespace reelsmith::app
