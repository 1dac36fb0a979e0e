// The file list's view: a report of one row per file with whole-row
// selection, row colours and frames of the design, the empty-list picture
// while there are no rows, and drops of files from a file manager. The
// header shows only while the model has columns.
#pragma once

#include <QPixmap>
#include <QStringList>
#include <QTreeView>

namespace reelsmith::ui {

class TFileListView : public QTreeView {
  Q_OBJECT

 public:
  explicit TFileListView(QWidget* parent);

  void setModel(QAbstractItemModel* model) override;

  // The selected row, or -1.
  int SelectedRow() const;
  // Selects the row, makes it current and scrolls it into view.
  void SelectRow(int row);

 signals:
  // Local paths dropped on the list, in the order the drop lists them.
  void FilesDropped(const QStringList& paths);

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Header shown with the design's widths while there are columns.
  void ApplyColumns();

  QPixmap m_emptyPicture;  // null when the skin has none
};

}  // namespace reelsmith::ui
