// The preferences dialog: what it shows from the settings file, the rules
// between its controls, and what it writes, when.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <algorithm>
#include <string>
#include <thread>

#include "app/GlobalUnit.h"
#include "app/IniFile.h"
#include "app/Settings.h"
#include "platform/Identity.h"
#include "platform/Paths.h"
#include "support/TempDir.h"
#include "ui/ExceptionHandler.h"
#include "ui/ScriptedQuestions.h"
#include "ui/WinPreference.h"

namespace reelsmith::test {
namespace {

namespace settings = app::settings;

// A click on the button's indicator or the start of its caption: check
// boxes take clicks on those only, and a layout may make them wider.
void ClickButton(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// A dialog over a scratch home whose settings file does not exist yet.
struct Fixture {
  Fixture() {
    global.SetSettingsIniPath(home.DataDir() + "/reelsmithclipmill.ini");
  }

  template <typename T>
  T* Find(const char* name) {
    T* child = dialog.findChild<T*>(name);
    if (!child) qFatal("no control %s", name);
    return child;
  }

  QString Folder() { return Find<QLineEdit>("edtSnapDirectory")->text(); }
  std::string StoredFolder() { return app::ReadSetting(Ini(), settings::kSnapOutputDir); }
  const std::string& Ini() const { return global.SettingsIniPath(); }
  QByteArray FileBytes() {
    QFile file(QString::fromStdString(Ini()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void Click(const char* name) { ClickButton(Find<QAbstractButton>(name)); }

  ScopedHome home;
  ScriptedQuestions questions;
  app::TGlobalObject global;
  ui::TfrmPreference dialog{global, nullptr};
};

}  // namespace

class PreferenceTest : public QObject {
  Q_OBJECT

 private slots:
  // No settings file, or one with values that are no numbers: all four
  // boxes checked, quality 30, "Normal"; the default folder when it can be
  // written, else the per-user fallback, which is then stored.
  void OpensWithDefaults_data() {
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<bool>("defaultFolderExists");
    QTest::newRow("no file, default folder missing") << false << false;
    QTest::newRow("no file, default folder writable") << false << true;
    QTest::newRow("garbage values") << true << true;
  }
  void OpensWithDefaults() {
    QFETCH(bool, garbage);
    QFETCH(bool, defaultFolderExists);
    Fixture f;
    if (defaultFolderExists) QVERIFY(QDir().mkpath(QString::fromStdString(platform::DefaultOutputFolder())));
    if (garbage) {
      for (const char* key : {"snapFullSize", "snapSmallSize", "snapBmp", "snapJpg", "jpgCmp", "priority", "threads"})
        QVERIFY(app::IniWriteString(f.Ini(), settings::kSection, key, "yes please"));
      QVERIFY(app::IniWriteString(f.Ini(), settings::kSection, "SnapOutPutDir", "\x01?*"));
    }
    f.dialog.show();

    const std::string expected =
        defaultFolderExists && !garbage ? platform::DefaultOutputFolder() : platform::UserFallbackOutputFolder();
    QCOMPARE(f.Folder().toStdString(), expected);
    QCOMPARE(f.StoredFolder(), expected);
    for (const char* box : {"ckSmallSize", "ckFullSize", "ckBmp", "ckJpg"}) QVERIFY2(f.Find<QCheckBox>(box)->isChecked(), box);
    QCOMPARE(f.Find<QSpinBox>("spedCmp")->value(), 30);
    QCOMPARE(f.Find<QSlider>("trcCmp")->value(), 30);
    QVERIFY(f.Find<QSpinBox>("spedCmp")->isEnabled());
    QCOMPARE(f.Find<QButtonGroup>("rdGrpPriority")->checkedId(), 1);
    QCOMPARE(f.Find<QButtonGroup>("rdGrpPriority")->checkedButton()->text(), QString("Normal"));
    QCOMPARE(f.Find<QComboBox>("cbThreads")->currentText(), QString("Automatic"));
    QVERIFY(f.questions.told.empty());
  }

  // Clearing the last checked box of a pair checks it again; clearing one
  // while the other is checked clears it.
  void OneOfEachPairStaysChecked_data() {
    QTest::addColumn<QByteArray>("clicked");
    QTest::addColumn<QByteArray>("other");
    QTest::newRow("BMP") << QByteArray("ckBmp") << QByteArray("ckJpg");
    QTest::newRow("JPG") << QByteArray("ckJpg") << QByteArray("ckBmp");
    QTest::newRow("Small Size") << QByteArray("ckSmallSize") << QByteArray("ckFullSize");
    QTest::newRow("Full Size") << QByteArray("ckFullSize") << QByteArray("ckSmallSize");
  }
  void OneOfEachPairStaysChecked() {
    QFETCH(QByteArray, clicked);
    QFETCH(QByteArray, other);
    Fixture f;
    f.dialog.show();
    f.Click(other);
    QVERIFY(!f.Find<QCheckBox>(other)->isChecked());
    QVERIFY(f.Find<QCheckBox>(clicked)->isChecked());
    f.Click(clicked);
    QVERIFY(f.Find<QCheckBox>(clicked)->isChecked());
    QVERIFY(!f.Find<QCheckBox>(other)->isChecked());
  }

  // JPG enables the quality controls; the bar and the spin box follow each
  // other; typing into the spin box does nothing.
  void QualityControls() {
    Fixture f;
    app::WriteSetting(f.Ini(), settings::kSnapJpg, 0);
    f.dialog.show();
    auto* spin = f.Find<QSpinBox>("spedCmp");
    auto* bar = f.Find<QSlider>("trcCmp");
    QVERIFY(!spin->isEnabled());
    QVERIFY(!bar->isEnabled());
    f.Click("ckJpg");
    QVERIFY(spin->isEnabled());
    QVERIFY(bar->isEnabled());

    bar->setValue(77);
    QCOMPARE(spin->value(), 77);
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), 78);
    QCOMPARE(bar->value(), 78);
    spin->selectAll();
    QTest::keyClicks(spin, "5");
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(spin->value(), 78);
    bar->setValue(100);
    QCOMPARE(spin->value(), 100);
    spin->setValue(1);
    QCOMPARE(bar->value(), 1);

    f.Click("ckJpg");
    QVERIFY(!spin->isEnabled());
    QVERIFY(!bar->isEnabled());
  }

  // "Default" changes the controls only: after "Cancel" the file is as it
  // was.
  void DefaultThenCancelLeavesTheFileUnchanged() {
    Fixture f;
    const std::string folder = f.home.dir().File("snaps");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    app::WriteSetting(f.Ini(), settings::kSnapOutputDir, folder);
    app::WriteSetting(f.Ini(), settings::kSnapBmp, 0);
    app::WriteSetting(f.Ini(), settings::kSnapSmallSize, 1);
    app::WriteSetting(f.Ini(), settings::kSnapFullSize, 0);
    app::WriteSetting(f.Ini(), settings::kJpegQuality, 85);
    app::WriteSetting(f.Ini(), settings::kPriority, 3);
    app::WriteSetting(f.Ini(), settings::kThreads, 1);
    const QByteArray before = f.FileBytes();
    f.dialog.show();
    QCOMPARE(f.Folder().toStdString(), folder);
    QCOMPARE(f.Find<QSpinBox>("spedCmp")->value(), 85);
    QCOMPARE(f.Find<QButtonGroup>("rdGrpPriority")->checkedId(), 3);
    QCOMPARE(f.Find<QComboBox>("cbThreads")->currentText(), QString("1"));

    f.Click("btnDefault");
    QCOMPARE(f.Folder().toStdString(), platform::DefaultOutputFolder());
    QVERIFY(f.Find<QCheckBox>("ckBmp")->isChecked());
    QVERIFY(!f.Find<QCheckBox>("ckJpg")->isChecked());
    QVERIFY(f.Find<QCheckBox>("ckFullSize")->isChecked());
    QVERIFY(!f.Find<QCheckBox>("ckSmallSize")->isChecked());
    QCOMPARE(f.Find<QSpinBox>("spedCmp")->value(), 20);
    QCOMPARE(f.Find<QSlider>("trcCmp")->value(), 20);
    QVERIFY(!f.Find<QSpinBox>("spedCmp")->isEnabled());
    QCOMPARE(f.Find<QButtonGroup>("rdGrpPriority")->checkedId(), 1);
    QCOMPARE(f.Find<QComboBox>("cbThreads")->currentText(), QString("Automatic"));

    f.Click("btnCancel");
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(f.FileBytes(), before);
  }

  // "Ok" stores every control; the next showing reads them back.
  void OkWritesTheKeys() {
    Fixture f;
    f.dialog.show();
    const std::string shown = f.Folder().toStdString();
    f.Click("ckSmallSize");
    f.Click("ckBmp");
    f.Find<QSlider>("trcCmp")->setValue(64);
    ClickButton(f.Find<QButtonGroup>("rdGrpPriority")->button(0));
    f.Find<QComboBox>("cbThreads")->setCurrentText("1");
    f.Click("btnOk");
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));

    QCOMPARE(f.StoredFolder(), shown);
    QCOMPARE(app::ReadSetting(f.Ini(), settings::kSnapSmallSize), 0);
    QCOMPARE(app::ReadSetting(f.Ini(), settings::kSnapFullSize), 1);
    QCOMPARE(app::ReadSetting(f.Ini(), settings::kSnapBmp), 0);
    QCOMPARE(app::ReadSetting(f.Ini(), settings::kSnapJpg), 1);
    QCOMPARE(app::ReadSetting(f.Ini(), settings::kJpegQuality), 64);
    QCOMPARE(app::ReadSetting(f.Ini(), settings::kPriority), 0);
    QCOMPARE(app::ReadSetting(f.Ini(), settings::kThreads), 1);

    f.dialog.show();
    QVERIFY(!f.Find<QCheckBox>("ckSmallSize")->isChecked());
    QVERIFY(!f.Find<QCheckBox>("ckBmp")->isChecked());
    QCOMPARE(f.Find<QSpinBox>("spedCmp")->value(), 64);
    QCOMPARE(f.Find<QButtonGroup>("rdGrpPriority")->checkedId(), 0);
    QCOMPARE(f.Find<QComboBox>("cbThreads")->currentText(), QString("1"));
  }

  // "Threads" offers "Automatic" and 1 up to the core count; what is stored
  // shows as its entry ("Automatic" for 0 and less), a count above the
  // cores as its number, and "Ok" stores it back unchanged.
  void ThreadsShowWhatIsStored_data() {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("written");
    QTest::newRow("automatic") << "0" << "Automatic" << 0;
    QTest::newRow("negative") << "-3" << "Automatic" << 0;
    QTest::newRow("one") << "1" << "1" << 1;
    QTest::newRow("every core") << QString::number(cores) << QString::number(cores) << cores;
    QTest::newRow("more than the cores") << QString::number(cores + 6) << QString::number(cores + 6) << cores + 6;
  }
  void ThreadsShowWhatIsStored() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(int, written);
    Fixture f;
    QVERIFY(app::IniWriteString(f.Ini(), settings::kSection, "threads", stored.toStdString()));
    f.dialog.show();
    auto* threads = f.Find<QComboBox>("cbThreads");
    QCOMPARE(threads->accessibleName(), QString("Threads"));
    QCOMPARE(threads->currentText(), shown);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    QCOMPARE(threads->itemText(0), QString("Automatic"));
    for (int count = 1; count <= cores; ++count) QCOMPARE(threads->itemText(count), QString::number(count));
    QCOMPARE(threads->count(), written > cores ? cores + 2 : cores + 1);
    f.Click("btnOk");
    QCOMPARE(app::ReadSetting(f.Ini(), settings::kThreads), written);
  }

  // "Brows": a root is refused, a folder that cannot be written is replaced
  // by the per-user fallback with the login-name warning, a writable one is
  // stored at once; "Cancel" in the dialog keeps what "Brows" stored.
  void BrowsChecksTheChosenFolder_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("message");  // "login" stands for the login-name warning
    QTest::addColumn<QString>("result");   // "old", "fallback" or "chosen"
    QTest::newRow("drive root") << "/" << "Warning|The path / is not a valid directory." << "old";
    QTest::newRow("short path") << "/ab" << "Warning|The path /ab is not a valid directory." << "old";
    QTest::newRow("not writable") << "missing" << "login" << "fallback";
    QTest::newRow("writable") << "snaps" << "" << "chosen";
    QTest::newRow("chooser cancelled") << "" << "" << "old";
  }
  void BrowsChecksTheChosenFolder() {
    QFETCH(QString, choice);
    QFETCH(QString, message);
    QFETCH(QString, result);
    Fixture f;
    const std::string old = f.home.dir().File("old");
    QVERIFY(QDir().mkpath(QString::fromStdString(old)));
    QVERIFY(QDir().mkpath(QString::fromStdString(f.home.dir().File("snaps"))));
    app::WriteSetting(f.Ini(), settings::kSnapOutputDir, old);
    f.dialog.show();

    const QString chosen =
        choice.isEmpty() || choice.startsWith('/') ? choice : QString::fromStdString(f.home.dir().File(choice.toStdString()));
    f.questions.folder = chosen;
    f.Click("btnBrows");
    QCOMPARE(f.questions.lastFolderStart.toStdString(), old);

    if (message == "login") {
      message = "Warning|You login as " + QString::fromStdString(platform::GetLoginName()).trimmed() +
                " .You don't have permission to write to directory:" + chosen;
    }
    if (message.isEmpty()) {
      QVERIFY(f.questions.told.empty());
    } else {
      QCOMPARE(f.questions.told.size(), std::size_t{1});
      QCOMPARE(QString::fromStdString(f.questions.told[0].message), message);
      QVERIFY(f.questions.told[0].icon == ui::TMessageIcon::Warning);
    }
    const std::string expected = result == "old"        ? old
                                 : result == "fallback" ? platform::UserFallbackOutputFolder()
                                                        : chosen.toStdString();
    QCOMPARE(f.Folder().toStdString(), expected);
    QCOMPARE(f.StoredFolder(), expected);
    f.Click("btnCancel");
    QCOMPARE(f.StoredFolder(), expected);
  }
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::PreferenceTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PreferenceTest.moc"
