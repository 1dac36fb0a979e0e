// The about box: the product title with its version text and a link to the
// product's web page. Made once by the main window, shown modally.
#pragma once

#include <QDialog>

namespace reelsmith::app {
class TGlobalObject;
}

class QLabel;

namespace reelsmith::ui {

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  TfrmAbout(const app::TGlobalObject& global, QWidget* parent);

 protected:
  // The title is read when shown: the version text changes once the main
  // window has appeared.
  void showEvent(QShowEvent* event) override;

 private:
  const app::TGlobalObject& m_global;
  QLabel* m_title;
  QLabel* m_link;
};

}  // namespace reelsmith::ui
