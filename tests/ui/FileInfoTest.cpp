// The media information dialog: the texts it shows for clips made here,
// what it shows for files it cannot read, and that it lets go of the file
// when it closes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <map>
#include <string>

#include "app/GlobalUnit.h"
#include "component/FFmpegLogger.h"
#include "component/VAvudaZOZ.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"
#include "ui/ExceptionHandler.h"
#include "ui/ScriptedQuestions.h"
#include "ui/WinFileInfo.h"

Q_DECLARE_METATYPE(reelsmith::test::ClipShape)

namespace reelsmith::test {
namespace {

// A clip whose facts do not matter, only that it can be read.
const ClipShape kTinyClip{.container = "mp4", .seconds = 0.2, .width = 32, .height = 32};

const char* const kFields[] = {"lblSourceName", "lblFileLength", "edtFormat",      "edtResloution",
                               "edtBitRate",    "edtFrameRate",  "edtTotalFrame",  "edtAudioForamt",
                               "edtAudioBitRate", "edtSampleRate", "edtChannel"};

QString Text(const QDialog& dialog, const char* name) {
  if (const auto* label = dialog.findChild<QLabel*>(name)) return label->text();
  if (const auto* field = dialog.findChild<QLineEdit*>(name)) return field->text();
  qFatal("no field %s", name);
}

// How many of this process's open files are `path`.
int OpenCount(const QString& path) {
  const QString target = QFileInfo(path).canonicalFilePath();
  int count = 0;
  for (const QFileInfo& entry : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files))
    if (entry.symLinkTarget() == target) ++count;
  return count;
}

}  // namespace

class FileInfoTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    component::FFLogger().SetOnLog(nullptr);
    component::FFLogger().SetLogLevel(component::llQuiet);
    component::TVAvudaZOZ loader;
    QVERIFY2(loader.LoadAVLib(""), loader.LastErrMsg().c_str());
  }

  // Every field of a clip with video and sound, and of one with sound only;
  // frame rates as numbers with the decimals that tell them apart.
  void ShowsTheFacts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<ClipShape>("shape");
    QTest::addColumn<QStringList>("expected");  // field=text; fields not named are checked below
    QTest::newRow("640x480 with sound")
        << "clip.mp4" << ClipShape{.container = "mp4", .width = 640, .height = 480}
        << QStringList{"lblFileLength=1.0", "edtFormat=mov,mp4,m4a,3gp,3g2,mj2", "edtResloution=640x480",
                       "edtFrameRate=25", "edtTotalFrame=25", "edtAudioForamt=aac (LC) (mp4a / 0x6134706D)",
                       "edtSampleRate=44100", "edtChannel=2"};
    QTest::newRow("90.5 s") << "long.mp4"
                            << ClipShape{.container = "mp4", .seconds = 90.5, .width = 32, .height = 32,
                                         .frameRateNum = 2, .audioCodec = ""}
                            << QStringList{"lblFileLength=90.500 Second", "edtFrameRate=2", "edtTotalFrame=181",
                                           "edtAudioForamt=", "edtAudioBitRate=", "edtSampleRate=", "edtChannel="};
    QTest::newRow("29.97 fps") << "ntsc.mkv"
                               << ClipShape{.container = "matroska", .seconds = 2.0, .width = 64, .height = 48,
                                            .frameRateNum = 30000, .frameRateDen = 1001, .audioCodec = ""}
                               << QStringList{"edtFormat=matroska,webm", "edtFrameRate=29.97", "edtTotalFrame=60"};
    QTest::newRow("23.976 fps") << "film.mp4"
                                << ClipShape{.container = "mp4", .seconds = 2.0, .width = 64, .height = 48,
                                             .frameRateNum = 24000, .frameRateDen = 1001, .audioCodec = ""}
                                << QStringList{"edtFrameRate=23.976", "edtTotalFrame=48"};
    QTest::newRow("sound only") << "tone.mp3"
                                << ClipShape{.container = "mp3", .seconds = 2.0, .videoCodec = "",
                                             .audioCodec = "libmp3lame", .sampleRate = 48000, .channels = 1,
                                             .audioBitRate = 64000}
                                << QStringList{"edtFormat=mp3", "edtResloution=", "edtBitRate=", "edtFrameRate=",
                                               "edtTotalFrame=", "edtAudioForamt=mp3", "edtAudioBitRate=64000",
                                               "edtSampleRate=48000", "edtChannel=1"};
  }
  void ShowsTheFacts() {
    QFETCH(QString, name);
    QFETCH(ClipShape, shape);
    QFETCH(QStringList, expected);
    TempDir dir;
    const std::string path = dir.File(name.toStdString());
    const std::string made = MakeClip(path, shape);
    if (!made.empty()) QSKIP(made.c_str());

    ScriptedQuestions questions;
    app::TGlobalObject global;
    ui::TfrmFileInfo dialog(global, nullptr);
    dialog.SetSourceFile(QString::fromStdString(path));
    dialog.show();

    QCOMPARE(Text(dialog, "lblSourceName"), QString::fromStdString(path));
    QVERIFY(Text(dialog, "lblFileLength").endsWith(" Second"));
    // The bit rates are the encoders' business; the dialog shows them as
    // plain numbers, or nothing for a stream that is not there.
    for (const char* rate : {"edtBitRate", "edtAudioBitRate"}) {
      const QString text = Text(dialog, rate);
      QVERIFY2(text.isEmpty() || text.toInt() > 0, qPrintable(text));
    }
    for (const QString& item : expected) {
      const QString field = item.section('=', 0, 0);
      const QString want = item.section('=', 1);
      const QString shown = Text(dialog, field.toUtf8().constData());
      if (field == "lblFileLength" && !want.endsWith("Second"))
        QVERIFY2(shown.startsWith(want), qPrintable(field + ": " + shown));
      else
        QVERIFY2(shown == want, qPrintable(field + ": " + shown + " instead of " + want));
    }
    QVERIFY(questions.told.empty());
  }

  // Paths of 46 characters and more show their first 40, "..", the
  // extension and two blanks.
  void ShortensLongNames_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("45 characters") << 45 << false;
    QTest::newRow("46 characters") << 46 << true;
    QTest::newRow("60 characters") << 60 << true;
  }
  void ShortensLongNames() {
    QFETCH(int, length);
    QFETCH(bool, shortened);
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path()) + "/";
    const int nameLength = length - int(folder.size());
    if (nameLength < 6) QSKIP("the scratch folder's path is too long for this length");
    const QString path = folder + QString(nameLength - 4, 'n') + ".mp4";
    QCOMPARE(path.size(), qsizetype(length));
    const std::string made =
        MakeClip(path.toStdString(), kTinyClip);
    if (!made.empty()) QSKIP(made.c_str());

    app::TGlobalObject global;
    ui::TfrmFileInfo dialog(global, nullptr);
    dialog.SetSourceFile(path);
    dialog.show();
    QCOMPARE(Text(dialog, "lblSourceName"), shortened ? path.left(40) + ".." + ".mp4" + "  " : path);
  }

  // A file that cannot be read, and an empty list, leave every field
  // empty, also after a file that could be read.
  void UnreadableFilesShowNothing_data() {
    QTest::addColumn<QString>("content");  // "-" for no file at all
    QTest::newRow("not media") << "these are not the frames you are looking for";
    QTest::newRow("empty file") << "";
    QTest::newRow("missing file") << "-";
    QTest::newRow("empty list") << "list";
  }
  void UnreadableFilesShowNothing() {
    QFETCH(QString, content);
    TempDir dir;
    const std::string good = dir.File("good.mp4");
    const std::string made = MakeClip(good, kTinyClip);
    if (!made.empty()) QSKIP(made.c_str());
    QString path = QString::fromStdString(dir.File("bad.mp4"));
    if (content == "list") {
      path.clear();
    } else if (content != "-") {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content.toUtf8());
    }

    ScriptedQuestions questions;
    app::TGlobalObject global;
    ui::TfrmFileInfo dialog(global, nullptr);
    dialog.SetSourceFile(QString::fromStdString(good));
    dialog.show();
    QVERIFY(!Text(dialog, "edtFormat").isEmpty());
    dialog.accept();

    dialog.SetSourceFile(path);
    dialog.show();
    for (const char* field : kFields) QVERIFY2(Text(dialog, field).isEmpty(), field);
    QVERIFY(questions.told.empty());
    dialog.reject();
  }

  // The file is open while the facts are shown and closed after "Ok" or
  // the window's close; the dialog reads it anew when shown again.
  void ClosingLetsGoOfTheFile() {
    TempDir dir;
    const QString path = QString::fromStdString(dir.File("clip.mp4"));
    const std::string made =
        MakeClip(path.toStdString(), kTinyClip);
    if (!made.empty()) QSKIP(made.c_str());

    app::TGlobalObject global;
    ui::TfrmFileInfo dialog(global, nullptr);
    dialog.SetSourceFile(path);
    dialog.show();
    QVERIFY(OpenCount(path) > 0);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btn1"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(OpenCount(path), 0);

    dialog.show();
    QCOMPARE(Text(dialog, "edtResloution"), QString("32x32"));
    QVERIFY(OpenCount(path) > 0);
    dialog.close();
    QCOMPARE(OpenCount(path), 0);
  }
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::FileInfoTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "FileInfoTest.moc"
