/*
 * Shows a modal tree of folders (no files) over a QFileSystemModel, with "Ok" and "Cancel". Each
 * showing turns the start folder into the nearest existing folder and selects it. The model reads
 * folders in the background, so the directoryLoaded handler selects that folder again as each
 * folder on its path is read, until the user's first click. "Ok" is enabled only while a folder is
 * selected. accept refuses a folder that platform::IsOnOpticalDisc reports and keeps the dialog
 * open; otherwise it stores the folder as Result.
 */
#include "ui/DirectoryChooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/FileSystem.h"
#include "ui/Questions.h"

namespace reelsmith::ui {
namespace {

constexpr char kOpticalDiscMessage[] = "Output folder cannot be located in CD-ROM.Please select another folder.";

}  // namespace

TfmDirectory::TfmDirectory(QWidget* parent)
    : QDialog(parent), m_model(new QFileSystemModel(this)), m_tree(new QTreeView(this)) {
  setWindowTitle("Browse");
  setAccessibleName("Browse");
  resize(322, 351);

  auto* label = new QLabel("Please select an output directory:", this);
  label->setAccessibleName(label->text());

  // AllDirs without Files lists folders only; NoDotAndDotDot drops "." and ".."; Drives keeps
  // drive entries.
  m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  m_model->setRootPath("/");
  m_tree->setModel(m_model);
  m_tree->setAccessibleName("Folders");
  // Only column 0, the folder name, stays visible.
  for (int column = 1; column < m_model->columnCount(); ++column) m_tree->hideColumn(column);
  m_tree->header()->hide();
  // The root index is the parent of "/", so "/" itself shows as the tree's top row.
  m_tree->setRootIndex(m_model->index("/").parent());
  connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ApplyOkRule(); });
  // After a click, later background reads no longer move the selection away from what the user
  // picked.
  connect(m_tree, &QTreeView::clicked, this, [this] { m_opening.clear(); });
  // The model reads folders in the background: once the folders above the
  // selection are read, the selection has its place in the tree.
  connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    // Example: loaded "/data" gives above "/data/", and m_opening "/data/videos" + '/' starts with
    // it, so the folder is selected again. The added '/' keeps "/data/vid" from matching
    // "/data/videos".
    const QString above = loaded.endsWith('/') ? loaded : loaded + '/';
    if (!m_opening.isEmpty() && (m_opening + '/').startsWith(above)) SelectFolder(m_opening);
  });

  auto* buttons = new QDialogButtonBox(this);
  m_ok = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
  m_ok->setAccessibleName("Ok");
  QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setAccessibleName("Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmDirectory::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TfmDirectory::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(m_tree, 1);
  layout->addWidget(buttons);
}

void TfmDirectory::SetStartFolder(const QString& folder) { m_startFolder = folder; }

QString TfmDirectory::SelectedFolder() const {
  const QModelIndex current = m_tree->currentIndex();
  return current.isValid() ? m_model->filePath(current) : QString();
}

void TfmDirectory::SelectFolder(const QString& folder) {
  const QModelIndex index = m_model->index(folder);
  // An unknown path leaves the selection as it is; a later directoryLoaded may call this again.
  if (!index.isValid()) return;
  // Every folder above is expanded so the selected row can be seen.
  for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) m_tree->expand(above);
  m_tree->setCurrentIndex(index);
  m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
  ApplyOkRule();
}

void TfmDirectory::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_result.clear();
  // The start folder may be gone: open at the nearest folder that exists.
  QString start = QDir::cleanPath(QDir(m_startFolder.isEmpty() ? QDir::homePath() : m_startFolder).absolutePath());
  while (!QFileInfo(start).isDir() && start != QDir::rootPath()) start = QFileInfo(start).absolutePath();
  // The climb above stops at the first existing folder or at the root.
  m_opening = start;
  SelectFolder(start);
  ApplyOkRule();
}

// "Ok" needs a folder to take.
void TfmDirectory::ApplyOkRule() { m_ok->setEnabled(!SelectedFolder().isEmpty()); }

void TfmDirectory::accept() {
  const QString folder = SelectedFolder();
  // Nothing selected: the dialog stays open.
  if (folder.isEmpty()) return;
  if (platform::IsOnOpticalDisc(folder.toStdString())) {
    // The refused folder is not kept, and QDialog::accept is not reached, so the chooser stays
    // open.
    m_result.clear();
    Questions().Tell(TMessageIcon::Information, QApplication::applicationDisplayName().toStdString(),
                     kOpticalDiscMessage);
    return;
  }
  m_result = folder;
  QDialog::accept();
}

void TfmDirectory::reject() {
  // After "Cancel" or a close, Result is empty.
  m_result.clear();
  QDialog::reject();
}

}  // namespace reelsmith::ui
