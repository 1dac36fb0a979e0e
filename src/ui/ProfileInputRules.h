// The rules for the values a person types into the profile dialog's
// editable lists (frame size, video bit rate, sample rate, audio bit
// rate): which typed characters a list takes, and what happens to its text
// when the focus leaves it. Plain functions, so that the rules are checked
// without a window; the dialog shows the messages and applies the verdicts.
#pragma once

#include <QChar>
#include <QString>

#include <string>
#include <string_view>

namespace reelsmith::ui {

enum class TTypedField { FrameSize, VideoBitRate, SampleRate, AudioBitRate };

inline constexpr char kNumbersOnlyMessage[] = "Please enter numerical.";
inline constexpr char kInvalidFrameSizeMessage[] = "Frame Size is not a valid value!";
inline constexpr char kInvalidVideoBitRateMessage[] = "Video BitRate is not a valid value!";
inline constexpr char kInvalidAudioBitRateMessage[] = "Audio BitRate is not a valid value!";
inline constexpr char kInvalidSampleRateMessage[] = "Audio SampleRate is not a valid value!";
// The caption of the box that tells the corrected frame size.
inline constexpr char kCorrectionCaption[] = "Input Error!";

enum class TKeyVerdict {
  Accept,
  Refuse,             // discarded with a beep
  RefuseWithMessage,  // kNumbersOnlyMessage, then discarded with a beep
};

// A typed character: `key` is one character of the key's text, or
// QChar(u'\b') for backspace; `text` is the list's text before the key.
// Keys without a character (arrows, Delete, Tab, Return, shortcuts) are
// not typed characters and never reach these rules.
TKeyVerdict TypedKey(TTypedField field, const QString& text, QChar key);

struct TLeaveVerdict {
  enum TAction {
    Keep,     // the text is valid
    Reset,    // show `message`, then select the list's entry 1 when it has more than one
    Correct,  // tell `message` under kCorrectionCaption; the text becomes `corrected`
  };
  TAction action = Keep;
  std::string message;
  std::string corrected;  // "<width>x<height>" for Correct
};

// The check made when the focus leaves a list holding `text`. A frame size
// is "as source" (anywhere, any letter case) or <width>x<height> split at
// the last "x", each a whole number; an odd or zero side is corrected to
// the even number below it (a zero to 2). Bit rates and sample rates are
// whole numbers, the audio bit rate may have a decimal point, or exactly
// "as source". A number below zero is never valid.
TLeaveVerdict CheckLeaving(TTypedField field, std::string_view text);

}  // namespace reelsmith::ui
