// The program's main window: the list of files to convert, the profile box
// with its pick list, the output folder, the preview's place, the toolbar,
// the title strip's menu buttons and the share buttons. It owns the
// application's global object (from its creation until the close is
// confirmed), the conversion component and the preview player. Main
// thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "app/GlobalUnit.h"
#include "component/VAvudaZOZ.h"
#include "player/FFPlay.h"
#include "ui/MainMenus.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace reelsmith::edit::windows {
class TfrmTrim;
}

namespace reelsmith::ui {

class TConversionRun;
class TFileAdder;
class TFileListModel;
class TFileListView;
class TPreviewPane;
class TProfileBox;
class TfrmAbout;
class TfrmFileInfo;
class TfrmPreference;
class TfrmSettings;

class TfrmMain : public QWidget {
  Q_OBJECT

 public:
  // The window's size at a scale of 100 %.
  static constexpr int kWidth = 914;
  static constexpr int kHeight = 566;

  // The creation step: the global object, the profile file installed into
  // the data folder, the application's display name, and the player's
  // libraries (a failure goes to the hidden log box).
  TfrmMain();
  ~TfrmMain() override;

  // Adds the files as "Add" adds the ones chosen in its dialog (the command
  // line's files, for example). Returns at once; the rows follow.
  void AddFiles(const QStringList& paths);

  // Where folders and web pages are handed to the desktop; tests record
  // instead of opening anything.
  using TDesktopOpener = std::function<bool(const std::string&)>;
  void SetDesktopOpener(TDesktopOpener opener) { m_opener = std::move(opener); }

  // Null once the close has been confirmed.
  const app::TGlobalObject* GlobalObject() const { return m_global.get(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  QWidget* CreateTitleStrip();
  QWidget* CreateToolbar();
  QWidget* CreateOutputArea();
  void ConnectCommands();

  // Commands.
  void btnAddClick();
  void btnRemoveClick();
  void btnClearClick();
  // The profile dialog; after its Ok the profile list and box show the
  // stored profile. The button beside the profile box first stores the
  // list's group states, so that the dialog's list opens alike.
  void btnSettingsClick();
  void btnStartClick();
  void btnOptionsClick();
  void btnBrowsClick();
  void btnOpenClick();
  void ShowPreferences();
  void ShowFileInfo();
  void ShowAbout();
  // Crop, Trim and the watermark editor: the preview stops first; they
  // edit the selected row's record (the first row's when none is
  // selected). The trim dialog is kept, the others made for each use;
  // after the crop dialog the volume and mute are read again, which it may
  // have changed.
  void ShowCrop();
  void ShowTrim();
  void ShowWaterMark();
  // The row the editing dialogs work on: the selected one, else the first
  // one, which is then selected; the preview stops for it. -1 for an empty
  // list or a window shutting down.
  int RowToEdit();
  void OpenPage(const std::string& address);

  // Loads the converter's libraries from the program's "LibAV" folder;
  // false (and the command does nothing) when they cannot be loaded.
  bool LoadConverterLibraries();
  // Add on the files of a drop: a folder brings the files inside it.
  void AddDroppedFiles(const QStringList& paths);
  void RowAdded(int row);
  // Remove, Clear and Start need rows.
  void UpdateCommands();
  // Add, Remove, Clear and Start: all off while a conversion runs; on again
  // under the rule above.
  void EnableCommands(bool enabled);
  void AppendLog(const QString& line);
  // After the exit question's Yes: the group states saved, the component's
  // events disconnected and its run stopped, the player stopped, and the
  // global object freed last.
  void ShutDown();

  std::unique_ptr<app::TGlobalObject> m_global;  // null once shut down
  component::TVAvudaZOZ m_converter;
  player::TDORirude m_player;
  // Start, the converter's events and the progress window; null once shut
  // down.
  std::unique_ptr<TConversionRun> m_run;
  TDesktopOpener m_opener;
  bool m_shown = false;     // the first show's work is done
  bool m_shutDown = false;  // the close was confirmed

  // Controls, owned by the window.
  QLabel* lbl_appname = nullptr;
  QToolButton* btnAdd = nullptr;
  QToolButton* btnRemove = nullptr;
  QToolButton* btnClear = nullptr;
  QToolButton* btnSettings = nullptr;
  QToolButton* btnEdit = nullptr;
  QToolButton* btnStart = nullptr;
  QToolButton* btnExit = nullptr;
  QToolButton* btnMenuFile = nullptr;
  QToolButton* btnMenuEdit = nullptr;
  QToolButton* btnPreference = nullptr;
  QToolButton* btnMenuHelp = nullptr;
  QToolButton* btnWebsite = nullptr;
  TFileListModel* m_files = nullptr;
  TFileListView* lvFIles = nullptr;
  TPreviewPane* m_preview = nullptr;
  TProfileBox* m_profileBox = nullptr;
  QPushButton* btnOptions = nullptr;
  QLineEdit* edDirectory = nullptr;
  QPushButton* btnBrowse = nullptr;
  QPushButton* btnOpen = nullptr;
  QPushButton* btnStartBelow = nullptr;
  QPlainTextEdit* mmoLog = nullptr;
  TMainMenus m_menus;
  TFileAdder* m_adder = nullptr;
  QPointer<edit::windows::TfrmTrim> m_trim;  // made with the window, kept
  QPointer<TfrmAbout> m_about;  // made on first use
  QPointer<TfrmPreference> m_preference;  // made on first use
  QPointer<TfrmSettings> m_settings;  // made on first use
  QPointer<TfrmFileInfo> m_fileInfo;  // made on first use
};

}  // namespace reelsmith::ui
