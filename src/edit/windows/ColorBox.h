// A drop-down list of colours, each shown as a swatch and its name: the 16
// standard colours first (black, maroon, green, olive, navy, purple, teal,
// gray, silver, red, lime, yellow, blue, fuchsia, aqua, white), then a few
// extended colours and the desktop's own colours. Values are 24-bit
// numbers blue × 65536 + green × 256 + red. A value not in the list is
// added at its end as "Custom". Main thread only.
#pragma once

#include <QComboBox>

namespace reelsmith::edit::windows {

class TColorBox : public QComboBox {
  Q_OBJECT

 public:
  // Where the standard colours stand in the list.
  static constexpr int kGreenEntry = 2;
  static constexpr int kBlueEntry = 12;

  explicit TColorBox(QWidget* parent);

  int Color() const;
  // Selects the entry of the value, adding a "Custom" entry when none has it.
  void SetColor(int value);

 signals:
  // The user or SetColor chose another colour.
  void ColorChanged(int value);
};

}  // namespace reelsmith::edit::windows
