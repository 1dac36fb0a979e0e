// What a screen reader could not name: the controls below a window
// (buttons, edits, labels, lists, bars, spin boxes, choice lists, groups,
// dialogs; not the scroll bars that are parts of another control) without
// an accessible name, as "class objectName".
#pragma once

#include <QStringList>

class QWidget;

namespace reelsmith::test {

QStringList UnnamedControls(const QWidget& window);

}  // namespace reelsmith::test
