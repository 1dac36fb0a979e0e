// Snapshot pictures on disk: a picture at the video's own size ("full")
// and one as a window showed it ("small"), written as BMP and/or JPEG into
// the snapshot folder under fixed names, replacing the previous snapshot.
// The progress window saves its conversion preview this way, and so does
// any other window that takes snapshots. Main thread only.
#pragma once

#include <QImage>

#include <string>

#include "app/UserPrompt.h"

namespace reelsmith::ui {

inline constexpr char kSnapshotFullBmp[] = "Snapshot_full.bmp";
inline constexpr char kSnapshotSmallBmp[] = "Snapshot_small.bmp";
inline constexpr char kSnapshotFullJpg[] = "Snapshot_full.jpg";
inline constexpr char kSnapshotSmallJpg[] = "Snapshot_small.jpg";

struct TSnapshotSaving {
  std::string Folder;        // where the pictures went, with a trailing separator
  std::string ErrorMessage;  // the first file that could not be written, and why; empty when all were
};

// The folder is "SnapOutPutDir", created when missing (a folder that cannot
// be created is replaced by the default one, with the warning of
// app::UsableSnapshotFolder through `prompt`). "snapFullSize" and
// "snapSmallSize" choose the pictures, "snapBmp" and "snapJpg" the
// formats, "jpgCmp" (1..100) the JPEG quality. Written in this order, each
// when chosen: Snapshot_full.bmp, Snapshot_small.bmp, Snapshot_full.jpg,
// Snapshot_small.jpg. A file that cannot be written does not stop the
// others.
TSnapshotSaving SaveSnapshotPictures(const std::string& settingsIniPath, const QImage& full, const QImage& small,
                                     app::TUserPrompt& prompt);

}  // namespace reelsmith::ui
