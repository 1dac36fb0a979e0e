/*
 * An editor view showing a base picture with watermark layers composed on it, scaled to fit,
 * centred over a checkerboard. Each layer is a TWmRec plus a visibility flag. Every change goes
 * through Changed, which drops the cached composition and repaints; the next paint redraws the
 * visible layers onto a copy of the base. View points become bitmap points through PictureRect and
 * Scale. A drag keeps the press point and box and recomputes from them on each move, so rounding
 * never accumulates.
 */
#include "edit/windows/ImageLayerView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "edit/WaterMarks.h"

namespace reelsmith::edit::windows {
namespace {

TPictureView ViewOf(QImage& picture) {
  return {picture.bits(), picture.bytesPerLine(), picture.width(), picture.height()};
}

// Two squares of each colour, repeated by the brush over the view.
QBrush CheckerBrush(int square, int grey) {
  QPixmap tile(2 * square, 2 * square);
  tile.fill(Qt::white);
  QPainter painter(&tile);
  painter.fillRect(0, 0, square, square, QColor(grey, grey, grey));
  painter.fillRect(square, square, square, square, QColor(grey, grey, grey));
  return QBrush(tile);
}

}  // namespace

TImageLayerView::TImageLayerView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

void TImageLayerView::SetBasePicture(const QImage& picture) {
  // ComposedPicture hands these bytes to DrawWaterMark, which reads three-byte blue, green, red
  // pixels, hence the conversion.
  m_base = picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
  Changed();
}

int TImageLayerView::AddLayer(const TWmRec& item) {
  // A new layer is visible and appended, so it is drawn last, on top.
  m_layers.push_back({item, true});
  Changed();
  return LayerCount() - 1;
}

void TImageLayerView::RemoveLayer(int index) {
  if (index < 0 || index >= LayerCount()) return;
  m_layers.erase(m_layers.begin() + index);
  // The selection follows its layer. For example, with layer 3 selected, removing 1 leaves it at
  // 2.
  if (m_selected == index)
    m_selected = -1;
  else if (m_selected > index)
    --m_selected;
  Changed();
}

void TImageLayerView::MoveLayer(int from, int to) {
  if (from < 0 || to < 0 || from >= LayerCount() || to >= LayerCount() || from == to) return;
  TLayerEntry moved = std::move(m_layers[from]);
  m_layers.erase(m_layers.begin() + from);
  m_layers.insert(m_layers.begin() + to, std::move(moved));
  // Layers between the two places shift by one. For example, moving 1 to 4 turns a selected 3 into
  // 2, and moving 4 to 1 turns a selected 2 into 3.
  if (m_selected == from)
    m_selected = to;
  else if (from < m_selected && m_selected <= to)
    --m_selected;
  else if (to <= m_selected && m_selected < from)
    ++m_selected;
  Changed();
}

void TImageLayerView::RemoveAllLayers() {
  m_layers.clear();
  m_selected = -1;
  Changed();
}

void TImageLayerView::SetLayer(int index, const TWmRec& item) {
  // This and the other per-index setters and getters do no range check, so the index must be
  // valid.
  m_layers[index].item = item;
  Changed();
}

void TImageLayerView::SetLayerVisible(int index, bool visible) {
  if (m_layers[index].visible == visible) return;
  m_layers[index].visible = visible;
  Changed();
}

QRect TImageLayerView::LayerBox(int index) const {
  const TWmRec& item = m_layers[index].item;
  // An image layer's size comes from its own fields. SetBox stores only an image layer's position,
  // so resizing changes text boxes alone.
  if (item.Kind == wkImage) return QRect(item.ImageLeft, item.ImageTop, item.ImageWidth, item.ImageHeight);
  return QRect(item.TextLeft, item.TextTop, item.TextWidth, item.TextHeight);
}

void TImageLayerView::SetBox(int index, const QRect& box) {
  TWmRec& item = m_layers[index].item;
  if (item.Kind == wkImage) {
    item.ImageLeft = box.left();
    item.ImageTop = box.top();
  } else {
    item.TextLeft = box.left();
    item.TextTop = box.top();
    item.TextWidth = box.width();
    item.TextHeight = box.height();
  }
  Changed();
}

void TImageLayerView::SetLayerPosition(int index, QPoint topLeft) {
  QRect box = LayerBox(index);
  box.moveTopLeft(topLeft);
  SetBox(index, box);
}

int TImageLayerView::LayerOpacity(int index) const {
  const TWmRec& item = m_layers[index].item;
  return item.Kind == wkImage ? item.ImageAlpha : item.TextAlpha;
}

void TImageLayerView::SetLayerOpacity(int index, int opacity) {
  TWmRec& item = m_layers[index].item;
  (item.Kind == wkImage ? item.ImageAlpha : item.TextAlpha) = std::clamp(opacity, 0, 255);
  Changed();
}

void TImageLayerView::Select(int index) {
  // An out-of-range index clears the selection, and any drag under way ends.
  m_selected = index >= 0 && index < LayerCount() ? index : -1;
  m_dragHandle = TBoxHandle::None;
  update();
}

double TImageLayerView::Scale() const {
  // The smaller ratio lets the whole picture fit. For example, a view of 800x600 and a base of
  // 1920x1080 give min(0.417, 0.556) = 0.417.
  if (m_base.isNull() || width() <= 0 || height() <= 0) return 1.0;
  return std::min(static_cast<double>(width()) / m_base.width(), static_cast<double>(height()) / m_base.height());
}

QRectF TImageLayerView::PictureRect() const {
  if (m_base.isNull()) return QRectF(rect());
  const double scale = Scale();
  const QSizeF size(m_base.width() * scale, m_base.height() * scale);
  // Centred. In that example the picture is 800x450 and starts at y = 75.
  return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QPointF TImageLayerView::ViewToBitmap(QPointF point) const {
  const QRectF picture = PictureRect();
  const double scale = Scale();
  return (point - picture.topLeft()) / scale;
}

QPointF TImageLayerView::BitmapToView(QPointF point) const { return PictureRect().topLeft() + point * Scale(); }

QPoint TImageLayerView::VisibleCentre() const {
  const QPointF centre = ViewToBitmap(QRectF(rect()).center());
  // The centre is clamped to 0..width and 0..height inclusive, and to 0..1 without a base.
  const int right = std::max(m_base.width(), 1), bottom = std::max(m_base.height(), 1);
  return QPoint(std::clamp(static_cast<int>(std::lround(centre.x())), 0, right),
                std::clamp(static_cast<int>(std::lround(centre.y())), 0, bottom));
}

void TImageLayerView::SetCropOutline(const QRect& rect) {
  m_cropOutline = rect;
  update();
}

QImage TImageLayerView::ComposedPicture() const {
  if (m_composedValid) return m_composed;
  // A deep copy, so that drawing layers never writes the base's pixels.
  m_composed = m_base.copy();
  if (!m_composed.isNull()) {
    const TPictureView target = ViewOf(m_composed);
    for (const TLayerEntry& layer : m_layers) {
      if (!layer.visible) continue;
      try {
        // Drawn without a band pool, in this thread.
        DrawWaterMark(target, layer.item);
      } catch (const std::exception&) {
        // A picture file gone since it was added: the layer shows nothing,
        // as the conversion would keep such a frame without it.
      }
    }
  }
  // Marked valid even when a layer failed, so a missing file is not tried again until the next
  // Changed.
  m_composedValid = true;
  return m_composed;
}

void TImageLayerView::Changed() {
  m_composedValid = false;
  update();
}

QRectF TImageLayerView::FrameRect(int index) const {
  const QRect box = LayerBox(index);
  // The far corner is top-left plus the size, so the view rectangle spans width × height bitmap
  // pixels.
  return QRectF(BitmapToView(box.topLeft()), BitmapToView(box.topLeft() + QPoint(box.width(), box.height())));
}

int TImageLayerView::LayerAt(QPointF point) const {
  // Tested from the last drawn layer down, so the topmost layer under the point wins. A hidden
  // layer is skipped unless it is the selected one.
  for (int index = LayerCount() - 1; index >= 0; --index) {
    if (!m_layers[index].visible && index != m_selected) continue;
    if (FrameRect(index).contains(point)) return index;
  }
  return -1;
}

void TImageLayerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Built once and shared by every view.
  static const QBrush checker = CheckerBrush(kCheckerSquare, kCheckerGrey);
  painter.fillRect(rect(), checker);
  if (m_base.isNull()) return;
  // Without smoothing, magnified bitmap pixels stay sharp squares.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(PictureRect(), ComposedPicture());
  if (!m_cropOutline.isNull()) {
    // Green 0x008000, 2 bitmap pixels inside the rectangle's edges.
    const double scale = Scale();
    // The rectangle runs one bitmap pixel inside each edge, and the pen is two bitmap pixels wide.
    // For example, for left = 10 the pen is centred at 11 and covers 10..12.
    painter.setPen(QPen(QColor(0, 0x80, 0), 2 * scale, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(BitmapToView(QPointF(m_cropOutline.topLeft()) + QPointF(1, 1)),
                            BitmapToView(QPointF(m_cropOutline.left() + m_cropOutline.width() - 1,
                                                 m_cropOutline.top() + m_cropOutline.height() - 1))));
  }
  DrawSelection(painter);
}

void TImageLayerView::DrawSelection(QPainter& painter) const {
  if (m_selected < 0) return;
  const QRectF frame = FrameRect(m_selected).adjusted(-0.5, -0.5, 0.5, 0.5);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 1));
  // White under black dashes, so the frame shows on both light and dark pixels.
  painter.drawRect(frame);
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.drawRect(frame);
  if (!Resizable(m_selected)) return;
  const double half = kHandleSize / 2;
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  // Eight handles at the corners and edge midpoints, with the centre skipped.
  for (const double x : {frame.left(), frame.center().x(), frame.right()})
    for (const double y : {frame.top(), frame.center().y(), frame.bottom()}) {
      if (x == frame.center().x() && y == frame.center().y()) continue;
      painter.drawRect(QRectF(x - half, y - half, kHandleSize, kHandleSize));
    }
}

void TImageLayerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  const QPointF at = event->position();
  TBoxHandle handle = TBoxHandle::None;
  if (m_selected >= 0) handle = HandleAt(FrameRect(m_selected), at, kHandleSize, Resizable(m_selected));
  // A handle of the selection wins; inside, the topmost layer there.
  if (handle == TBoxHandle::None || handle == TBoxHandle::Move) {
    // A press on no handle of the selection, or inside it, picks the topmost layer there, which
    // may be another layer covering the selection. An empty spot starts no drag and keeps the
    // selection.
    const int index = LayerAt(at);
    if (index < 0) return;
    if (index != m_selected) {
      Select(index);
      // LayerPressed is emitted only when the selection changes.
      emit LayerPressed(index);
    }
    handle = TBoxHandle::Move;
  }
  m_dragHandle = handle;
  m_dragStart = at;
  // The box at the press; each move applies the total delta to this box.
  m_dragBox = LayerBox(m_selected);
}

void TImageLayerView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  // With no drag in progress, moving only sets the cursor for the handle under the pointer.
  if (m_dragHandle == TBoxHandle::None || !(event->buttons() & Qt::LeftButton) || m_selected < 0) {
    TBoxHandle over = m_selected >= 0 ? HandleAt(FrameRect(m_selected), at, kHandleSize, Resizable(m_selected))
                                      : TBoxHandle::None;
    static constexpr Qt::CursorShape kCursors[] = {
        Qt::ArrowCursor,     Qt::SizeAllCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
        Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    // The table is indexed by the handle's value, so its order has to follow TBoxHandle's.
    setCursor(kCursors[static_cast<int>(over)]);
    return;
  }
  const double scale = Scale();
  // The delta is converted to bitmap pixels. For example, at scale 0.5 a move of 7 view pixels is
  // 14 bitmap pixels.
  const QPointF moved = (at - m_dragStart) / scale;
  const QPoint delta(static_cast<int>(std::lround(moved.x())), static_cast<int>(std::lround(moved.y())));
  QRect box = ResizeBox(m_dragBox, m_dragHandle, delta, event->modifiers() & Qt::ControlModifier);
  if (m_dragHandle == TBoxHandle::Move && !(event->modifiers() & Qt::AltModifier) && !m_base.isNull()) {
    // The snap distance is given in view pixels. At scale 0.5 it covers twice as many bitmap
    // pixels.
    const double tolerance = kSnapDistance / scale;
    box.moveTo(SnapPosition(box.left(), box.width(), m_base.width(), tolerance),
               SnapPosition(box.top(), box.height(), m_base.height(), tolerance));
  }
  // An unchanged box neither recomposes nor emits, so small pointer jitter costs nothing.
  if (box == LayerBox(m_selected)) return;
  SetBox(m_selected, box);
  emit LayerGeometryChanged(m_selected);
}

void TImageLayerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_dragHandle = TBoxHandle::None;
  QWidget::mouseReleaseEvent(event);
}

void TImageLayerView::keyPressEvent(QKeyEvent* event) {
  QPoint step;
  switch (event->key()) {
    case Qt::Key_Left: step = {-1, 0}; break;
    case Qt::Key_Right: step = {1, 0}; break;
    case Qt::Key_Up: step = {0, -1}; break;
    case Qt::Key_Down: step = {0, 1}; break;
    default: return QWidget::keyPressEvent(event);
  }
  // Arrows move the selected layer only with no modifier, Shift, or the keypad flag that keypad
  // arrows carry. Any other modifier passes the key on.
  if (m_selected < 0 || (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
    return QWidget::keyPressEvent(event);
  // Shift moves 10 bitmap pixels per press.
  if (event->modifiers() & Qt::ShiftModifier) step *= 10;
  // Nudges are not snapped or kept inside the picture.
  SetLayerPosition(m_selected, LayerBox(m_selected).topLeft() + step);
  emit LayerGeometryChanged(m_selected);
}

}  // namespace reelsmith::edit::windows
