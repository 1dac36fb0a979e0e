// How the watermark editor's item list draws an entry: rows 24 pixels
// high; the selected entry on a light blue field inset by 2 pixels with a
// darker blue frame, the others on a light grey; a small picture at the
// left (a letter for a text item, a landscape for an image item) and the
// entry's text from 19 pixels on, on one line, vertically centred and
// shortened with an ellipsis. The item kind is the entry's Qt::UserRole
// (wkText or wkImage). Main thread only.
#pragma once

#include <QStyledItemDelegate>

namespace reelsmith::edit::windows {

class TWaterMarkListDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kRowHeight = 24;
  static constexpr int kTextIndent = 19;
  // Colours as 0xBBGGRR numbers.
  static constexpr int kSelectedBackground = 15518905;
  static constexpr int kSelectedFrame = 14327930;
  static constexpr int kBackground = 16316406;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The entry's small picture: 0 text, 1 image.
QPixmap WaterMarkKindPicture(int kind, int side, qreal devicePixelRatio);

}  // namespace reelsmith::edit::windows
