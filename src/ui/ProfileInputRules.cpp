/*
 * Decides, for each typed field of the profile dialog, whether a typed character is taken and
 * whether the text is kept, reset or corrected when the focus leaves. TypedKey looks only at the
 * key and the text before it. CheckLeaving dispatches on the field, and frame sizes go through
 * CheckFrameSize, which splits the text at its last separator and rounds odd or zero sides to even
 * ones. The helpers parse through app's number parsers and reject anything below zero.
 */
#include "ui/ProfileInputRules.h"

#include <optional>

#include "app/TextValues.h"

namespace reelsmith::ui {
namespace {

constexpr QChar kBackspace(u'\b');
constexpr QChar kSizeSeparator(u'x');
constexpr char kAsSource[] = "as source";
constexpr char kLineBreak[] = "\n";
constexpr char kCorrectionText[] = "Frame Size must be a multiple of 2.";
constexpr char kCorrectValueText[] = "The correct value:";

bool IsDecimalDigit(QChar key) { return key >= u'0' && key <= u'9'; }

// A side of a frame size or a rate: a whole number, zero or above.
std::optional<int> WholeNumberNotBelowZero(std::string_view text) {
  const std::optional<int> value = app::ParseWholeNumber(text);
  if (!value || *value < 0) return std::nullopt;
  return value;
}

bool IsNumberNotBelowZero(std::string_view text) {
  const std::optional<app::TReal> value = app::ParseNumber(text);
  return value && *value >= 0;
}

// The even number at or below `side`; a side that would become 0 is 2.
int EvenSide(int side) {
  // Sides are never negative here. 7 gives 6, 1 gives 0 and so becomes 2, and 0 also becomes 2.
  const int even = side - side % 2;
  return even == 0 ? 2 : even;
}

TLeaveVerdict CheckFrameSize(std::string_view text) {
  // "as source" found anywhere and in any case keeps the whole text as it stands.
  if (app::AsciiLower(std::string(text)).find(kAsSource) != std::string::npos) return {};
  // Only a lowercase 'x' separates the sides, so "640X480" has no separator and is reset, just
  // like a text without any 'x'.
  const std::size_t separator = text.rfind('x');
  const std::optional<int> width =
      separator == std::string_view::npos ? std::nullopt : WholeNumberNotBelowZero(text.substr(0, separator));
  const std::optional<int> height =
      separator == std::string_view::npos ? std::nullopt : WholeNumberNotBelowZero(text.substr(separator + 1));
  if (!width || !height) return {TLeaveVerdict::Reset, kInvalidFrameSizeMessage, {}};
  // Both sides must be even and non-zero to be kept. For example, "641x0" becomes "640x2", and the
  // message is the correction line, a line break, then the correct-value text followed by the
  // corrected size.
  if (*width % 2 == 0 && *height % 2 == 0 && *width != 0 && *height != 0) return {};
  const std::string corrected = std::to_string(EvenSide(*width)) + "x" + std::to_string(EvenSide(*height));
  return {TLeaveVerdict::Correct, std::string(kCorrectionText) + kLineBreak + kCorrectValueText + corrected,
          corrected};
}

}  // namespace

TKeyVerdict TypedKey(TTypedField field, const QString& text, QChar key) {
  // Backspace and digits pass for every field. Any other character in a field that is not a frame
  // size gets the numbers-only message.
  if (key == kBackspace || IsDecimalDigit(key)) return TKeyVerdict::Accept;
  if (field != TTypedField::FrameSize) return TKeyVerdict::RefuseWithMessage;
  // In an empty frame size any first character is accepted. After that, only a single 'x' is
  // accepted among non-digits.
  if (text.isEmpty()) return TKeyVerdict::Accept;
  if (key == kSizeSeparator && !text.contains(kSizeSeparator)) return TKeyVerdict::Accept;
  return TKeyVerdict::Refuse;
}

TLeaveVerdict CheckLeaving(TTypedField field, std::string_view text) {
  // Unlike the frame size, the other fields accept "as source" only exactly, in lowercase and with
  // nothing around it.
  const bool asSource = text == kAsSource;
  switch (field) {
    case TTypedField::FrameSize:
      return CheckFrameSize(text);
    case TTypedField::VideoBitRate:
      if (asSource || WholeNumberNotBelowZero(text)) return {};
      return {TLeaveVerdict::Reset, kInvalidVideoBitRateMessage, {}};
    case TTypedField::SampleRate:
      if (asSource || WholeNumberNotBelowZero(text)) return {};
      return {TLeaveVerdict::Reset, kInvalidSampleRateMessage, {}};
    case TTypedField::AudioBitRate:
      if (asSource || IsNumberNotBelowZero(text)) return {};
      return {TLeaveVerdict::Reset, kInvalidAudioBitRateMessage, {}};
  }
  // Reached only with a value outside the enum, and such text is kept.
  return {};
}

}  // namespace reelsmith::ui
