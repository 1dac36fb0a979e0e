// The preview's place in the main window: the black 370 x 240 panel the
// player draws into and the row of preview buttons below it. Until the
// preview is wired to the player every button stays disabled.
#pragma once

#include <QWidget>

#include "ui/DrawnIcons.h"

class QFrame;
class QHBoxLayout;

namespace reelsmith::ui {

class TPreviewPane : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPanelWidth = 370;
  static constexpr int kPanelHeight = 240;

  explicit TPreviewPane(QWidget* parent);

  QFrame* Panel() const { return m_panel; }

 private:
  void AddButton(QHBoxLayout* row, const char* name, const char* hint, TGlyph glyph);

  QFrame* m_panel;
};

}  // namespace reelsmith::ui
