#include "ui/Skin.h"

#include <QFileInfo>

#include "platform/Paths.h"

namespace reelsmith::ui {

QString SkinFilePath(const QString& name) {
  const QString program = QString::fromStdString(platform::ProgramFolder());
  // The folder beside the program is tried first, then the data folder reached through
  // REELSMITH_BIN_TO_DATA. The program folder is used as a prefix, so it must end with a
  // separator.
  for (const QString& folder : {program + "skin/", program + REELSMITH_BIN_TO_DATA + "/skin/"}) {
    if (QFileInfo(folder + name).isFile()) return folder + name;
  }
  return {};
}

}  // namespace reelsmith::ui
