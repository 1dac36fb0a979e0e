#include "ui/PreviewPane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/DrawnIcons.h"

namespace reelsmith::ui {

TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent), m_panel(new QFrame(this)) {
  m_panel->setObjectName("pnlPlayer");
  m_panel->setAccessibleName("Preview");
  m_panel->setFixedSize(kPanelWidth, kPanelHeight);
  m_panel->setAutoFillBackground(true);
  QPalette black = m_panel->palette();
  black.setColor(QPalette::Window, Qt::black);
  m_panel->setPalette(black);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(2);
  AddButton(buttons, "imgbtnPre", "Previous", TGlyph::Previous);
  AddButton(buttons, "imgbtnPlay", "Play", TGlyph::Play);
  AddButton(buttons, "imgbtnPause", "Pause", TGlyph::Pause);
  AddButton(buttons, "imgbtnStop", "Stop", TGlyph::Stop);
  AddButton(buttons, "imgbtnNext", "Next", TGlyph::Next);
  AddButton(buttons, "imgbtnSnap", "Snapshot", TGlyph::Snapshot);
  AddButton(buttons, "imgbtnMute", "Mute", TGlyph::Mute);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(m_panel);
  layout->addLayout(buttons);
  layout->addStretch(1);
}

void TPreviewPane::AddButton(QHBoxLayout* row, const char* name, const char* hint, TGlyph glyph) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setIcon(GlyphIcon(glyph));
  button->setAutoRaise(true);
  button->setEnabled(false);
  row->addWidget(button);
}

}  // namespace reelsmith::ui
