// The profile list as a Qt item model: one row per line of the core's
// TProfileListModel, which keeps the lines, the group states and the
// selected line; this adapter forwards the core's changes to the views.
// Main thread only.
#pragma once

#include <QAbstractListModel>

#include "app/ProfileListModel.h"

namespace reelsmith::ui {

class TProfileItemModel : public QAbstractListModel, private app::TProfileListListener {
  Q_OBJECT

 public:
  enum Role {
    IsGroupRole = Qt::UserRole + 1,  // bool: a header line
    CollapsedRole,                   // bool: a header whose profiles are hidden
    CodeRole,                        // int: group number or profile code
    SelectedRole,                    // bool: the selected line
  };

  explicit TProfileItemModel(QObject* parent);
  ~TProfileItemModel() override;

  app::TProfileListModel& Core() { return m_core; }
  const app::TProfileListModel& Core() const { return m_core; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 signals:
  void SelectedLineChanged(int line);

 private:
  void BeginReset() override;
  void EndReset() override;
  void BeginInsertLines(int first, int count) override;
  void EndInsertLines() override;
  void BeginRemoveLines(int first, int count) override;
  void EndRemoveLines() override;
  void LineChanged(int index) override;
  void SelectionChanged(int index) override;

  app::TProfileListModel m_core;
};

}  // namespace reelsmith::ui
