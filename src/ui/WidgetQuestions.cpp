/*
 * Answers the program's questions with modal Qt dialogs whose parent is the window active at the
 * moment of the call. Messages and yes/no questions use QMessageBox, files use Qt's own file
 * dialog, and folders use a TfmDirectory made on first use and kept.
 */
#include "ui/WidgetQuestions.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/DirectoryChooser.h"

namespace reelsmith::ui {
namespace {

QMessageBox::Icon BoxIcon(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Information: return QMessageBox::Information;
    case TMessageIcon::Warning: return QMessageBox::Warning;
    case TMessageIcon::Error: return QMessageBox::Critical;
  }
  // A value outside the listed cases shows no icon.
  return QMessageBox::NoIcon;
}

}  // namespace

TWidgetQuestions::TWidgetQuestions() = default;
TWidgetQuestions::~TWidgetQuestions() = default;

void TWidgetQuestions::Tell(TMessageIcon icon, const std::string& caption, const std::string& text) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

bool TWidgetQuestions::AskYesNo(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  // No is the default, so Enter does not confirm.
  box.setDefaultButton(QMessageBox::No);
  // Closing the box any way other than Yes gives false.
  return box.exec() == QMessageBox::Yes;
}

QStringList TWidgetQuestions::ChooseFilesToOpen(const QString& caption, const QStringList& filters) {
  QFileDialog dialog(QApplication::activeWindow(), caption);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // Qt's own dialog, so that the case-blind patterns and the hidden
  // details behave the same on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(filters);
  // A cancelled dialog gives an empty list.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString TWidgetQuestions::ChooseFolder(const QString& start) {
  // The chooser's parent is whatever window was active on the first call; later calls reuse it.
  if (!m_folderChooser) m_folderChooser = std::make_unique<TfmDirectory>(QApplication::activeWindow());
  m_folderChooser->SetStartFolder(start);
  // The result of exec is not checked; the answer comes from Result.
  m_folderChooser->exec();
  return m_folderChooser->Result();
}

}  // namespace reelsmith::ui
