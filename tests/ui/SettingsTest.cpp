// The profile dialog: what it shows from the profile file and the settings
// file, the rules for typed values, and what its buttons write (or not).
#include <QAbstractItemView>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <map>
#include <string>

#include "app/GlobalUnit.h"
#include "app/IniFile.h"
#include "app/JobParameters.h"
#include "app/ProfileCatalogue.h"
#include "app/Settings.h"
#include "support/TempDir.h"
#include "ui/AccessibleNames.h"
#include "ui/ChoiceCombo.h"
#include "ui/ExceptionHandler.h"
#include "ui/ProfileBox.h"
#include "ui/ProfileInputRules.h"
#include "ui/ProfileItemModel.h"
#include "ui/ProfilePickList.h"
#include "ui/ScriptedQuestions.h"
#include "ui/WinSettings.h"

namespace reelsmith::test {
namespace {

using Section = std::map<std::string, std::string>;

// The volume entries that profiles 1 and 403 share. Entry 3 is 100%, profile 1's factory entry,
// and entry 5 is 150%. In the other profile-1 keys, iVideoSize 1 is 480x360, iVideoBitRate 2 is
// 512, iFrameRate 2 is 29.97 and iAudioEncoder 0 is AAC. The Default test expects exactly these.
constexpr char kVolumes[] = "25%,50%,75%,100%,125%,150%,175%,200%,250%,300%,350%,400%";

// Profile 1: every list filled, the sizes typed-over-able.
const Section kVideoProfile{
    {"VideoSize", "320x240,480x360,640x480"}, {"VideoBitRate", "as source,256,512,768"},
    {"FrameRate", "15,25,29.97"},             {"VideoEncoder", "MPEG-4,H264"},
    {"SampleRate", "as source,22050,44100"},  {"AudioBitRate", "64,96,128"},
    {"AudioEncoder", "AAC,GSM,MP3"},          {"Channel", "mono 1 channel,stereo 2 channels"},
    {"Volume", kVolumes},                     {"iVideoSize", "1"},
    {"iVideoBitRate", "2"},                   {"iFrameRate", "2"},
    {"iVideoEncoder", "1"},                   {"iSampleRate", "2"},
    {"iAudioBitRate", "2"},                   {"iChannel", "1"},
    {"iVolume", "3"},                         {"iAudioEncoder", "0"},
    {"paraLevel", "30"},                      {"paraCoder", "0"},
    {"paraGop", "-5"},
};

// Profile 403: another video profile, reached through the dialog's list.
const Section kOtherProfile{
    {"VideoSize", "640x480,1280x720"}, {"VideoBitRate", "1024,2048"}, {"FrameRate", "25,30"},
    {"VideoEncoder", "H264"},          {"SampleRate", "48000"},      {"AudioBitRate", "128,192"},
    {"AudioEncoder", "AAC"},           {"Channel", "stereo 2 channels"}, {"Volume", kVolumes},
    {"paraMaxBitrate", "4000000"},
};

// Profile 500: sound only; an empty audio bit-rate list does not apply.
const Section kSoundProfile{
    {"VideoSize", "null"},     {"VideoEncoder", "null"}, {"SampleRate", "44100,48000"}, {"AudioBitRate", ""},
    {"AudioEncoder", "MP3"},   {"Channel", "mono 1 channel,stereo 2 channels"},          {"Volume", ""},
};

// Shorthand for comparing strings read from the files with the QString columns of data-driven
// tests.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The dialog over a scratch home with the profiles above.
struct Fixture {
  // Members are built in declaration order, so the scratch home, the question recorder, the global
  // object and the dialog all exist before this body sets the two file paths. Only the profile
  // file gets sections here: codes 1, 403 and 500.
  Fixture() {
    global.SetSettingsIniPath(home.DataDir() + "/" + app::kSettingsFileName);
    global.SetProfileIniPath(home.DataDir() + "/" + app::kProfileFileName);
    WriteSection(Profiles(), 1, kVideoProfile);
    WriteSection(Profiles(), 403, kOtherProfile);
    WriteSection(Profiles(), 500, kSoundProfile);
  }

  // Writes every key of `values` into the section of `code` in `path`; the same helper fills
  // either file. A failed QVERIFY returns only from this helper, so the calling test carries on
  // with the failure recorded and the remaining keys unwritten.
  static void WriteSection(const std::string& path, int code, const Section& values) {
    for (const auto& [key, value] : values)
      QVERIFY(app::IniWriteString(path, app::FormatInfoSection(code), key, value));
  }
  const std::string& Ini() const { return global.SettingsIniPath(); }
  const std::string& Profiles() const { return global.ProfileIniPath(); }
  // Reads a key of a profile's section in the settings file. "<absent>" tells a missing key apart
  // from a key stored with an empty value.
  std::string Stored(int code, const char* key) {
    return app::IniReadString(Ini(), app::FormatInfoSection(code), key, "<absent>");
  }
  // The whole settings file as bytes, used to prove that a step wrote nothing. A missing file
  // reads as "<no file>", so a before-and-after comparison also holds when the file was never
  // created.
  QByteArray SettingsBytes() const {
    QFile file(Q(Ini()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
  }

  // Finds a list among the dialog's children by object name. qFatal stops the whole test program,
  // not just the current test.
  ui::TChoiceCombo* Combo(const char* name) {
    auto* combo = dialog.findChild<ui::TChoiceCombo*>(name);
    if (!combo) qFatal("no list %s", name);
    return combo;
  }
  // For a typed list this is the typed text, not an entry.
  QString Text(const char* name) { return Combo(name)->currentText(); }
  // Selects by exact entry text and sets the index directly, without going through the mouse or
  // the keyboard.
  void Select(const char* name, const QString& entry) {
    ui::TChoiceCombo* combo = Combo(name);
    const int index = combo->findText(entry);
    if (index < 0) qFatal("%s has no entry %s", name, qPrintable(entry));
    combo->setCurrentIndex(index);
  }
  void Click(const char* button) { dialog.findChild<QPushButton*>(button)->click(); }
  // Waits until the window is active, because hasFocus reports focus only in an active window;
  // Leave and the keyboard tests depend on that.
  void ShowActive() {
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
  }
  // Gives `name` the focus, then moves it on to the next typed list: the
  // first one is left.
  void Leave(const char* name) {
    // The wait below makes sure the focus really arrived, so that moving it away afterwards counts
    // as leaving this list.
    Combo(name)->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(Combo(name)->hasFocus());
    // The target is always a different typed list: cmbVideoSize when leaving cmbAudioBitRate,
    // otherwise cmbAudioBitRate.
    Combo(name == std::string("cmbAudioBitRate") ? "cmbVideoSize" : "cmbAudioBitRate")->setFocus(Qt::TabFocusReason);
  }
  // Picks a profile in the dialog's list with the mouse, opening its group.
  void PickProfile(const char* name, const char* group = "General Video formates") {
    // The drop button opens the pick list, which must then be visible.
    ui::TProfileBox& box = dialog.ProfileBox();
    ui::TProfilePickList* list = box.List();
    QTest::mouseClick(box.DropButton(), Qt::LeftButton);
    QVERIFY(list->isVisible());
    app::TProfileListModel& core = box.Model().Core();
    // A negative line means the name is not among the listed lines. The group header is then
    // clicked near its left edge, and the lookup is repeated after that.
    if (core.FindLine(name) < 0) {
      const int header = core.FindLine(group);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        QPoint(8, list->visualRect(box.Model().index(header)).center().y()));
    }
    const int line = core.FindLine(name);
    QVERIFY(line >= 0);
    // Scrolls first, so that the line's rectangle lies inside the viewport where the click lands.
    list->scrollTo(box.Model().index(line));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box.Model().index(line)).center());
    // A pick closes the list and puts the picked name into the edit.
    QVERIFY(!list->isVisible());
    QCOMPARE(box.Edit()->text(), QString(name));
  }
  // Only the caption|text strings, without the icons, so that they compare as one vector.
  std::vector<std::string> Told() const {
    std::vector<std::string> texts;
    for (const auto& told : questions.told) texts.push_back(told.message);
    return texts;
  }

  // Declaration order matters. The recorder is installed before the dialog is built and is still
  // installed while the dialog is destroyed, since destruction runs in reverse order.
  ScopedHome home;
  ScriptedQuestions questions;
  app::TGlobalObject global;
  ui::TfrmSettings dialog{global, nullptr};
};

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  // The typed-character and leaving rules of the four typed lists.
  void InputRules() {
    using ui::TKeyVerdict;
    using ui::TTypedField;
    // A key typed into a field that already holds `text`, and the verdict expected for it.
    struct KeyCase {
      TTypedField field;
      const char* text;
      char16_t key;
      TKeyVerdict verdict;
    };
    // In a frame size only digits, a backspace and a single lowercase x pass once the text is
    // non-empty. The numeric lists refuse other keys with a message.
    const KeyCase keys[] = {
        {TTypedField::FrameSize, "", u'q', TKeyVerdict::Accept},  // anything goes into an empty text
        {TTypedField::FrameSize, "640", u'x', TKeyVerdict::Accept},
        {TTypedField::FrameSize, "640x", u'x', TKeyVerdict::Refuse},
        {TTypedField::FrameSize, "640x", u'4', TKeyVerdict::Accept},
        {TTypedField::FrameSize, "640x", u'\b', TKeyVerdict::Accept},
        {TTypedField::FrameSize, "640", u'X', TKeyVerdict::Refuse},
        {TTypedField::FrameSize, "640", u'-', TKeyVerdict::Refuse},
        {TTypedField::VideoBitRate, "", u'a', TKeyVerdict::RefuseWithMessage},
        {TTypedField::VideoBitRate, "5", u'0', TKeyVerdict::Accept},
        {TTypedField::SampleRate, "44", u'\b', TKeyVerdict::Accept},
        {TTypedField::SampleRate, "44", u'.', TKeyVerdict::RefuseWithMessage},
        {TTypedField::AudioBitRate, "96", u'.', TKeyVerdict::RefuseWithMessage},
        {TTypedField::AudioBitRate, "96", u' ', TKeyVerdict::RefuseWithMessage},
    };
    // The failure message names the text and the key, because the first failed QVERIFY ends the
    // whole test function.
    for (const KeyCase& c : keys)
      QVERIFY2(ui::TypedKey(c.field, c.text, QChar(c.key)) == c.verdict,
               qPrintable(QString("%1 + '%2'").arg(c.text).arg(QChar(c.key))));

    using Verdict = ui::TLeaveVerdict;
    // The verdict on leaving a field that holds `text`. `corrected` is filled only for Correct.
    struct LeaveCase {
      TTypedField field;
      const char* text;
      Verdict::TAction action;
      const char* corrected;
    };
    // 641x480 becomes 640x480, and 0x1 becomes 2x2, so each side ends up even and at least 2. "As
    // Source" is kept as a frame size, but the video bit rate keeps only the lowercase "as
    // source". Decimals pass only for the audio bit rate.
    const LeaveCase leaves[] = {
        {TTypedField::FrameSize, "640x480", Verdict::Keep, ""},
        {TTypedField::FrameSize, "As Source", Verdict::Keep, ""},
        {TTypedField::FrameSize, "641x480", Verdict::Correct, "640x480"},
        {TTypedField::FrameSize, "0x1", Verdict::Correct, "2x2"},
        {TTypedField::FrameSize, "2x3x5", Verdict::Reset, ""},  // split at the last "x": "2x3" is no number
        {TTypedField::FrameSize, "640", Verdict::Reset, ""},
        {TTypedField::FrameSize, "x480", Verdict::Reset, ""},
        {TTypedField::FrameSize, "-640x480", Verdict::Reset, ""},
        {TTypedField::VideoBitRate, "768", Verdict::Keep, ""},
        {TTypedField::VideoBitRate, "as source", Verdict::Keep, ""},
        {TTypedField::VideoBitRate, "As source", Verdict::Reset, ""},
        {TTypedField::VideoBitRate, "12.5", Verdict::Reset, ""},
        {TTypedField::VideoBitRate, "-1", Verdict::Reset, ""},
        {TTypedField::AudioBitRate, "12.5", Verdict::Keep, ""},
        {TTypedField::AudioBitRate, "as source", Verdict::Keep, ""},
        {TTypedField::AudioBitRate, "1.2.3", Verdict::Reset, ""},
        {TTypedField::SampleRate, "44100", Verdict::Keep, ""},
        {TTypedField::SampleRate, "441.5", Verdict::Reset, ""},
        {TTypedField::SampleRate, "", Verdict::Reset, ""},
    };
    // The text is the failure message, so a wrong action shows which case failed.
    for (const LeaveCase& c : leaves) {
      const Verdict verdict = ui::CheckLeaving(c.field, c.text);
      QVERIFY2(verdict.action == c.action, c.text);
      QCOMPARE(verdict.corrected, std::string(c.corrected));
    }
    // Both sides are rounded down here, 641x481 to 640x480. The corrected value follows "The
    // correct value:" with no space.
    QCOMPARE(ui::CheckLeaving(TTypedField::FrameSize, "641x481").message,
             std::string("Frame Size must be a multiple of 2.\nThe correct value:640x480"));
    QCOMPARE(ui::CheckLeaving(TTypedField::FrameSize, "abc").message, std::string("Frame Size is not a valid value!"));
    QCOMPARE(ui::CheckLeaving(TTypedField::VideoBitRate, "abc").message,
             std::string("Video BitRate is not a valid value!"));
    QCOMPARE(ui::CheckLeaving(TTypedField::AudioBitRate, "abc").message,
             std::string("Audio BitRate is not a valid value!"));
    QCOMPARE(ui::CheckLeaving(TTypedField::SampleRate, "abc").message,
             std::string("Audio SampleRate is not a valid value!"));
  }

  // Showing: the lists of the current profile, entries from the settings,
  // typed texts where the entry is below 0, the zoom by name; every list's
  // drop-down shows all its entries; every control can be named.
  void ShowsTheStoredChoices() {
    Fixture f;
    // Makes profile 1 the current profile.
    app::WriteSetting(f.Ini(), app::settings::kFormatCode, 1);
    // These stored values override the profile file's entries. The size is typed as 720x576, and
    // iAudioBitRate 9 lies beyond the three entries. iAudioEncoder 2 selects MP3, iChannel 0
    // selects mono, iVolume 5 selects 150%, and the zoom name "pan" selects Pan and Scan.
    f.WriteSection(f.Ini(), 1,
                   {{"iVideoSize", "-1"}, {"paraVideoSize", "720x576"}, {"iVideoBitRate", "3"},
                    {"iFrameRate", "-1"}, {"paraFrameRate", "25"}, {"iVideoEncoder", "1"},
                    {"iSampleRate", "-1"}, {"iAudioBitRate", "9"}, {"iAudioEncoder", "2"},
                    {"iChannel", "0"}, {"iVolume", "5"}, {"paraZoom", "pan"}});
    f.dialog.show();

    QCOMPARE(f.dialog.windowTitle(), QString("Settings"));
    // The typed 720x576 is shown as text but not added as a fourth entry.
    QCOMPARE(f.Combo("cmbVideoSize")->count(), 3);
    QCOMPARE(f.Text("cmbVideoSize"), QString("720x576"));
    // Entry -1 marks the typed state.
    QCOMPARE(f.Combo("cmbVideoSize")->Choice().Entry, -1);
    QCOMPARE(f.Text("cmbVideoBitRate"), QString("768"));
    QCOMPARE(f.Text("cmbFrameRate"), QString("25"));  // a list-only list selects the entry with the text
    QCOMPARE(f.Text("cmbVideoEncoder"), QString("H264"));
    QCOMPARE(f.Text("cmbSamplerate"), QString("44100"));  // the dialog's own default typed text
    QCOMPARE(f.Combo("cmbAudioBitRate")->currentIndex(), -1);  // an entry beyond the list
    QCOMPARE(f.Text("cmbAudioBitRate"), QString());
    QCOMPARE(f.Text("cmbAudioEncoder"), QString("MP3"));
    QCOMPARE(f.Text("cmbChannel"), QString("mono 1 channel"));
    QCOMPARE(f.Text("cmbVolume"), QString("150%"));
    QCOMPARE(f.Text("cmbZoom"), QString("Pan and Scan"));
    for (ui::TChoiceCombo* combo : f.dialog.findChildren<ui::TChoiceCombo*>()) {
      QVERIFY2(combo->isEnabled(), qPrintable(combo->objectName()));
      QCOMPARE(combo->maxVisibleItems(), combo->count());
    }
    // No format name is stored in the settings file here, so the name shown for code 1 does not
    // come from that file.
    QCOMPARE(f.dialog.ProfileBox().Edit()->text(), QString("Apple iPod Video MPEG-4 Movie (*.mp4)"));

    // The failure message lists every control found without a name.
    const QStringList unnamed = UnnamedControls(f.dialog);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));

    // "center" has no entry; nothing is selected, and nothing was written.
    f.dialog.hide();
    f.WriteSection(f.Ini(), 1, {{"paraZoom", "center"}});
    // The snapshot is taken after the write, so the comparison covers only what showing the dialog
    // does.
    const QByteArray before = f.SettingsBytes();
    f.dialog.show();
    QCOMPARE(f.Combo("cmbZoom")->currentIndex(), -1);
    QCOMPARE(f.SettingsBytes(), before);
  }

  // A profile without video disables the video group; an empty audio
  // bit-rate or volume list does not apply; a profile missing from the
  // profile file leaves every list empty and disabled, and Ok stores -1
  // and empty texts. A list disabled while it has the focus is not
  // checked as if the person had left it.
  void GroupsFollowTheirEncoderLists() {
    Fixture f;
    f.ShowActive();
    // Focus is put on a video list that the pick below will disable.
    f.Combo("cmbVideoSize")->setFocus();
    f.PickProfile("MP3 MPEG Layer-3 Audio (*.mp3)", "General Audio formates");
    // Delivers the queued focus events, so that any leaving check would already have logged a
    // message before the check that follows.
    QCoreApplication::sendPostedEvents();
    QVERIFY(f.questions.told.empty());
    for (const char* name : {"cmbVideoSize", "cmbVideoBitRate", "cmbFrameRate", "cmbVideoEncoder", "cmbZoom",
                             "cmbAudioBitRate", "cmbVolume"})
      QVERIFY2(!f.Combo(name)->isEnabled(), name);
    // Disabled video lists are also emptied. The audio bit-rate list is empty because profile
    // 500's AudioBitRate is "".
    QCOMPARE(f.Combo("cmbVideoSize")->count(), 0);
    QCOMPARE(f.Combo("cmbAudioBitRate")->count(), 0);
    for (const char* name : {"cmbSamplerate", "cmbAudioEncoder", "cmbChannel"})
      QVERIFY2(f.Combo(name)->isEnabled(), name);

    // An empty volume list: everything else is stored and the dialog closes.
    f.Select("cmbChannel", "mono 1 channel");
    f.Click("btnOk");
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    // The encoder text MP3 is stored as libmp3lame, and "mono 1 channel" is stored as 1.
    QCOMPARE(f.Stored(500, "paraAudioEncoder"), std::string("libmp3lame"));
    QCOMPARE(f.Stored(500, "paraChannel"), std::string("1"));
    // An empty volume list stores index -1 and no volume value. No video encoder key is written at
    // all.
    QCOMPARE(f.Stored(500, "iVolume"), std::string("-1"));
    QCOMPARE(f.Stored(500, "paraVolume"), std::string("<absent>"));
    QCOMPARE(f.Stored(500, "paraVideoEncoder"), std::string("<absent>"));

    // Code 300 has no section in the profile file, so only the zoom list has anything to offer.
    app::WriteSetting(f.Ini(), app::settings::kFormatCode, 300);
    f.dialog.show();
    for (ui::TChoiceCombo* combo : f.dialog.findChildren<ui::TChoiceCombo*>())
      if (combo->objectName() != "cmbZoom")
        QVERIFY2(!combo->isEnabled() && combo->count() == 0, qPrintable(combo->objectName()));
    // Ok still writes a full section for code 300.
    f.Click("btnOk");
    for (const char* key : {"iVideoSize", "iVideoBitRate", "iFrameRate", "iVideoEncoder", "iSampleRate",
                            "iAudioBitRate", "iChannel", "iVolume", "iAudioEncoder"})
      QCOMPARE(f.Stored(300, key), std::string("-1"));
    // These keys are present but empty, which is not the same as "<absent>".
    for (const char* key : {"paraVideoSize", "paraVideoBitRate", "paraFrameRate", "paraSampleRate", "paraAudioBitRate"})
      QCOMPARE(f.Stored(300, key), std::string());
  }

  // Typing 641x480 and leaving corrects it; keys the lists do not take are
  // refused, with the message for the numeric lists; a pasted text that is
  // no number selects entry 1 on leaving.
  void TypedValuesAreCheckedOnLeaving() {
    Fixture f;
    f.ShowActive();
    ui::TChoiceCombo* size = f.Combo("cmbVideoSize");
    // The size is cleared first, so the typed keys make up the whole text.
    size->lineEdit()->clear();
    // The second x and the y are refused silently: a frame size gives no message for a refused
    // key.
    QTest::keyClicks(size, "641xx4y80");
    QCOMPARE(size->currentText(), QString("641x480"));
    QVERIFY(f.questions.told.empty());
    // Leaving corrects the text to even sides, with the caption "Input Error!".
    f.Leave("cmbVideoSize");
    QTRY_COMPARE(f.Told(), (std::vector<std::string>{
                               "Input Error!|Frame Size must be a multiple of 2.\nThe correct value:640x480"}));
    QCOMPARE(size->currentText(), QString("640x480"));

    f.questions.told.clear();
    ui::TChoiceCombo* bitRate = f.Combo("cmbVideoBitRate");
    // Entry 1 of profile 1's bit rates is 256.
    bitRate->SelectEntry(1);
    QTest::keyClicks(bitRate, "abc");
    QCOMPARE(bitRate->currentText(), QString("256"));
    // Each of the three refused letters gives its own warning.
    QCOMPARE(f.Told(), std::vector<std::string>(3, "Warning|Please enter numerical."));
    QTest::keyClick(bitRate, Qt::Key_Backspace);
    QTest::keyClicks(bitRate, "4");
    // The backspace removes the 6 and the 4 is appended, so 256 becomes 254.
    QCOMPARE(bitRate->currentText(), QString("254"));

    f.questions.told.clear();
    QGuiApplication::clipboard()->setText("abc");
    QTest::keyClick(bitRate, Qt::Key_A, Qt::ControlModifier);
    // Pasting bypasses the typed-key check, so "abc" arrives without any message.
    QTest::keyClick(bitRate, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(bitRate->currentText(), QString("abc"));
    QVERIFY(f.questions.told.empty());
    f.Leave("cmbVideoBitRate");
    QTRY_COMPARE(f.Told(), std::vector<std::string>{"Warning|Video BitRate is not a valid value!"});
    // Leaving resets the field to entry 1 and logs one warning.
    QCOMPARE(bitRate->currentText(), QString("256"));
    QCOMPARE(bitRate->Choice().Entry, 1);
  }

  // Ok stores the volume as 256ths and the GSM encoder with its narrow-band
  // mono, whatever the sample-rate and channel lists show.
  void OkStoresVolumeAndEncoder_data() {
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("gain");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sampleRate");
    QTest::addColumn<QString>("channels");
    // 150% is stored as 384, which is 1.5 × 256. AAC is stored as libfaac, and the chosen 22050
    // and stereo are stored as they are.
    QTest::newRow("150%, AAC") << "150%" << "AAC" << "384" << "libfaac" << "22050" << "2";
    // 100% is stored as 256. GSM stores 8000 and mono 1 regardless of the 22050 and stereo
    // selected below.
    QTest::newRow("100%, GSM") << "100%" << "GSM" << "256" << "libgsm" << "8000" << "1";
  }
  void OkStoresVolumeAndEncoder() {
    QFETCH(QString, volume);
    QFETCH(QString, encoder);
    QFETCH(QString, gain);
    QFETCH(QString, stored);
    QFETCH(QString, sampleRate);
    QFETCH(QString, channels);
    Fixture f;
    // Shown but not waited on: selecting and clicking need no focus.
    f.dialog.show();
    f.Select("cmbVolume", volume);
    f.Select("cmbAudioEncoder", encoder);
    // Both values differ from what GSM forces, so the GSM row proves the override.
    f.Select("cmbSamplerate", "22050");
    f.Select("cmbChannel", "stereo 2 channels");
    f.Click("btnOk");
    QCOMPARE(Q(f.Stored(1, "paraVolume")), gain);
    QCOMPARE(Q(f.Stored(1, "paraAudioEncoder")), stored);
    QCOMPARE(Q(f.Stored(1, "paraSampleRate")), sampleRate);
    QCOMPARE(Q(f.Stored(1, "paraChannel")), channels);
  }

  // Default selects the profile file's factory entries and full screen;
  // Cancel after a pick in the dialog's list writes nothing, and the next
  // showing has forgotten the pick.
  void DefaultAndCancelWriteNothing() {
    Fixture f;
    app::WriteSetting(f.Ini(), app::settings::kFormatCode, 1);
    app::WriteSetting(f.Ini(), app::settings::kFormatName, "iPod Video H.264 (*.mp4)");
    // A typed size and the letterbox zoom, both different from the factory choices.
    f.WriteSection(f.Ini(), 1, {{"iVideoSize", "-1"}, {"paraVideoSize", "100x100"}, {"paraZoom", "lbox"}});
    const QByteArray before = f.SettingsBytes();
    f.ShowActive();
    // Default takes the i-keys of the profile file's section for code 1 and uses full screen for
    // the zoom.
    f.Click("btnDefault");
    const std::pair<const char*, const char*> factory[] = {
        {"cmbVideoSize", "480x360"}, {"cmbVideoBitRate", "512"},   {"cmbFrameRate", "29.97"},
        {"cmbVideoEncoder", "H264"}, {"cmbSamplerate", "44100"},   {"cmbAudioBitRate", "128"},
        {"cmbChannel", "stereo 2 channels"}, {"cmbVolume", "100%"}, {"cmbAudioEncoder", "AAC"},
        {"cmbZoom", "Full screen"},
    };
    for (const auto& [name, text] : factory) QCOMPARE(f.Text(name), QString(text));
    QCOMPARE(f.SettingsBytes(), before);

    // The lists switch to profile 403 at once: two sizes, and 48000 as its only sample rate.
    f.PickProfile("H.264/MPEG-4 AVC Video (*.mp4)");
    QCOMPARE(f.Combo("cmbVideoSize")->count(), 2);
    QCOMPARE(f.Text("cmbSamplerate"), QString("48000"));
    f.Click("btnCancel");
    QVERIFY(!f.dialog.isVisible());
    // Cancel keeps code 1 current.
    QCOMPARE(app::ReadSetting(f.Ini(), app::settings::kFormatCode), 1);
    QCOMPARE(f.SettingsBytes(), before);

    f.dialog.show();
    // The stored format name is back, not the picked one.
    QCOMPARE(f.dialog.ProfileBox().Edit()->text(), QString("iPod Video H.264 (*.mp4)"));
    QCOMPARE(f.Combo("cmbVideoSize")->count(), 3);
    // Three sizes and the typed 100x100 again, so neither Default nor the pick was kept.
    QCOMPARE(f.Text("cmbVideoSize"), QString("100x100"));
  }

  // Ok after a pick: the profile becomes the current one, its section
  // holds the choices the job builder then reads, the list's group states
  // are stored, and the next showing shows the same choices again.
  void OkStoresWhatTheJobReads() {
    Fixture f;
    f.ShowActive();
    f.PickProfile("H.264/MPEG-4 AVC Video (*.mp4)");
    f.Select("cmbVideoSize", "1280x720");
    ui::TChoiceCombo* bitRate = f.Combo("cmbVideoBitRate");
    bitRate->lineEdit()->clear();
    // 1500 is not an entry of profile 403, so it is stored as typed text with index -1.
    QTest::keyClicks(bitRate, "1500");
    f.Select("cmbFrameRate", "30");
    f.Select("cmbZoom", "Letterbox");
    f.Select("cmbAudioBitRate", "192");
    f.Select("cmbVolume", "200%");
    f.Click("btnOk");
    QVERIFY(!f.dialog.isVisible());

    const std::string name = "H.264/MPEG-4 AVC Video (*.mp4)";
    // The picked profile's code and name become the current ones in the settings file.
    QCOMPARE(app::ReadSetting(f.Ini(), app::settings::kFormatCode), 403);
    QCOMPARE(app::ReadSetting(f.Ini(), app::settings::kFormatName), name);
    QCOMPARE(f.Stored(403, "Description"), name);
    // Group states are stored by group index in the settings file; group 4 reads open and group 0
    // collapsed.
    QVERIFY(!app::ReadGroupCollapsed(f.Ini(), 4));
    QVERIFY(app::ReadGroupCollapsed(f.Ini(), 0));
    // Only the picked profile's section gets a Description.
    QCOMPARE(f.Stored(1, "Description"), std::string("<absent>"));

    // The job reads both files for code 403. The dialog's texts arrive translated: H264 as
    // libx264, Letterbox as lbox, stereo as 2, 200% as 512 and AAC as libfaac. H264MaxBitrate
    // comes from the profile file's paraMaxBitrate.
    const app::TUserValues user = app::ReadJobParameters(f.Ini(), f.Profiles(), 403).User;
    QCOMPARE(user.VideoSize, std::string("1280x720"));
    QCOMPARE(user.VideoBitRate, std::string("1500"));
    QCOMPARE(user.FrameRate, std::string("30"));
    QCOMPARE(user.VideoEncoder, std::string("libx264"));
    QCOMPARE(user.Zoom, std::string("lbox"));
    // 48000 was never selected; it is the profile's only sample rate.
    QCOMPARE(user.SampleRate, std::string("48000"));
    QCOMPARE(user.AudioBitRate, std::string("192"));
    QCOMPARE(user.Channel, std::string("2"));
    QCOMPARE(user.Volume, std::string("512"));
    QCOMPARE(user.AudioEncoder, std::string("libfaac"));
    QCOMPARE(user.H264MaxBitrate, std::string("4000000"));
    QCOMPARE(f.Stored(403, "iVideoBitRate"), std::string("-1"));

    f.dialog.show();
    QCOMPARE(f.dialog.ProfileBox().Edit()->text(), Q(name));
    QCOMPARE(f.Text("cmbVideoSize"), QString("1280x720"));
    // The typed bit rate comes back as text.
    QCOMPARE(f.Text("cmbVideoBitRate"), QString("1500"));
    QCOMPARE(f.Text("cmbZoom"), QString("Letterbox"));
    QCOMPARE(f.Text("cmbVolume"), QString("200%"));
  }

  // The highlighted entry on the design's light blue inside its darker
  // frame, the others on white.
  void EntriesAreDrawnInTheDesignColours() {
    Fixture f;
    ui::TChoiceCombo* combo = f.Combo("cmbVideoEncoder");
    f.dialog.show();
    QImage image(60, 20, QImage::Format_RGB32);
    QStyleOptionViewItem option;
    // Takes the palette and font from the list's own drop-down view.
    option.initFrom(combo->view());
    option.rect = image.rect();
    const auto draw = [&](bool highlighted) {
      // The image is filled black before each draw, so any pixel the delegate leaves untouched
      // would show as black.
      image.fill(Qt::black);
      option.state = highlighted ? QStyle::State_Selected | QStyle::State_Enabled : QStyle::State_Enabled;
      QPainter painter(&image);
      // Only entry 0 is painted, into the whole 60x20 image.
      combo->itemDelegate()->paint(&painter, option, combo->model()->index(0, 0));
    };
    draw(true);
    // Both corners carry the frame colour.
    QCOMPARE(image.pixelColor(0, 0), QColor(122, 160, 218));
    QCOMPARE(image.pixelColor(59, 19), QColor(122, 160, 218));
    // A pixel just inside the top-right corner already has the lighter fill.
    QCOMPARE(image.pixelColor(58, 1), QColor(185, 204, 236));
    draw(false);
    // An entry that is not highlighted is painted on white.
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
  }
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  // Runs under the program's own application class, declared in ui/ExceptionHandler.h.
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::SettingsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "SettingsTest.moc"
