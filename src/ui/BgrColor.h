// Colours kept as 24-bit numbers in blue-green-red order (blue * 65536 +
// green * 256 + red), the form in which the window's design gives them.
#pragma once

#include <QColor>

namespace reelsmith::ui {

constexpr int BgrRed(int bgr) { return bgr & 0xFF; }
constexpr int BgrGreen(int bgr) { return (bgr >> 8) & 0xFF; }
constexpr int BgrBlue(int bgr) { return (bgr >> 16) & 0xFF; }

inline QColor BgrColor(int bgr) { return QColor(BgrRed(bgr), BgrGreen(bgr), BgrBlue(bgr)); }
inline int BgrOf(const QColor& colour) { return colour.blue() << 16 | colour.green() << 8 | colour.red(); }

}  // namespace reelsmith::ui
