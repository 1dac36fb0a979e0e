// The profile box of the main window: a read-only line showing the current
// profile's name, its drop button, and the pick list that opens above the
// box. The list floats over the window's other controls (it is a child of
// the top-level window) and closes when a profile is picked, on Escape,
// when the application loses the focus, and when the left button is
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

  // `window` holds the floating list; it must be this box's top-level window.
  TProfileBox(QWidget* window, QWidget* parent);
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class TOpening { Click, DoubleClick, DropButton };
  // A click or the drop button hides a shown list; otherwise (and always
  // for a double click) the stored profile is selected and the list shown.
  void Open(TOpening opening);
  // Height for the line count, bottom edge on the box's top edge.
  void PlaceList(bool resize);
  void Pick(int line);
  // The stored profile name.
  QString StoredName() const;

  TProfileItemModel* m_model;  // owned by this widget
  QLineEdit* m_edit;
  QToolButton* m_dropButton;
  TProfilePickList* m_list;  // a child of the top-level window
  std::string m_settingsIniPath;  // set by Fill
};

}  // namespace reelsmith::ui
