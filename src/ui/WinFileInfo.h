// The container, video and audio facts of one file: the source of the main
// list's current row. The dialog reads the file through a conversion
// component of its own each time it is shown and lets go of the file when
// it closes. Made once by the main window and shown modally; main thread
// only.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace reelsmith::app {
class TGlobalObject;
}

namespace reelsmith::component {
class TVAvudaZOZ;
}

class QLabel;
class QLineEdit;
class QPushButton;

namespace reelsmith::ui {

class TfrmFileInfo : public QDialog {
  Q_OBJECT

 public:
  // Takes the global object like the main window's other dialogs; the facts
  // of a file need nothing of it.
  TfrmFileInfo(const app::TGlobalObject& global, QWidget* parent);
  ~TfrmFileInfo() override;

  // The file to describe when next shown; empty when the list is empty.
  void SetSourceFile(const QString& sourceFile);

  // Every way of closing ("Ok", the window's close, Escape) ends here.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ClearFields();
  void ShowFacts();

  QString m_sourceFile;
  // Holds the file open (a task's input and the component's own probe)
  // only while the dialog is shown.
  std::unique_ptr<component::TVAvudaZOZ> m_converter;

  // Owned by the dialog through Qt's parent chain.
  QLabel* lblSourceName;
  QLabel* lblFileLength;
  QLineEdit* edtFormat;
  QLineEdit* edtResloution;
  QLineEdit* edtBitRate;
  QLineEdit* edtFrameRate;
  QLineEdit* edtTotalFrame;
  QLineEdit* edtAudioForamt;
  QLineEdit* edtAudioBitRate;
  QLineEdit* edtSampleRate;
  QLineEdit* edtChannel;
  QPushButton* btn1;
};

}  // namespace reelsmith::ui
