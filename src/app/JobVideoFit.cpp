// The output frame size and the four zoom modes. Ratios are compared as
// computed in extended precision, the arithmetic these rules were tuned
// with; pads and crops stay even.
//
// A frame has square pixels unless a disc target or DV fixed its display
// shape (4:3 or 16:9, in `Out.Aspect` before the zoom step); its pixels
// then have the shape that stretches W x H to that display shape. The
// letterbox measures the source by its display shape (its own pixels may
// be non-square too) in the frame's pixels, so the picture keeps its shape
// on the screen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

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

struct TRatio {
  std::int64_t Num = 0, Den = 1;
};

// "16:9" and the like; nullopt for anything else.
std::optional<TRatio> ParseRatio(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::optional<int> num = ParseWholeNumber(text.substr(0, colon));
  const std::optional<int> den = ParseWholeNumber(text.substr(colon + 1));
  if (!num || !den || *num <= 0 || *den <= 0) return std::nullopt;
  return TRatio{*num, *den};
}

std::string ReducedRatioText(std::int64_t num, std::int64_t den) {
  const std::int64_t divisor = std::gcd(num, den);
  return std::to_string(num / divisor) + ":" + std::to_string(den / divisor);
}

// The source as it lies in the frame's pixel grid: its own height, and the
// width its display shape takes in pixels of the frame's shape. A source
// of unstated (square) pixels in a frame of square pixels keeps its size,
// so those ratios stay exactly as computed from the sizes.
TFrameSize SourceInFrameGrid(TFrameSize size, TFrameSize source, double sourceAspect,
                             const std::optional<TRatio>& frameShape) {
  if ((!frameShape && sourceAspect <= 0) || source.Height <= 0) return source;
  const TReal aspect = sourceAspect > 0 ? sourceAspect : static_cast<TReal>(source.Width) / source.Height;
  const TReal pixelShape =
      frameShape ? static_cast<TReal>(frameShape->Num * size.Height) / (frameShape->Den * size.Width) : 1;
  return {static_cast<int>(std::llround(source.Height * aspect / pixelShape)), source.Height};
}

// The display shape of an inner picture of the frame, as the "aspect"
// option wants it.
std::string InnerAspectText(int width, int height, TFrameSize size, const std::optional<TRatio>& frameShape) {
  if (!frameShape) return AspectText(width, height);
  return ReducedRatioText(width * frameShape->Num * size.Height, height * frameShape->Den * size.Width);
}

struct TPads {
  int Top = 0, Bottom = 0, Left = 0, Right = 0;
};

// The centre mode's even pads, taken from a quarter of the difference
// between the frame and the proportionally scaled picture.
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

// The bars beside a scaled side of `proportional` pixels in a frame side of
// `frame` pixels: the picture takes the even length nearest its
// proportional one (so it is stretched by at most one pixel; 4:2:0 pictures
// need even sizes and offsets), and the bars share the rest, both even, the
// first taking half of it or two pixels less.
std::pair<int, int> Bars(int frame, TReal proportional) {
  // Also a length that is no number (a source without a size) stays within the frame.
  const TReal bounded = proportional >= 2 ? std::min<TReal>(proportional, frame) : 2;
  const int inner = std::clamp(2 * static_cast<int>(std::llround(bounded / 2)), 2, std::max(2, frame));
  const int first = 2 * ((frame - inner) / 4);
  return {first, frame - inner - first};
}

// Bars above and below a picture wider than the frame, beside one narrower.
TPads LetterboxPads(TFrameSize size, TFrameSize source) {
  const TReal r1 = static_cast<TReal>(source.Width) / size.Width;
  const TReal r2 = static_cast<TReal>(source.Height) / size.Height;
  TPads pads;
  // Equal ratios take both pairs of bars, which are then none.
  if (r1 >= r2) std::tie(pads.Top, pads.Bottom) = Bars(size.Height, source.Height / r1);
  if (r1 <= r2) std::tie(pads.Left, pads.Right) = Bars(size.Width, source.Width / r2);
  return pads;
}

struct TCrops {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Any() const { return Left > 0 || Top > 0 || Right > 0 || Bottom > 0; }
};

void FitFull(TFrameSize size, const TCrops& crops, const std::string& frameAspect, component::TOutputOptions& Out) {
  if (crops.Any()) {
    Out.CropTop = crops.Top;
    Out.CropBottom = crops.Bottom;
    Out.CropLeft = crops.Left;
    Out.CropRight = crops.Right;
  }
  Out.FrameSize = SizeText(size.Width, size.Height);
  Out.Aspect = frameAspect;
}

// Pads are measured on the uncropped source, as it lies in the frame's
// pixel grid. A cropped picture keeps the crop fields the caller set and
// gets its own crop and scale filters.
std::string FitLetterbox(TFrameSize size, TFrameSize source, TFrameSize sourceInGrid,
                         const std::optional<TRatio>& frameShape, const TCrops& crops,
                         component::TOutputOptions& Out) {
  const bool sameShape = size.Width == sourceInGrid.Width && size.Height == sourceInGrid.Height;
  const TPads pads = sameShape ? TPads{} : LetterboxPads(size, sourceInGrid);
  const int innerWidth = size.Width - pads.Left - pads.Right;
  const int innerHeight = size.Height - pads.Top - pads.Bottom;
  Out.Aspect = InnerAspectText(innerWidth, innerHeight, size, frameShape);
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
void FitPanAndScan(TFrameSize size, TFrameSize source, const TCrops& crops, const std::string& frameAspect,
                   component::TOutputOptions& Out) {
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
  Out.Aspect = frameAspect;
}

// The centre mode examines four cases in order; each that holds overwrites
// the frame size and the filter of an earlier one, while the pads keep the
// values earlier cases gave them.
std::string FitCentre(TFrameSize size, TFrameSize source, const std::string& frameAspect,
                      component::TOutputOptions& Out) {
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
  Out.Aspect = frameAspect;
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
  const std::optional<TRatio> frameShape = ParseRatio(Out.Aspect);
  const std::string frameAspect = frameShape ? Out.Aspect : AspectText(size.Width, size.Height);
  const std::string& mode = rec.ZoomMode;
  if (mode == "full") FitFull(size, crops, frameAspect, Out);
  if (mode == "lbox")
    return FitLetterbox(size, sourceSize, SourceInFrameGrid(size, sourceSize, source.DisplayAspect, frameShape),
                        frameShape, crops, Out);
  if (mode == "pan") FitPanAndScan(size, sourceSize, crops, frameAspect, Out);
  if (mode == "center") return FitCentre(size, sourceSize, frameAspect, Out);
  return {};
}

}  // namespace reelsmith::app
