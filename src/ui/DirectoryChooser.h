// The output-folder chooser: a modal tree of the file system's folders,
// "Ok" and "Cancel". Its result is the chosen folder, or empty after
// "Cancel". A folder on an optical disc is refused with a message and the
// chooser stays open. Main thread only.
#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace reelsmith::ui {

class TfmDirectory : public QDialog {
  Q_OBJECT

 public:
  explicit TfmDirectory(QWidget* parent = nullptr);

  // Selects `folder` (or the nearest existing folder above it) when the
  // chooser is next shown.
  void SetStartFolder(const QString& folder);
  QString Result() const { return m_result; }

  // The folder selected in the tree; empty when none is.
  QString SelectedFolder() const;
  // Selects a folder in the tree, as a click would.
  void SelectFolder(const QString& folder);

  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyOkRule();

  QFileSystemModel* m_model;
  QTreeView* m_tree;
  QPushButton* m_ok;
  QString m_startFolder;
  // The folder the chooser opened at, selected again as the folders above
  // it are read in the background; cleared by the user's first click.
  QString m_opening;
  QString m_result;
};

}  // namespace reelsmith::ui
