/*
 * Backs the file list with a vector of rows, each holding five cell texts, a tooltip note, a check
 * flag and a record on the heap. Views read it through rowCount, columnCount, data and flags. The
 * window changes it through AppendRow, RemoveRow, Clear and the per-row setters, which emit
 * dataChanged only when a value really changes. Columns arrive with the first AppendRow as a
 * column insertion and leave through the reset in Clear, so columnCount reads 0 whenever the list
 * is empty. Per-row accessors use at(), so a row out of range throws std::out_of_range.
 */
#include "ui/FileListModel.h"

#include <QFileInfo>

namespace reelsmith::ui {

TFileListModel::TFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

TFileListModel::~TFileListModel() = default;

int TFileListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: any valid parent gets 0, so views never look for nested rows.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !m_hasColumns ? 0 : kFileListColumnCount;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
  // Uses rowCount() and columnCount() of the root, so an index from before a removal or reset that
  // is now out of range yields an empty QVariant.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const TRow& row = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return row.cells[static_cast<size_t>(index.column())];
    case Qt::ToolTipRole:
      // Column 0's tooltip repeats the caption, which may be cut by an ellipsis, with the note on
      // a second line: caption "a.avi" and note "bad header" give "a.avi\nbad header".
      if (index.column() == 0) return row.note.isEmpty() ? row.cells[0] : row.cells[0] + '\n' + row.note;
      return row.note.isEmpty() ? QVariant() : QVariant(row.note);
    case Qt::CheckStateRole:
      return index.column() == 0 ? QVariant(row.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::TextAlignmentRole:
      // Adds vertical centring to the column's horizontal alignment: "Length" gives AlignRight |
      // AlignVCenter.
      return QVariant::fromValue(kFileListColumns[static_cast<size_t>(index.column())].alignment | Qt::AlignVCenter);
    default:
      return {};
  }
}

bool TFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || index.row() >= rowCount()) return false;
  // Any state other than Qt::Checked unchecks, including PartiallyChecked; true is returned even
  // when SetChecked finds nothing to change.
  SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return QString(kFileListColumns[static_cast<size_t>(section)].caption);
  // Captions start at the left, so that one wider than its column keeps its
  // beginning in view.
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags itemFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only the first column is checkable, matching the only column whose data answers
  // CheckStateRole.
  if (index.column() == 0) itemFlags |= Qt::ItemIsUserCheckable;
  return itemFlags;
}

int TFileListModel::AppendRow(edit::TlvFilesRecord record) {
  const int row = rowCount();
  // The first row brings the columns.
  if (!m_hasColumns) {
    // The columns are signalled before the rows, so a view handling rowsInserted already has them;
    // the view's ApplyColumns runs on columnsInserted.
    beginInsertColumns({}, 0, kFileListColumnCount - 1);
    m_hasColumns = true;
    endInsertColumns();
  }
  TRow added;
  // Both length cells start as the full length; SetTrimmedLength later replaces column 2.
  const QString length = QString::number(record.LengthSeconds);
  added.cells = {QString::fromStdString(record.SourceFile), length, length,
                 QFileInfo(QString::fromStdString(record.DestFile)).fileName(), QString()};
  // The record gets its own heap allocation, so growing or erasing the vector moves only the
  // pointer and references from Record() stay valid.
  added.record = std::make_unique<edit::TlvFilesRecord>(std::move(record));
  beginInsertRows({}, row, row);
  m_rows.push_back(std::move(added));
  endInsertRows();
  return row;
}

void TFileListModel::RemoveRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  // The last row goes through Clear, whose reset also drops the columns; a plain row removal would
  // leave m_hasColumns true on an empty list.
  if (m_rows.size() == 1) {
    Clear();
    return;
  }
  beginRemoveRows({}, row, row);
  m_rows.erase(m_rows.begin() + row);
  endRemoveRows();
}

void TFileListModel::Clear() {
  // An empty list needs no reset and emits nothing.
  if (m_rows.empty()) return;
  beginResetModel();
  m_rows.clear();
  // A reset rather than a column removal; the view's ApplyColumns on modelReset then reads 0
  // columns and hides the header.
  m_hasColumns = false;
  endResetModel();
}

int TFileListModel::FindCaption(const QString& caption) const {
  // A linear scan; when captions repeat, the first row wins.
  for (size_t row = 0; row < m_rows.size(); ++row)
    if (m_rows[row].cells[0] == caption) return static_cast<int>(row);
  return -1;
}

QString TFileListModel::Caption(int row) const { return m_rows.at(static_cast<size_t>(row)).cells[0]; }

bool TFileListModel::IsChecked(int row) const { return m_rows.at(static_cast<size_t>(row)).checked; }

void TFileListModel::SetChecked(int row, bool checked) {
  TRow& target = m_rows.at(static_cast<size_t>(row));
  // A repeated state emits nothing, so the view does not repaint.
  if (target.checked == checked) return;
  target.checked = checked;
  const QModelIndex cell = index(row, 0);
  emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

const edit::TlvFilesRecord& TFileListModel::Record(int row) const { return *m_rows.at(static_cast<size_t>(row)).record; }

edit::TlvFilesRecord& TFileListModel::Record(int row) { return *m_rows.at(static_cast<size_t>(row)).record; }

QString TFileListModel::Progress(int row) const { return m_rows.at(static_cast<size_t>(row)).cells[kProgressColumn]; }

void TFileListModel::SetProgress(int row, const QString& text) { SetCell(row, kProgressColumn, text); }

void TFileListModel::SetTrimmedLength(int row, std::int64_t seconds) {
  SetCell(row, kTrimmedLengthColumn, QString::number(seconds));
}

void TFileListModel::SetCell(int row, int column, const QString& text) {
  // The column must be below kFileListColumnCount; callers pass kProgressColumn or
  // kTrimmedLengthColumn.
  QString& cell = m_rows.at(static_cast<size_t>(row)).cells[static_cast<size_t>(column)];
  if (cell == text) return;
  cell = text;
  const QModelIndex changed = index(row, column);
  emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::AccessibleTextRole});
}

QString TFileListModel::Note(int row) const { return m_rows.at(static_cast<size_t>(row)).note; }

void TFileListModel::SetNote(int row, const QString& note) {
  QString& current = m_rows.at(static_cast<size_t>(row)).note;
  if (current == note) return;
  current = note;
  // The note feeds every cell's tooltip, so the whole row is reported.
  emit dataChanged(index(row, 0), index(row, kFileListColumnCount - 1), {Qt::ToolTipRole});
}

}  // namespace reelsmith::ui
