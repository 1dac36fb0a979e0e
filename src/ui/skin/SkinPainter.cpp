// Draws the program's skin pictures into the folder named on the command
// line: the splash cover and the empty file list's background. Run at
// build time, on the offscreen platform.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

// A film reel: a ring with five round windows around the hub.
void DrawReel(QPainter& painter, QPointF centre, double radius, const QColor& colour) {
  // Odd-even filling cuts the hub and the five windows out of the outer disc. Windows of radius
  // 0.24r centred 0.55r out span 0.31r to 0.79r, which keeps them clear of the hub (0.16r) and the
  // rim. Their centres are about 0.65r apart, so no two shapes overlap and each stays a plain
  // hole.
  QPainterPath reel;
  reel.addEllipse(centre, radius, radius);
  reel.addEllipse(centre, radius * 0.16, radius * 0.16);
  for (int i = 0; i < 5; ++i) {
    // The first window sits straight up (-π/2), and the rest follow every 72°.
    const double angle = -M_PI / 2 + i * 2 * M_PI / 5;
    const QPointF hole = centre + QPointF(std::cos(angle), std::sin(angle)) * radius * 0.55;
    reel.addEllipse(hole, radius * 0.24, radius * 0.24);
  }
  reel.setFillRule(Qt::OddEvenFill);
  painter.fillPath(reel, colour);
}

QImage Cover() {
  QImage image(480, 300, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The gradient runs corner to corner, from top left to bottom right.
  QLinearGradient background(0, 0, 480, 300);
  background.setColorAt(0, QColor(0x1d, 0x3b, 0x5c));
  background.setColorAt(1, QColor(0x12, 0x6e, 0x82));
  painter.fillRect(image.rect(), background);
  // The reel spans x 34 to 182, leaving the texts that start at x 204 clear.
  DrawReel(painter, QPointF(108, 150), 74, QColor(255, 255, 255, 230));
  painter.setPen(Qt::white);
  QFont title("DejaVu Sans", 34, QFont::Bold);
  painter.setFont(title);
  painter.drawText(QRectF(204, 96, 270, 60), Qt::AlignLeft | Qt::AlignVCenter, "Reelsmith");
  painter.setFont(QFont("DejaVu Sans", 12));
  painter.drawText(QRectF(206, 156, 260, 50), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   "Video and audio for every device");
  painter.setPen(QColor(255, 255, 255, 150));
  painter.setFont(QFont("DejaVu Sans", 9));
  // Right-aligned to x 468, 12 pixels in from the right edge.
  painter.drawText(QRectF(0, 268, 468, 24), Qt::AlignRight | Qt::AlignVCenter, "Loading...");
  return image;
}

QImage EmptyList() {
  QImage image(520, 260, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centred horizontally; the reel's bottom at y 156 sits above the hint, which starts at y 170.
  DrawReel(painter, QPointF(260, 100), 56, QColor(0xdd, 0xe4, 0xec));
  painter.setPen(QColor(0x8a, 0x96, 0xa3));
  painter.setFont(QFont("DejaVu Sans", 11));
  painter.drawText(QRectF(20, 170, 480, 60), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   "Click Add, or drop video and audio files here, to fill the list.");
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a QGuiApplication, so it is made before any drawing, and even before the argument
  // check.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(folder.path())) return 1;
  // Because of &&, the list background is not written when the cover fails; the JPG is saved at
  // quality 92.
  const bool saved = Cover().save(folder.filePath("reelcover.jpg"), "JPG", 92) &&
                     EmptyList().save(folder.filePath("lvBack.bmp"), "BMP");
  if (!saved) std::fprintf(stderr, "cannot write the pictures into %s\n", argv[1]);
  return saved ? 0 : 1;
}
