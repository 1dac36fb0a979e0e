/*
 * Paints the file list's cells itself. Column 0 gets a drawn check box left of the caption. Text
 * in each cell is cut at the right with an ellipsis, aligned horizontally as the model says and
 * always centred vertically. sizeHint leaves room for the padding and the box. editorEvent
 * switches the check state when a left-button release lands inside the box, using the same
 * CheckBoxRect as paint, so the click area matches the picture.
 */
#include "ui/FileListDelegate.h"

#include <QMouseEvent>
#include <QPainter>

namespace reelsmith::ui {
namespace {

// The box is 12 pixels square, 2 pixels in from the cell's left edge; the
// caption starts 3 pixels right of it.
constexpr int kBoxInset = 2;
constexpr int kBoxSide = 12;
constexpr int kCaptionGap = 3;
constexpr int kTextPadding = 3;
constexpr int kRowHeightMin = 18;

}  // namespace

TFileListDelegate::TFileListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect TFileListDelegate::CheckBoxRect(const QRect& cell) {
  // Example: a cell with top 0 and height 18 has center y (0+17)/2 = 8, so the box top is 8-6+1 =
  // 3 and it covers rows 3 to 14.
  return QRect(cell.left() + kBoxInset, cell.center().y() - kBoxSide / 2 + 1, kBoxSide, kBoxSide);
}

void TFileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  QRect textRect = option.rect.adjusted(kTextPadding, 0, -kTextPadding, 0);
  if (index.column() == 0) {
    const QRect box = CheckBoxRect(option.rect);
    // Without antialiasing, the 2-pixel square stays crisp; it is turned back on for the slanted
    // tick.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box);
    if (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked) {
      const QPoint origin = box.topLeft();
      // The tick's points are offsets from the box's top-left corner.
      const QPoint tick[] = {origin + QPoint(2, 4), origin + QPoint(4, 9), origin + QPoint(9, 3)};
      painter->setRenderHint(QPainter::Antialiasing, true);
      painter->drawPolyline(tick, 3);
    }
    // QRect::right is left + width - 1. For a cell at x 0, the box spans 2 to 13, so the caption
    // starts at 17.
    textRect.setLeft(box.right() + 1 + kCaptionGap);
  }
  const Qt::Alignment alignment =
      Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
  painter->setFont(option.font);
  // The row colours are the design's light fills in any desktop palette,
  // so the text is always dark.
  painter->setPen(Qt::black);
  const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                     textRect.width());
  painter->drawText(textRect, static_cast<int>(alignment | Qt::TextSingleLine), text);
  painter->restore();
}

QSize TFileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  const int width = option.fontMetrics.horizontalAdvance(text) + 2 * kTextPadding +
                    (index.column() == 0 ? kBoxInset + kBoxSide + kCaptionGap : 0);
  // Rows are at least 18 pixels high, or the font height plus 4 when that is more.
  return QSize(width, std::max(kRowHeightMin, option.fontMetrics.height() + 4));
}

bool TFileListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  // Any other event returns false, so the default handling still runs.
  if (index.column() != 0 || event->type() != QEvent::MouseButtonRelease) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton || !CheckBoxRect(option.rect).contains(mouse->position().toPoint()))
    return false;
  const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
  // The model's answer to setData is returned as the result.
  return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

}  // namespace reelsmith::ui
