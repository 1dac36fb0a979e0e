/*
 * Checks a folder returned by the chooser before the caller stores it. Short paths are refused
 * with a message, and a folder that cannot be written is replaced by the per-user fallback.
 */
#include "ui/ChosenFolder.h"

#include "app/GlobalUnit.h"
#include "app/UserPrompt.h"
#include "platform/Paths.h"
#include "ui/Questions.h"

namespace reelsmith::ui {
namespace {

constexpr qsizetype kShortestFolder = 4;

}  // namespace

std::optional<QString> AcceptChosenFolder(const QString& chosen, const QString& shown) {
  if (chosen.isEmpty() || chosen == shown) return std::nullopt;
  // Paths of one to three characters, such as "/" or "C:/", are refused here; an empty result was
  // already dropped without a message.
  if (chosen.size() < kShortestFolder) {
    Questions().Tell(TMessageIcon::Warning, app::kWarningCaption,
                     "The path " + chosen.toStdString() + " is not a valid directory.");
    return std::nullopt;
  }
  if (app::TGlobalObject::IsDirectoryWritable(chosen.toStdString())) return chosen;
  const QString login = QString::fromStdString(app::TGlobalObject::GetLoginName()).trimmed();
  Questions().Tell(TMessageIcon::Warning, app::kWarningCaption,
                   ("You login as " + login + " .You don't have permission to write to directory:" + chosen)
                       .toStdString());
  // The fallback folder is returned without its own writability check.
  return QString::fromStdString(platform::UserFallbackOutputFolder());
}

}  // namespace reelsmith::ui
