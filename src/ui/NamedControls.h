// Controls made with the two names every control of ours carries: the
// object name the code and the tests find it by, and the accessible name
// screen readers say (the caption without its "&").
#pragma once

#include <QString>

#include <cstdint>

#include "ui/DrawnIcons.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QToolButton;
class QWidget;

namespace reelsmith::ui {

// A push button that does not take Return as the dialog's default.
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption);
QCheckBox* NamedCheckBox(QWidget* parent, const char* name, const QString& caption);
QGroupBox* NamedGroup(QWidget* parent, const char* name, const QString& caption);
// A flat picture button of the player controls: its hint is its tooltip
// and its accessible name.
QToolButton* PlayerButton(QWidget* parent, const char* name, const QString& hint, TGlyph glyph);

// h:mm:ss of a whole number of seconds: hours unpadded, minutes and seconds
// two digits each; a negative number counts as 0 ("0:00:00").
QString FormatHMS(std::int64_t seconds);

}  // namespace reelsmith::ui
