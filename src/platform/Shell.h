// Handing folders and web addresses to the desktop.
#pragma once

#include <string>

namespace reelsmith::platform {

// Opens a folder in the desktop's file browser, or a web address in its web
// browser (xdg-open). Returns at once; false when the opener could not be
// started. The opener runs detached and is reaped in the background.
bool OpenWithDesktop(const std::string& folderOrUrl);

}  // namespace reelsmith::platform
