// Test steps inside a modal dialog: a command opens the dialog and returns
// only once it has closed, so the steps run from the dialog's own event
// loop. The loop is polled rather than posted to once, because opening a
// dialog's file serves the event loop before the dialog is ready.
#pragma once

#include <QDialog>

#include <functional>

namespace reelsmith::test {

// Calls `open`; meanwhile polls `ready` every 20 ms and, the first time it
// gives a dialog, runs `steps` on it once. The dialog is closed (rejected)
// after the steps when they left it open, also when a check in them failed.
// True when the steps ran.
bool RunInModal(const std::function<void()>& open, const std::function<QDialog*()>& ready,
                const std::function<void(QDialog&)>& steps);

}  // namespace reelsmith::test
