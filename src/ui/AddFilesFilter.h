// The file types offered by the add-files dialog: one row per filter, a
// description and its patterns, "All Supported Video Formats" first. The
// patterns are written in one letter case; on Linux the dialog would match
// them case-sensitively, so each is turned into a pattern that matches the
// name in any letter case before it reaches the dialog.
#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace reelsmith::ui {

struct TFileFilter {
  const char* description;
  // Patterns separated by ";"; empty pieces (a trailing ";") are ignored.
  const char* patterns;
};

std::span<const TFileFilter> AddFilesFilterTable();

// "*.AVI" -> "*.[aA][vV][iI]": every letter becomes the class of its two
// cases; other characters stay. "*.*" becomes "*", which also matches names
// without an extension, as "All files" promises.
QString CaseBlindPattern(const QString& pattern);

// The table as the file dialog takes it: "description (pattern pattern ...)"
// per row, in table order, with case-blind patterns.
QStringList AddFilesNameFilters();

}  // namespace reelsmith::ui
