/*
 * Writes the snapshot pictures chosen in the settings file. The folder comes from
 * app::UsableSnapshotFolder, the choices and the quality from ReadSetting, and a fixed table pairs
 * each picture with its file name and format. Every chosen file is attempted, and only the first
 * failure's text is kept for the caller.
 */
#include "ui/SnapshotFiles.h"

#include <QImageWriter>

#include <algorithm>

#include "app/OutputNaming.h"
#include "app/Settings.h"
#include "platform/Paths.h"

namespace reelsmith::ui {
namespace {

constexpr int kLowestQuality = 1;
constexpr int kHighestQuality = 100;

// Writes `picture` as `format`; the error text when it cannot.
std::string Write(const QImage& picture, const std::string& path, const char* format, int quality) {
  QImageWriter writer(QString::fromStdString(path), format);
  writer.setQuality(quality);
  // Both formats store 24-bit colour; the writers take RGB888 as it is.
  if (writer.write(picture.convertToFormat(QImage::Format_RGB888))) return {};
  return "Cannot write " + path + ": " + writer.errorString().toStdString();
}

}  // namespace

TSnapshotSaving SaveSnapshotPictures(const std::string& settingsIniPath, const QImage& full, const QImage& small,
                                     app::TUserPrompt& prompt) {
  namespace settings = app::settings;
  TSnapshotSaving saving;
  saving.Folder = platform::WithTrailingSeparator(app::UsableSnapshotFolder(settingsIniPath, prompt));
  // A setting counts as chosen when it reads as anything other than 0.
  const bool fullSize = app::ReadSetting(settingsIniPath, settings::kSnapFullSize) != 0;
  const bool smallSize = app::ReadSetting(settingsIniPath, settings::kSnapSmallSize) != 0;
  const bool bmp = app::ReadSetting(settingsIniPath, settings::kSnapBmp) != 0;
  const bool jpg = app::ReadSetting(settingsIniPath, settings::kSnapJpg) != 0;
  // A stored quality of 0 writes at 1, and 250 writes at 100.
  const int quality =
      std::clamp(app::ReadSetting(settingsIniPath, settings::kJpegQuality), kLowestQuality, kHighestQuality);

  struct TPicture {
    bool wanted;
    const QImage& picture;
    const char* name;
    const char* format;
  };
  const TPicture pictures[] = {{fullSize && bmp, full, kSnapshotFullBmp, "bmp"},
                               {smallSize && bmp, small, kSnapshotSmallBmp, "bmp"},
                               {fullSize && jpg, full, kSnapshotFullJpg, "jpg"},
                               {smallSize && jpg, small, kSnapshotSmallJpg, "jpg"}};
  for (const TPicture& picture : pictures) {
    // With neither size or neither format chosen, nothing is written and the error stays empty.
    if (!picture.wanted) continue;
    std::string error = Write(picture.picture, saving.Folder + picture.name, picture.format, quality);
    // A later error never replaces an earlier one. A success returns an empty string, which leaves
    // the message empty.
    if (saving.ErrorMessage.empty()) saving.ErrorMessage = std::move(error);
  }
  return saving;
}

}  // namespace reelsmith::ui
