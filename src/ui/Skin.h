// The program's skin pictures: drawn by our own painter at build time and
// installed beside the program ("skin" folder) or in its data folder.
#pragma once

#include <QString>

namespace reelsmith::ui {

inline constexpr char kCoverPicture[] = "reelcover.jpg";
inline constexpr char kEmptyListPicture[] = "lvBack.bmp";

// The path of a skin picture: the "skin" folder beside the program, else
// the installed data folder's; empty when neither has it.
QString SkinFilePath(const QString& name);

}  // namespace reelsmith::ui
