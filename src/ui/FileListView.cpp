/*
 * Shows the file list model as a flat report with single whole-row selection, with the delegate
 * drawing each cell over a background painted here. drawRow fills the full row width, framed when
 * selected or striped by parity, then has the delegate paint each visible column; paintEvent
 * bypasses all rows and shows the empty-list picture when there are none. ApplyColumns runs when
 * the model is set, gains columns or resets, showing the header and sizing its sections. Space
 * toggles the current row's check box through the model, and drags are accepted only with local
 * file paths, which FilesDropped passes on.
 */
#include "ui/FileListView.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>

#include "ui/BgrColor.h"
#include "ui/FileListDelegate.h"
#include "ui/FileListModel.h"
#include "ui/Skin.h"

namespace reelsmith::ui {
namespace {

constexpr int kOddRowColour = 16180962;
constexpr int kSelectedFocusedFill = 15518905;
constexpr int kSelectedFill = 16313573;
constexpr int kSelectedFocusedFrame = 14327930;
constexpr int kSelectedFrame = 14857624;

// Only URLs naming local files count, in the order the mime data lists them; a drag of web links
// alone gives an empty list and is refused.
QStringList LocalPaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

}  // namespace

TFileListView::TFileListView(QWidget* parent) : QTreeView(parent) {
  setItemDelegate(new TFileListDelegate(this));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // No editor ever opens; the check box changes only through the delegate's editorEvent and the
  // Space key.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideRight);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setTextElideMode(Qt::ElideRight);
  header()->setAccessibleName("Columns");
  setAcceptDrops(true);
  // Drop events are delivered to the viewport, so it must accept drops as well as the view.
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(false);
  const QString picture = SkinFilePath(kEmptyListPicture);
  // Without a skin picture m_emptyPicture stays null and the empty list is plain white.
  if (!picture.isEmpty()) m_emptyPicture.load(picture);
  setHeaderHidden(true);
}

void TFileListView::setModel(QAbstractItemModel* model) {
  QTreeView::setModel(model);
  // The model adds columns with its first row and resets when emptied; both re-run ApplyColumns so
  // the header follows the column count.
  connect(model, &QAbstractItemModel::columnsInserted, this, &TFileListView::ApplyColumns);
  connect(model, &QAbstractItemModel::modelReset, this, &TFileListView::ApplyColumns);
  ApplyColumns();
}

void TFileListView::ApplyColumns() {
  const int columns = model() ? model()->columnCount() : 0;
  // With no columns the header hides, leaving the whole area to the empty-list picture.
  setHeaderHidden(columns == 0);
  // The design's widths, widened where the style's font would cut a
  // caption short.
  for (int column = 0; column < columns && column < kFileListColumnCount; ++column)
    header()->resizeSection(column, std::max(kFileListColumns[static_cast<size_t>(column)].width,
                                             header()->sectionSizeHint(column)));
}

int TFileListView::SelectedRow() const {
  if (!selectionModel()) return -1;
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void TFileListView::SelectRow(int row) {
  if (!model() || row < 0 || row >= model()->rowCount()) return;
  const QModelIndex first = model()->index(row, 0);
  // ClearAndSelect with Rows selects the whole row and makes its first cell current, which is the
  // index Space acts on.
  selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(first);
}

void TFileListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The wider of the viewport and the columns' remaining width, so the row background reaches the
  // right edge even when the columns end short of it.
  const int width = std::max(viewport()->width(), header()->length() - header()->offset());
  const QRect row(0, option.rect.top(), width, option.rect.height());
  const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent());
  if (selected) {
    const bool focused = hasFocus();
    painter->fillRect(row, BgrColor(focused ? kSelectedFocusedFill : kSelectedFill));
    painter->setPen(BgrColor(focused ? kSelectedFocusedFrame : kSelectedFrame));
    painter->setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the frame's right and bottom lines inside the row.
    painter->drawRect(row.adjusted(0, 0, -1, -1));
  } else {
    // Counted from row 0: rows 1, 3, 5 get the stripe colour, the others white.
    painter->fillRect(row, index.row() % 2 == 1 ? BgrColor(kOddRowColour) : QColor(Qt::white));
  }
  QStyleOptionViewItem cell = option;
  for (int column = 0; column < header()->count(); ++column) {
    if (header()->isSectionHidden(column)) continue;
    // Each cell's rectangle comes from the header, so cells line up with the header sections
    // however they are scrolled.
    cell.rect = QRect(header()->sectionViewportPosition(column), row.top(), header()->sectionSize(column), row.height());
    const QModelIndex cellIndex = index.siblingAtColumn(column);
    itemDelegateForIndex(cellIndex)->paint(painter, cell, cellIndex);
  }
}

void TFileListView::paintEvent(QPaintEvent* event) {
  // With rows, the base paint calls drawRow for each visible row.
  if (model() && model()->rowCount() > 0) {
    QTreeView::paintEvent(event);
    return;
  }
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), Qt::white);
  // Drawn unscaled at the top-left corner.
  if (!m_emptyPicture.isNull()) painter.drawPixmap(QPoint(0, 0), m_emptyPicture);
}

void TFileListView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  // Only a bare Space toggles; with any modifier the key goes on to QTreeView.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && current.isValid()) {
    const QModelIndex box = current.siblingAtColumn(0);
    const bool checked = box.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    // Through setData, so the model emits dataChanged and the cell repaints.
    model()->setData(box, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return;
  }
  QTreeView::keyPressEvent(event);
}

void TFileListView::dragEnterEvent(QDragEnterEvent* event) {
  // An ignored enter gets no move or drop events here.
  if (LocalPaths(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TFileListView::dragMoveEvent(QDragMoveEvent* event) {
  if (LocalPaths(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TFileListView::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalPaths(event->mimeData());
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The paths are only reported here; adding them to the list is up to the signal's receiver.
  emit FilesDropped(paths);
}

}  // namespace reelsmith::ui
