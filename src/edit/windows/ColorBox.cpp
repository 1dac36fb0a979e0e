/*
 * Fills a combo box with swatch icons: the named colours of kListed in their order, then the
 * desktop palette's active colours. Each entry carries its 0xBBGGRR value as item data. Color
 * reads that data back, SetColor selects the entry holding a value or appends one, and every
 * change of the current index emits ColorChanged with the entry's data.
 */
#include "edit/windows/ColorBox.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include "ui/BgrColor.h"

namespace reelsmith::edit::windows {
namespace {

struct TNamedColor {
  const char* name;
  int value;  // 0xBBGGRR
};

// The header's kGreenEntry (2) and kBlueEntry (12) are indexes into this order, so moving an entry
// here moves what those constants select.
constexpr TNamedColor kListed[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000},       {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},        {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},        {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},       {"White", 0xFFFFFF},
    // extended
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
};


// A 14 by 14 icon: a black outlined square filled with the colour, on a transparent ground.
QIcon Swatch(int value) {
  QPixmap picture(14, 14);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setPen(Qt::black);
  painter.setBrush(ui::BgrColor(value));
  painter.drawRect(0, 0, 13, 13);
  return QIcon(picture);
}

}  // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
  // The value is also the item data that findData matches in SetColor, which returns the first
  // match. A desktop colour equal to a listed one is therefore found at the listed entry.
  for (const TNamedColor& colour : kListed) addItem(Swatch(colour.value), colour.name, colour.value);
  // The desktop's colours as they are now.
  const QPalette palette;
  const struct {
    const char* name;
    QPalette::ColorRole role;
  } desktop[] = {{"Window", QPalette::Window},          {"Window Text", QPalette::WindowText},
                 {"Base", QPalette::Base},              {"Text", QPalette::Text},
                 {"Button", QPalette::Button},          {"Button Text", QPalette::ButtonText},
                 {"Highlight", QPalette::Highlight},    {"Highlighted Text", QPalette::HighlightedText},
                 {"Tool Tip", QPalette::ToolTipBase},   {"Tool Tip Text", QPalette::ToolTipText}};
  for (const auto& colour : desktop) {
    const int value = ui::BgrOf(palette.color(QPalette::Active, colour.role));
    addItem(Swatch(value), colour.name, value);
  }
  // This also fires for setCurrentIndex in SetColor. Index -1, as when the list is emptied, emits
  // nothing.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) emit ColorChanged(itemData(index).toInt());
  });
}

// With nothing selected this gives 0, the same value as Black.
int TColorBox::Color() const { return currentIndex() < 0 ? 0 : currentData().toInt(); }

void TColorBox::SetColor(int value) {
  // Stored values have only 24 bits, so a value such as 0x01FF0000 would never match. Masked, it
  // finds Blue (0xFF0000).
  value &= 0xFFFFFF;
  int index = findData(value);
  if (index < 0) {
    // The entry stays in the list, so each new unlisted value adds another "Custom" entry.
    addItem(Swatch(value), "Custom", value);
    index = count() - 1;
  }
  setCurrentIndex(index);
}

}  // namespace reelsmith::edit::windows
