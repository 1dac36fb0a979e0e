// Draws the cells of the file list over the row background that the view
// paints: a hand-drawn check box before the caption in the first column,
// and every text on one line, vertically centred, cut with an ellipsis and
// aligned as its column. A click on the check box toggles it.
#pragma once

#include <QStyledItemDelegate>

namespace reelsmith::ui {

class TFileListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TFileListDelegate(QObject* parent);

  // The check box's square inside a first-column cell.
  static QRect CheckBoxRect(const QRect& cell);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

}  // namespace reelsmith::ui
