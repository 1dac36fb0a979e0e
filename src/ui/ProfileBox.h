// The profile box of the main window and of the profile dialog: a
// read-only line showing the current profile's name, its drop button, and
// the pick list that opens above the box (below it when the window has more
// room there). The list floats over the window's other controls (it is a
// child of the top-level window) and closes when a profile is picked, on
// Escape, when the application loses the focus, and when the left button is
// pressed on any control other than the list, the box and its button.
// Main thread only.
#pragma once

#include <QWidget>

#include <string>

class QLineEdit;
class QToolButton;

namespace reelsmith::ui {

class TProfileItemModel;
class TProfilePickList;

class TProfileBox : public QWidget {
  Q_OBJECT

 public:
  // The list's tallest height when opened by a click, in pixels at 100 %.
  static constexpr int kListHeightLimit = 422;

  // Where a pick goes: the main window stores it as the current profile at
  // once; the profile dialog keeps it in memory until its Ok.
  enum class TPickStore { SettingsFile, Memory };

  // `window` holds the floating list; it must be this box's top-level window.
  TProfileBox(QWidget* window, QWidget* parent, TPickStore store = TPickStore::SettingsFile);
  ~TProfileBox() override;

  // Fills the list from the catalogue and the stored group states, shows
  // the stored profile name in the box and remembers the settings file for
  // later picks and reads.
  void Fill(const std::string& settingsIniPath);
  // Stores the group states; false when a write failed.
  bool SaveState() const;

  QLineEdit* Edit() const { return m_edit; }
  QToolButton* DropButton() const { return m_dropButton; }
  TProfilePickList* List() const { return m_list; }
  TProfileItemModel& Model() const { return *m_model; }

  bool ListShown() const;
  void HideList();

 signals:
  // A profile line was picked: the box shows its name, the list is hidden.
  void ProfilePicked(const QString& name, int code);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class TOpening { Click, DoubleClick, DropButton };
  // A click or the drop button hides a shown list; otherwise (and always
  // for a double click) the stored profile is selected and the list shown.
  void Open(TOpening opening);
  // Height for the line count, bottom edge on the box's top edge (top edge
  // on its bottom edge where the window has the room below).
  void PlaceList(bool resize);
  void Pick(int line);
  // The name the list opens at: the stored profile's, or with
  // TPickStore::Memory the one picked since the list was filled.
  QString CurrentName() const;

  TProfileItemModel* m_model;  // owned by this widget
  QLineEdit* m_edit;
  QToolButton* m_dropButton;
  TProfilePickList* m_list;  // a child of the top-level window
  std::string m_settingsIniPath;  // set by Fill
  TPickStore m_store;
};

}  // namespace reelsmith::ui
