// The profile dialog: its own copy of the profile list to pick the profile
// from, and that profile's conversion parameters chosen from the choice
// lists of the profile file. Nothing reaches the settings file before
// "&Ok", which stores the choices in the profile's section (where the job
// builder reads them) and makes the profile the current one; the caller
// then refills its own profile list. Made once by the main window and shown
// modally; every showing reads the current profile and its values again.
// Main thread only.
#pragma once

#include <QDialog>

#include <string>

#include "app/ProfileChoices.h"
#include "ui/ProfileInputRules.h"

namespace reelsmith::app {
class TGlobalObject;
}

class QGroupBox;
class QPushButton;

namespace reelsmith::ui {

class TChoiceCombo;
class TProfileBox;

class TfrmSettings : public QDialog {
  Q_OBJECT

 public:
  // The dialog's size at a scale of 100 %.
  static constexpr int kWidth = 475;
  static constexpr int kHeight = 370;

  TfrmSettings(const app::TGlobalObject& global, QWidget* parent);

  TProfileBox& ProfileBox() const { return *m_profileBox; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // The four lists one may type into: typed characters and leaving.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  // A profile picked in the dialog's list; nothing is stored yet.
  void edt1Change(const QString& name, int code);
  void btnDefaultClick();
  void btnOkClick();

  // The nine lists of profile m_code from the profile file.
  void FillCombos();
  // The selections stored in the settings file for m_code; with
  // `typedTexts`, a list whose stored entry is below 0 shows its stored
  // typed text instead.
  void SelectStored(bool typedTexts);
  void SelectChoices(const app::TProfileChoices& choices);
  app::TProfileChoices Choices() const;
  // Each group is enabled while its encoder list has entries.
  void EnableGroups();

  // The typed field of an editable list, or nullptr for another object.
  TChoiceCombo* TypedCombo(QObject* watched, TTypedField& field) const;
  // False when the key is discarded.
  bool ComboKeyPress(TTypedField field, TChoiceCombo* combo, QChar key);
  void ComboExit(TTypedField field, TChoiceCombo* combo);

  const app::TGlobalObject& m_global;  // outlives the dialog (the main window owns both)

  // The profile being edited, held in memory until "&Ok": its code and
  // display name. Set from the settings file on every showing and by a pick.
  int m_code = 0;
  std::string m_name;

  // Owned by the dialog through Qt's parent chain.
  TProfileBox* m_profileBox;  // edt1, imgbtn1 and the pick list lst1
  QGroupBox* grpVideo;
  TChoiceCombo* cmbVideoSize;
  TChoiceCombo* cmbVideoEncoder;
  TChoiceCombo* cmbVideoBitRate;
  TChoiceCombo* cmbFrameRate;
  TChoiceCombo* cmbZoom;
  QGroupBox* grpAudio;
  TChoiceCombo* cmbSamplerate;
  TChoiceCombo* cmbAudioEncoder;
  TChoiceCombo* cmbChannel;
  TChoiceCombo* cmbAudioBitRate;
  TChoiceCombo* cmbVolume;
  QPushButton* btnDefault;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

}  // namespace reelsmith::ui
