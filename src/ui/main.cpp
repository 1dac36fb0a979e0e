// reelsmith: the desktop program. `reelsmith FILE...` adds the files to
// the list at start, as "Add" would, so that a file manager can open files
// with it.
#include <QDBusConnection>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "app/GlobalUnit.h"
#include "platform/Power.h"
#include "ui/ExceptionHandler.h"
#include "ui/QtDispatcher.h"
#include "ui/SessionBus.h"
#include "ui/WidgetQuestions.h"
#include "ui/WinCover.h"
#include "ui/WinMain.h"

namespace {

// Paths as given, "file:" addresses as their local paths, relative paths
// against the current folder: a row's caption is a full path.
QStringList FilesFromArguments(const QStringList& arguments) {
  QStringList files;
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    const QString path = argument.startsWith("file:") ? QUrl(argument).toLocalFile() : argument;
    if (!path.isEmpty()) files << QFileInfo(path).absoluteFilePath();
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  reelsmith::ui::TReelsmithApplication application(argc, argv);
  QApplication::setApplicationDisplayName(reelsmith::app::kStartupTitle);
  reelsmith::ui::TQtDispatcher dispatcher;
  reelsmith::ui::TWidgetQuestions questions;
  reelsmith::ui::SetQuestions(&questions);
  reelsmith::ui::TSessionBus session(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
  reelsmith::ui::SetDesktopSession(&session);
  reelsmith::platform::SetPowerOffFunction([&session] { return session.PowerOff(); });

  int result = 0;
  {
    reelsmith::ui::TfrmMain mainWindow;
    reelsmith::ui::TfrmCover cover(&mainWindow);
    // Closing the main window ends the program even while the cover shows.
    cover.setAttribute(Qt::WA_QuitOnClose, false);
    cover.show();
    cover.repaint();
    mainWindow.show();
    cover.raise();  // over the main window until it closes itself
    mainWindow.AddFiles(FilesFromArguments(QApplication::arguments().mid(1)));
    result = QApplication::exec();
  }
  // Before `session` goes: both hold it.
  reelsmith::platform::SetPowerOffFunction(nullptr);
  reelsmith::ui::SetDesktopSession(nullptr);
  reelsmith::ui::SetQuestions(nullptr);
  return result;
}
