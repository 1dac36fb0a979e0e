/*
 * Builds the File, Edit and Help popup menus in display order, naming each menu and item with an
 * object name and each menu with an accessible name so other code and tests can find them.
 * ApplyEditMenuRule then enables the Edit items for the current selection.
 */
#include "ui/MainMenus.h"

#include <QMenu>

namespace reelsmith::ui {
namespace {

QAction* Item(QMenu* menu, const char* caption, const char* name) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

QMenu* Menu(QWidget* parent, const char* name, const char* accessibleName) {
  // The parent widget owns the menu, and each menu owns the actions addAction creates in it.
  auto* menu = new QMenu(parent);
  menu->setObjectName(name);
  menu->setAccessibleName(accessibleName);
  return menu;
}

}  // namespace

TMainMenus CreateMainMenus(QWidget* parent) {
  TMainMenus menus;
  menus.file = Menu(parent, "pmFile", "File");
  menus.fileAdd = Item(menus.file, "&Add", "miFileAdd");
  menus.fileRemove = Item(menus.file, "&Remove", "miFileRemove");
  menus.fileClear = Item(menus.file, "&Clear", "miFileClear");
  menus.fileStart = Item(menus.file, "&Start", "miFileStart");
  menus.file->addSeparator();
  menus.fileSettings = Item(menus.file, "Se&ttings", "miFileSettings");
  menus.fileExit = Item(menus.file, "&Exit", "miFileExit");

  menus.edit = Menu(parent, "pmEdit", "Edit");
  menus.editCrop = Item(menus.edit, "&Crop", "miCrop");
  menus.editTrim = Item(menus.edit, "&Trim", "miTrim");
  // "&&" shows a literal ampersand; a single "&" marks the accelerator letter.
  menus.editWaterMark = Item(menus.edit, "&Video Effect && Water Mark", "miWaterMark");
  menus.edit->addSeparator();
  // These duplicate File's items as separate actions with their own object names, so each has to
  // be connected on its own.
  menus.editAdd = Item(menus.edit, "&Add", "miEditAdd");
  menus.editRemove = Item(menus.edit, "&Remove", "miEditRemove");
  menus.editClear = Item(menus.edit, "&Clear", "miEditClear");
  menus.editStart = Item(menus.edit, "&Start", "miEditStart");
  menus.edit->addSeparator();
  menus.editInformation = Item(menus.edit, "Video &Information", "miInformation");

  menus.help = Menu(parent, "pmHelp", "Help");
  menus.helpHelp = Item(menus.help, "&Help", "miHelp");
  menus.helpSupport = Item(menus.help, "&Support and Contact", "miSupport");
  menus.helpAbout = Item(menus.help, "&About", "miAbout");
  return menus;
}

void ApplyEditMenuRule(const TMainMenus& menus, bool rowSelected) {
  // All seven follow rowSelected; Add is enabled in both cases because it needs no row.
  for (QAction* action : {menus.editCrop, menus.editTrim, menus.editWaterMark, menus.editInformation,
                          menus.editRemove, menus.editClear, menus.editStart})
    action->setEnabled(rowSelected);
  menus.editAdd->setEnabled(true);
}

}  // namespace reelsmith::ui
