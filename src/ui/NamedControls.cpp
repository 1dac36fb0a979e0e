/*
 * Creates buttons, check boxes and group boxes that carry an object name and an accessible name,
 * and formats seconds as h:mm:ss.
 */
#include "ui/NamedControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace reelsmith::ui {

QToolButton* PlayerButton(QWidget* parent, const char* name, const QString& hint, TGlyph glyph) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  // A picture button has no caption, so its hint is also what a screen reader says.
  button->setAccessibleName(hint);
  button->setIcon(GlyphIcon(glyph));
  button->setIconSize(QSize(20, 20));
  button->setAutoRaise(true);
  return button;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // Removing from a copy leaves the shown caption intact: "&Start" is read as "Start".
  button->setAccessibleName(QString(caption).remove('&'));
  // With autoDefault on, a focused push button in a dialog would take Return.
  button->setAutoDefault(false);
  return button;
}

QCheckBox* NamedCheckBox(QWidget* parent, const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setAccessibleName(QString(caption).remove('&'));
  return box;
}

QGroupBox* NamedGroup(QWidget* parent, const char* name, const QString& caption) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(name);
  group->setAccessibleName(QString(caption).remove('&'));
  return group;
}

QString FormatHMS(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(seconds, 0);
  // 3725 gives 3725 / 3600 = 1 hour, 62 % 60 = 2 minutes and 5 seconds: "1:02:05"; hours are never
  // padded or capped.
  return QString("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QChar('0'))
      .arg(seconds % 60, 2, 10, QChar('0'));
}

}  // namespace reelsmith::ui
