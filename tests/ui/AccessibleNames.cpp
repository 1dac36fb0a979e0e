/*
 * Walks every widget below the window and keeps those of the listed control kinds. Each one whose
 * accessible name is empty is reported in findChildren's order.
 */
#include "ui/AccessibleNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace reelsmith::test {

QStringList UnnamedControls(const QWidget& window) {
  QStringList unnamed;
  // findChildren searches recursively, so nested widgets count too; the window itself is not
  // checked.
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                         qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                         (qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget)) ||
                         qobject_cast<QAbstractSpinBox*>(widget) ||
                         qobject_cast<QComboBox*>(widget) || qobject_cast<QGroupBox*>(widget) ||
                         qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QDialog*>(widget);
    // An empty object name still leaves the trailing space, e.g. "QPushButton " beside
    // "QToolButton btnStart".
    if (control && widget->accessibleName().isEmpty())
      unnamed << widget->metaObject()->className() + QString(" ") + widget->objectName();
  }
  return unnamed;
}

}  // namespace reelsmith::test
