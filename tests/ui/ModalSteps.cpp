/*
 * Implements RunInModal: a 20 ms timer, started before open() blocks in the dialog, polls ready()
 * and runs the steps once on the first dialog it returns.
 */
#include "ui/ModalSteps.h"

#include <QTimer>

namespace reelsmith::test {

bool RunInModal(const std::function<void()>& open, const std::function<QDialog*()>& ready,
                const std::function<void(QDialog&)>& steps) {
  bool ran = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QDialog* dialog = ready();
    if (!dialog || ran) return;
    poll.stop();
    ran = true;
    // Rejects a still-visible dialog when the scope ends, even when the steps return early.
    struct TCloser {
      QDialog* dialog;
      ~TCloser() {
        if (dialog->isVisible()) dialog->reject();
      }
    } closer{dialog};
    steps(*dialog);
  });
  poll.start();
  open();
  return ran;
}

}  // namespace reelsmith::test
