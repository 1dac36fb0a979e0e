/*
 * Presents app::TProfileListModel as a Qt list model. It registers itself as the core's listener
 * for its whole lifetime and turns the core's begin/end callbacks and change callbacks into Qt's
 * row signals and dataChanged signals. Each role reads the line's info and the selection from the
 * core on every call, so the adapter keeps no state of its own.
 */
#include "ui/ProfileItemModel.h"

namespace reelsmith::ui {

TProfileItemModel::TProfileItemModel(QObject* parent) : QAbstractListModel(parent) { m_core.SetListener(this); }

// Unregistering here stops the core, which is destroyed after this body, from calling back into a
// model that is half destroyed.
TProfileItemModel::~TProfileItemModel() { m_core.SetListener(nullptr); }

int TProfileItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_core.LineCount(); }

QVariant TProfileItemModel::data(const QModelIndex& index, int role) const {
  // Rows past LineCount give an empty variant instead of reading past the core's lines.
  if (!index.isValid() || index.row() >= m_core.LineCount()) return {};
  const app::TItemInfo& info = m_core.ItemInfo(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return QString::fromStdString(m_core.LineText(index.row()));
    case IsGroupRole: return info.IsGroup;
    case CollapsedRole: return info.Collapsed;
    case CodeRole: return info.Code;
    case SelectedRole: return index.row() == m_core.SelectedIndex();
    default: return {};
  }
}

void TProfileItemModel::BeginReset() { beginResetModel(); }
void TProfileItemModel::EndReset() { endResetModel(); }
// Qt wants the last row inclusive, so inserting 3 lines at 5 announces rows 5 to 7.
void TProfileItemModel::BeginInsertLines(int first, int count) { beginInsertRows({}, first, first + count - 1); }
void TProfileItemModel::EndInsertLines() { endInsertRows(); }
void TProfileItemModel::BeginRemoveLines(int first, int count) { beginRemoveRows({}, first, first + count - 1); }
void TProfileItemModel::EndRemoveLines() { endRemoveRows(); }

// Only the collapsed state is announced as changed for the line.
void TProfileItemModel::LineChanged(int index) {
  const QModelIndex line = this->index(index);
  emit dataChanged(line, line, {CollapsedRole});
}

// The previously selected line may have moved since it was selected, so
// every line is redrawn; the list has a few dozen.
void TProfileItemModel::SelectionChanged(int index) {
  if (m_core.LineCount() > 0) emit dataChanged(this->index(0), this->index(m_core.LineCount() - 1), {SelectedRole});
  emit SelectedLineChanged(index);
}

}  // namespace reelsmith::ui
