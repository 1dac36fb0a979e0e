// The pictures of the window's picture buttons: the desktop theme's icon
// when the theme has one, else a simple glyph drawn here. Nothing is read
// from outside the program and its theme.
#pragma once

#include <QColor>
#include <QIcon>

namespace reelsmith::ui {

enum class TGlyph { Add, Remove, Clear, Settings, Edit, Start, Previous, Play, Pause, Stop, Next, Snapshot, Mute, Muted };

QIcon GlyphIcon(TGlyph glyph);

// A rounded badge of `colour` with a white letter: the share buttons.
QIcon BadgeIcon(QChar letter, const QColor& colour);

}  // namespace reelsmith::ui
