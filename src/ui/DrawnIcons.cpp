/*
 * Supplies the pictures for the buttons. GlyphIcon uses the theme icon named for the glyph when
 * the current theme has one, and otherwise draws the glyph; BadgeIcon always draws. Render gets
 * the drawing as a callback in a 24-unit grid and scales it into pixmaps of 16, 24 and 32 logical
 * pixels, each at device ratios 1 and 2, so every icon holds six pixmaps. DrawGlyph keeps the
 * shapes of all the glyphs in grid coordinates.
 */
#include "ui/DrawnIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace reelsmith::ui {
namespace {

// Each glyph is drawn on a 24 x 24 grid and rendered at the sizes the
// buttons ask for, for screens of scale 1 and 2.
constexpr double kGrid = 24.0;
// Logical edge lengths. Each one is rendered at ratios 1 and 2.
constexpr int kSizes[] = {16, 24, 32};

QIcon Render(const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  for (const int size : kSizes) {
    for (const int ratio : {1, 2}) {
      // Device pixels are size * ratio: for example, 32 at ratio 2 makes a 64 x 64 pixmap. With
      // the device pixel ratio set, the painter works in logical units, so the same size / kGrid
      // scale serves both ratios. Grid point 12 lands at logical 16 for size 32, which is 32
      // device pixels at ratio 2.
      QPixmap pixmap(size * ratio, size * ratio);
      pixmap.setDevicePixelRatio(ratio);
      // A new QPixmap's contents are undefined, so the pixmap is cleared first and the area
      // outside the glyph stays see-through.
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(size / kGrid, size / kGrid);
      draw(painter);
      // The painting is finished before the pixmap is copied into the icon.
      painter.end();
      icon.addPixmap(pixmap);
    }
  }
  return icon;
}

const char* ThemeName(TGlyph glyph) {
  switch (glyph) {
    case TGlyph::Add: return "list-add";
    case TGlyph::Remove: return "list-remove";
    case TGlyph::Clear: return "edit-clear";
    case TGlyph::Settings: return "preferences-system";
    case TGlyph::Edit: return "document-properties";
    case TGlyph::Start: return "system-run";
    case TGlyph::Previous: return "media-skip-backward";
    case TGlyph::Play: return "media-playback-start";
    case TGlyph::Pause: return "media-playback-pause";
    case TGlyph::Stop: return "media-playback-stop";
    case TGlyph::Next: return "media-skip-forward";
    case TGlyph::Snapshot: return "camera-photo";
    case TGlyph::Mute: return "audio-volume-high";
    case TGlyph::Muted: return "audio-volume-muted";
  }
  // A value outside the listed cases gets an empty theme name.
  return "";
}

// A right-pointing triangle with its tip at middle height. For example, Triangle(7, 5, 19, 19)
// gives (7,5), (19,12) and (7,19).
QPolygonF Triangle(double left, double top, double right, double bottom) {
  return QPolygonF({QPointF(left, top), QPointF(right, (top + bottom) / 2), QPointF(left, bottom)});
}

void DrawGlyph(QPainter& painter, TGlyph glyph) {
  const QColor ink(0x33, 0x4a, 0x63);
  const QColor accent(0x2e, 0x8b, 0x57);
  // The default line pen, used as it stands by Settings, Edit and Snapshot, and restored for
  // Mute's arcs.
  QPen pen(ink, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  switch (glyph) {
    case TGlyph::Add:
      painter.setPen(QPen(accent, 3.4, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(12, 4), QPointF(12, 20));
      painter.drawLine(QPointF(4, 12), QPointF(20, 12));
      break;
    case TGlyph::Remove:
      painter.setPen(QPen(QColor(0xb0, 0x3a, 0x2e), 3.4, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(4, 12), QPointF(20, 12));
      break;
    case TGlyph::Clear:
      painter.setPen(QPen(QColor(0xb0, 0x3a, 0x2e), 3.0, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(6, 6), QPointF(18, 18));
      painter.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case TGlyph::Settings: {
      // Eight spokes, 45 degrees apart, each running from radius 7 to radius 10 around (12,12).
      // save/restore undoes each spoke's translate and rotate, so the rotations do not add up.
      for (int spoke = 0; spoke < 8; ++spoke) {
        painter.save();
        painter.translate(12, 12);
        painter.rotate(spoke * 45.0);
        painter.drawLine(QPointF(0, -7), QPointF(0, -10));
        painter.restore();
      }
      // A ring of radius 6 sits inside the spokes, with a hub of radius 2.
      painter.drawEllipse(QPointF(12, 12), 6, 6);
      painter.drawEllipse(QPointF(12, 12), 2, 2);
      break;
    }
    case TGlyph::Edit:
      painter.drawLine(QPointF(5, 19), QPointF(17, 7));
      painter.drawLine(QPointF(15, 5), QPointF(19, 9));
      painter.drawLine(QPointF(4, 20), QPointF(8, 20));
      break;
    case TGlyph::Start:
      painter.setPen(Qt::NoPen);
      painter.setBrush(accent);
      // A filled disc of radius 10, with a white triangle drawn over it.
      painter.drawEllipse(QPointF(12, 12), 10, 10);
      painter.setBrush(Qt::white);
      painter.drawPolygon(Triangle(9, 6.5, 18, 17.5));
      break;
    case TGlyph::Previous:
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawRect(QRectF(5, 6, 3, 12));
      // A bar followed by a left-pointing triangle; Next mirrors it with Triangle and a bar on the
      // right.
      painter.drawPolygon(QPolygonF({QPointF(19, 6), QPointF(9, 12), QPointF(19, 18)}));
      break;
    case TGlyph::Play:
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawPolygon(Triangle(7, 5, 19, 19));
      break;
    case TGlyph::Pause:
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawRect(QRectF(6, 5, 4, 14));
      painter.drawRect(QRectF(14, 5, 4, 14));
      break;
    case TGlyph::Stop:
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawRect(QRectF(6, 6, 12, 12));
      break;
    case TGlyph::Next:
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawPolygon(Triangle(5, 6, 15, 18));
      painter.drawRect(QRectF(16, 6, 3, 12));
      break;
    case TGlyph::Snapshot:
      // The camera body, its lens and three lines forming the hump on top.
      painter.drawRoundedRect(QRectF(3, 7, 18, 12), 2, 2);
      painter.drawEllipse(QPointF(12, 13), 3.5, 3.5);
      painter.drawLine(QPointF(8, 7), QPointF(10, 4.5));
      painter.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
      painter.drawLine(QPointF(14, 4.5), QPointF(16, 7));
      break;
    case TGlyph::Mute: {
      painter.setBrush(ink);
      painter.setPen(Qt::NoPen);
      // The speaker shape shared with Muted.
      painter.drawPolygon(
          QPolygonF({QPointF(3, 9), QPointF(7, 9), QPointF(12, 4), QPointF(12, 20), QPointF(7, 15), QPointF(3, 15)}));
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      // Qt gives arc angles in sixteenths of a degree: each arc starts at -60 degrees and spans
      // 120, so it opens to the right. The two widths, 6 and 10, draw a near wave and a far wave.
      painter.drawArc(QRectF(10, 8, 6, 8), -60 * 16, 120 * 16);
      painter.drawArc(QRectF(10, 4, 10, 16), -60 * 16, 120 * 16);
      break;
    }
    case TGlyph::Muted: {
      painter.setBrush(ink);
      painter.setPen(Qt::NoPen);
      painter.drawPolygon(
          QPolygonF({QPointF(3, 9), QPointF(7, 9), QPointF(12, 4), QPointF(12, 20), QPointF(7, 15), QPointF(3, 15)}));
      // The cross replaces the sound waves, drawn with its own pen.
      painter.setPen(QPen(QColor(0xc0, 0x30, 0x30), 2.6, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(15, 8), QPointF(21, 16));
      painter.drawLine(QPointF(21, 8), QPointF(15, 16));
      break;
    }
  }
}

}  // namespace

QIcon GlyphIcon(TGlyph glyph) {
  const QString name = ThemeName(glyph);
  // The theme's icon wins whenever the theme has one for the glyph.
  if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  return Render([glyph](QPainter& painter) { DrawGlyph(painter, glyph); });
}

QIcon BadgeIcon(QChar letter, const QColor& colour) {
  return Render([letter, colour](QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // A rounded square inset 1 unit from each edge of the grid, with corners of radius 5.
    painter.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
    QFont font = painter.font();
    font.setBold(true);
    // Font pixels are grid units too: at size 16 the letter comes out at 16 * 16 / 24, about 10.7
    // logical pixels.
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The letter is centred over the whole grid, not over the inset square.
    painter.drawText(QRectF(0, 0, kGrid, kGrid), Qt::AlignCenter, QString(letter));
  });
}

}  // namespace reelsmith::ui
