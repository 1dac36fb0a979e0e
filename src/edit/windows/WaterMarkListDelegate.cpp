/*
 * Paints a row of the watermark list: a fixed background, a framed highlight when selected, a
 * small drawn picture of the item's kind read from Qt::UserRole, and the display text elided to
 * fit. WaterMarkKindPicture draws that picture at the painter device's pixel ratio so it stays
 * sharp on dense screens; sizeHint keeps the base width but gives every row kRowHeight.
 */
#include "edit/windows/WaterMarkListDelegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "edit/FilesRecord.h"
#include "ui/BgrColor.h"

namespace reelsmith::edit::windows {
namespace {

constexpr int kPictureSide = 14;

}  // namespace

QPixmap WaterMarkKindPicture(int kind, int side, qreal devicePixelRatio) {
  // The pixmap has side times ratio device pixels; setDevicePixelRatio lets the drawing below use
  // logical units.
  QPixmap picture(QSize(side, side) * devicePixelRatio);
  picture.setDevicePixelRatio(devicePixelRatio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half-pixel offsets put the one-pixel pen on pixel centres, so the anti-aliased outline stays
  // crisp.
  const QRectF box(0.5, 0.5, side - 1, side - 1);
  // Any kind other than wkImage gets the text picture.
  if (kind == wkImage) {
    // A framed landscape: sky, a sun and a hill.
    painter.setPen(QColor(60, 90, 140));
    painter.setBrush(QColor(170, 205, 240));
    painter.drawRect(box);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 200, 60));
    painter.drawEllipse(QPointF(side * 0.7, side * 0.32), side * 0.14, side * 0.14);
    QPainterPath hill;
    hill.moveTo(1, side - 1);
    hill.lineTo(side * 0.4, side * 0.45);
    hill.lineTo(side - 1, side - 1);
    hill.closeSubpath();
    painter.setBrush(QColor(70, 140, 70));
    painter.drawPath(hill);
  } else {
    // A capital T on a page.
    painter.setPen(QColor(120, 120, 120));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(side - 3);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(box, Qt::AlignCenter, "T");
  }
  return picture;
}

void TWaterMarkListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  // The painter belongs to the view, so its pen and font are put back at the end.
  painter->save();
  const QRect row = option.rect;
  painter->fillRect(row, ui::BgrColor(kBackground));
  if (option.state & QStyle::State_Selected) {
    const QRect field = row.adjusted(2, 2, -2, -2);
    painter->fillRect(field, ui::BgrColor(kSelectedBackground));
    painter->setPen(ui::BgrColor(kSelectedFrame));
    // Shrinking by one keeps the one-pixel outline inside the field.
    painter->drawRect(field.adjusted(0, 0, -1, -1));
  }
  const int kind = index.data(Qt::UserRole).toInt();
  // A painter without a device falls back to a ratio of 1.
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  painter->drawPixmap(row.left() + 3, row.top() + (row.height() - kPictureSide) / 2,
                      WaterMarkKindPicture(kind, kPictureSide, ratio));
  const QRect textArea = row.adjusted(kTextIndent, 0, -4, 0);
  const QString text =
      option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textArea.width());
  painter->setPen(Qt::black);  // on the fixed light fields, whatever the theme
  painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  painter->restore();
}

QSize TWaterMarkListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}

}  // namespace reelsmith::edit::windows
