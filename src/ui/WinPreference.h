// The preferences: where and how snapshots are saved, the priority of
// conversion workers and the number of codec threads they use. Every value lives in the settings file; the dialog
// reads them each time it is shown, writes them on "Ok" only, except a
// folder chosen with "Brows", which is stored at once. Made once by the
// main window and shown modally; main thread only.
#pragma once

#include <QDialog>

namespace reelsmith::app {
class TGlobalObject;
}

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace reelsmith::ui {

class TfrmPreference : public QDialog {
  Q_OBJECT

 public:
  TfrmPreference(const app::TGlobalObject& global, QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void btnBrowsClick();
  void btnOpenClick();
  void btnDefaultClick();
  void btnOkClick();
  void ShowFolder(const QString& folder);
  // Clearing one box of a pair while the other is clear checks it again:
  // at least one snapshot size and one format stay chosen.
  static void KeepOneOfPair(QCheckBox* cleared, const QCheckBox* other);
  void SetPriority(int priority);
  void SetThreads(int threads);

  const app::TGlobalObject& m_global;  // outlives the dialog (the main window owns both)

  // Owned by the dialog through Qt's parent chain.
  QLineEdit* edtSnapDirectory;
  QPushButton* btnBrows;
  QPushButton* btnOpen;
  QCheckBox* ckSmallSize;
  QCheckBox* ckFullSize;
  QCheckBox* ckBmp;
  QCheckBox* ckJpg;
  QSpinBox* spedCmp;
  QSlider* trcCmp;
  // Button ids are the stored "priority" values: 0 idle, 1 normal, 2 lower,
  // 3 lowest. Exactly one is checked once the dialog has been shown.
  QButtonGroup* rdGrpPriority;
  // Item data are the stored "threads" values: "Automatic" 0, then 1 up to
  // the machine's core count, then at most one stored count beyond it.
  QComboBox* cbThreads;
  QPushButton* btnDefault;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

}  // namespace reelsmith::ui
