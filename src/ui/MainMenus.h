// The main window's three popup menus: File, Edit (also the file list's
// context menu) and Help, with their items and accelerators. The window
// connects the items to its commands and applies the enabling rules.
#pragma once

class QAction;
class QMenu;
class QWidget;

namespace reelsmith::ui {

struct TMainMenus {
  QMenu* file = nullptr;
  QAction* fileAdd = nullptr;
  QAction* fileRemove = nullptr;
  QAction* fileClear = nullptr;
  QAction* fileStart = nullptr;
  QAction* fileSettings = nullptr;
  QAction* fileExit = nullptr;

  QMenu* edit = nullptr;
  QAction* editCrop = nullptr;
  QAction* editTrim = nullptr;
  QAction* editWaterMark = nullptr;
  QAction* editAdd = nullptr;
  QAction* editRemove = nullptr;
  QAction* editClear = nullptr;
  QAction* editStart = nullptr;
  QAction* editInformation = nullptr;

  QMenu* help = nullptr;
  QAction* helpHelp = nullptr;
  QAction* helpSupport = nullptr;
  QAction* helpAbout = nullptr;
};

// The menus, owned by `parent`.
TMainMenus CreateMainMenus(QWidget* parent);

// The Edit menu's rule, applied before it opens: every item but "&Add" needs
// a list with rows and a selected row.
void ApplyEditMenuRule(const TMainMenus& menus, bool rowSelected);

}  // namespace reelsmith::ui
