// Text and image items, rendered with the toolkit's painter and image
// reader in whatever thread draws the frame (QPainter on a QImage is safe
// outside the GUI thread once a QGuiApplication exists).
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "edit/WaterMarks.h"

namespace reelsmith::edit {
namespace {

// Text is sized for 96 dots per inch, whatever screen the program runs on,
// so that a point size gives the same pixels in the editor and the output.
constexpr int kDotsPerMeter = 3780;

QColor ColorOf(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return QColor(static_cast<int>(bits & 0xFF), static_cast<int>(bits >> 8 & 0xFF), static_cast<int>(bits >> 16 & 0xFF));
}

QFont FontOf(const TFontDescription& description) {
  QFont font(QString::fromStdString(description.Name));
  // A negative size is a height in pixels.
  if (description.Size > 0)
    font.setPointSize(description.Size);
  else if (description.Size < 0)
    font.setPixelSize(-description.Size);
  font.setBold(description.Style & fsBold);
  font.setItalic(description.Style & fsItalic);
  font.setUnderline(description.Style & fsUnderline);
  font.setStrikeOut(description.Style & fsStrikeOut);
  return font;
}

void RequireFontSystem() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw std::runtime_error("Text watermarks need the program's font system (no QGuiApplication)");
}

// A picture of the given size for drawing text at the fixed resolution.
QImage TextPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_BGR888);
  if (picture.isNull()) throw std::runtime_error("Not enough memory for a watermark text");
  picture.setDotsPerMeterX(kDotsPerMeter);
  picture.setDotsPerMeterY(kDotsPerMeter);
  return picture;
}

TPictureView ViewOf(QImage& picture) {
  return {picture.bits(), picture.bytesPerLine(), picture.width(), picture.height()};
}

// The part of the item's box inside the frame, in frame pixels; only that
// part is rendered, which gives the same pixels as rendering the whole box
// and then clipping it.
struct TBoxPart {
  int left, top, width, height;
};

bool VisiblePart(const TPictureView& frame, const TWmRec& item, TBoxPart& part) {
  const std::int64_t left = std::max<std::int64_t>(item.TextLeft, 0);
  const std::int64_t top = std::max<std::int64_t>(item.TextTop, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{item.TextLeft} + item.TextWidth, frame.width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{item.TextTop} + item.TextHeight, frame.height);
  if (right <= left || bottom <= top) return false;
  part = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
  return true;
}

void DrawTextItem(const TPictureView& frame, const TWmRec& item, platform::TBandPool* bands) {
  TBoxPart part;
  if (!VisiblePart(frame, item, part)) return;
  RequireFontSystem();
  QImage picture = TextPicture(part.width, part.height);
  TPictureView view = ViewOf(picture);
  if (item.BackFilled) {
    picture.fill(ColorOf(item.BackColor));
  } else {
    // Between the letters the frame's own pixels, so blending keeps them.
    for (int row = 0; row < part.height; ++row)
      std::memcpy(view.Row(row), frame.Row(part.top + row) + part.left * 3, static_cast<std::size_t>(part.width) * 3);
  }
  {
    QPainter painter(&picture);
    const QFont font = FontOf(item.Font);
    painter.setFont(font);
    painter.setPen(ColorOf(item.Font.Color));
    // One line from the box's top-left corner, in box coordinates.
    painter.translate(item.TextLeft - part.left, item.TextTop - part.top);
    const QFontMetricsF metrics(font, &picture);
    painter.drawText(QPointF(0, metrics.ascent()), QString::fromStdString(item.Text));
  }
  BlendPicture(frame, view, part.left, part.top, item.TextAlpha, bands);
}

// The pictures of image items, read and made 24-bit once rather than for
// every frame: kept per file name while the file keeps its size and time
// of change. Shared by the threads that draw frames; the pictures are
// never written once stored, so copies (which share the pixels) may be
// read by several threads at once.
class TImageCache {
 public:
  QImage Load(const std::string& fileName) {
    const QFileInfo file(QString::fromStdString(fileName));
    const QDateTime changed = file.lastModified();
    {
      std::lock_guard<std::mutex> hold(m_lock);
      const auto found = m_images.find(fileName);
      if (found != m_images.end() && found->second.size == file.size() && found->second.changed == changed)
        return found->second.image;
    }
    QImageReader reader(file.filePath());
    QImage image = reader.read();
    if (image.isNull())
      throw std::runtime_error("Cannot load the picture \"" + fileName + "\": " + reader.errorString().toStdString());
    if (image.format() != QImage::Format_BGR888) image = image.convertToFormat(QImage::Format_BGR888);
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_images.size() >= kMostImages) m_images.clear();
    m_images[fileName] = {image, file.size(), changed};
    return image;
  }

 private:
  static constexpr std::size_t kMostImages = 16;
  struct TEntry {
    QImage image;
    qint64 size = -1;
    QDateTime changed;
  };
  std::mutex m_lock;
  std::unordered_map<std::string, TEntry> m_images;  // guarded by m_lock
};

TImageCache& ImageCache() {
  static TImageCache cache;
  return cache;
}

void DrawImageItem(const TPictureView& frame, const TWmRec& item, platform::TBandPool* bands) {
  const QImage image = ImageCache().Load(item.ImageFile);
  // Read through constBits, which leaves the shared pixels where they are;
  // BlendPicture only reads its source.
  const TPictureView view{const_cast<std::uint8_t*>(image.constBits()), image.bytesPerLine(), image.width(),
                          image.height()};
  BlendPicture(frame, view, item.ImageLeft, item.ImageTop, item.ImageAlpha, bands);
}

}  // namespace

void DrawWaterMarks(const TPictureView& picture, const TlvFilesRecord& record, std::int64_t seconds,
                    platform::TBandPool* bands) {
  for (const TWmRec& item : record.WaterMarks)
    if (IsWaterMarkVisible(item, seconds)) DrawWaterMark(picture, item, bands);
}

void DrawWaterMark(const TPictureView& picture, const TWmRec& item, platform::TBandPool* bands) {
  if (item.Kind == wkText && !item.Text.empty())
    DrawTextItem(picture, item, bands);
  else if (item.Kind == wkImage && !item.ImageFile.empty())
    DrawImageItem(picture, item, bands);
}

TTextBox MeasureWaterMarkText(const std::string& text, const TFontDescription& font) {
  RequireFontSystem();
  const QImage device = TextPicture(1, 1);
  const QFontMetricsF metrics(FontOf(font), &device);
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::fromStdString(text)))),
          static_cast<int>(std::ceil(metrics.height()))};
}

}  // namespace reelsmith::edit
