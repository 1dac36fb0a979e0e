// The pick list of output profiles: group header lines that open and close
// with a press on their glyph (the leftmost 20 pixels) or a double click,
// and profile lines picked with a press. The line under the pointer is the
// selected one. Lines are 20 pixels high; the focused line is drawn in the
// design's colours with a frame, headers bold with their glyph and group
// picture, profiles in navy.
#pragma once

#include <QListView>

namespace reelsmith::ui {

class TProfileItemModel;

class TProfilePickList : public QListView {
  Q_OBJECT

 public:
  static constexpr int kLineHeight = 20;
  static constexpr int kGlyphWidth = 20;

  TProfilePickList(TProfileItemModel& model, QWidget* parent);

 signals:
  // A profile line was picked (press, Return or Space on it).
  void ProfilePicked(int line);
  // Escape: the list is to close without a pick.
  void Dismissed();

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A header toggles, a profile is picked.
  void Activate(int line);

  TProfileItemModel& m_model;
};

}  // namespace reelsmith::ui
