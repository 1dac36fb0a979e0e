// The rule both "Browse" buttons (output folder, snapshot folder) apply to
// what the folder chooser returned.
#pragma once

#include <QString>

#include <optional>

namespace reelsmith::ui {

// `chosen` is the chooser's result, `shown` the folder the box shows now.
// Nothing changes (nullopt) for an empty result, the folder already shown,
// or a path shorter than 4 characters (a drive root, which is refused with
// "The path ... is not a valid directory."). A folder that cannot be
// written is refused with the login-name warning and replaced by the
// per-user fallback folder. Otherwise the chosen folder: the caller stores
// and shows what is returned.
std::optional<QString> AcceptChosenFolder(const QString& chosen, const QString& shown);

}  // namespace reelsmith::ui
