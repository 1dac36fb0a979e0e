// The crop and effect dialog opened from the main window's Crop command on
// the offscreen platform, playing clips made here with SDL's dummy sound
// driver: the tracker and the margin spin edits, the output view against
// the conversion's hook, "&Default", "Ok", "Cancel", volume and mute, the
// files it cannot show, and a trimmed and cropped row converted.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/IniFile.h"
#include "app/Settings.h"
#include "component/VAvudaZOZ.h"
#include "edit/FileEditsHook.h"
#include "edit/FilesRecord.h"
#include "edit/windows/RectTracker.h"
#include "edit/windows/WinCrop.h"
#include "edit/windows/WinTrim.h"
#include "probe/AVProbe.h"
#include "support/DecodedPictures.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"
#include "ui/AccessibleNames.h"
#include "ui/ExceptionHandler.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/QtDispatcher.h"
#include "ui/ModalSteps.h"
#include "ui/ScriptedQuestions.h"
#include "ui/TrackBar2.h"
#include "ui/WinMain.h"
#include "ui/WinProgress.h"

namespace reelsmith::test {
namespace {

using namespace std::chrono_literals;
using edit::windows::TfrmCrop;
using edit::windows::TMargins;
using edit::windows::TRectTracker;

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kOpenTimeoutMs = 15000;
constexpr std::int64_t kSecond = 1'000'000;

// The mean difference of two luma pictures of one size.
double MeanDifference(const LumaPicture& a, const LumaPicture& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.luma.size(); ++i) sum += std::abs(int{a.luma[i]} - int{b.luma[i]});
  return sum / static_cast<double>(a.luma.size());
}

// The part of `source` from (left, top) of size width x height, scaled to
// the size of `like` by taking the nearest pixel.
LumaPicture ScaledPart(const LumaPicture& source, int left, int top, int width, int height, const LumaPicture& like) {
  LumaPicture part{like.width, like.height, std::vector<std::uint8_t>(like.luma.size())};
  for (int y = 0; y < like.height; ++y)
    for (int x = 0; x < like.width; ++x)
      part.luma[static_cast<std::size_t>(y) * like.width + x] =
          source.At(left + x * width / like.width, top + y * height / like.height);
  return part;
}

}  // namespace

class CropDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(MakeClip(m_clips.File("clip.mp4"), {.seconds = 8.0, .width = 320, .height = 240}).empty());
    QVERIFY(MakeClip(m_clips.File("sound.m4a"), {.seconds = 2.0, .videoCodec = ""}).empty());
  }

  void init() {
    m_home = std::make_unique<ScopedHome>();
    m_questions = std::make_unique<ScriptedQuestions>();
    m_window = std::make_unique<ui::TfrmMain>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view = m_window->findChild<ui::TFileListView*>("lvFIles");
    m_files = qobject_cast<ui::TFileListModel*>(m_view->model());
    QVERIFY(m_files);
  }

  void cleanup() {
    m_window.reset();
    m_questions.reset();
    m_home.reset();
  }

  // The tracker lies over the displayed picture from the stored margins; a
  // drag on its top-left handle sets the spin edits and the even source
  // margins; "Ok" writes both and the picture values.
  void TheTrackerSetsTheMarginsAndOkWritesThem() {
    AddAndWait({"clip.mp4"});
    m_files->Record(0).ViewCropRight = 20;
    m_files->Record(0).ZoomMode = "pan";
    RunCrop([&](TfrmCrop& crop) {
      QVERIFY(crop.HasPicture());
      QCOMPARE(crop.SourceSize(), QSize(320, 240));
      // 320 x 240 fitted into 420 x 303, inset by a pixel.
      QCOMPARE(crop.PictureArea(), QRect(9, 1, 402, 301));
      auto* tracker = crop.findChild<TRectTracker*>("RectTracker");
      QVERIFY(tracker->isVisible());
      QCOMPARE(tracker->geometry(), QRect(9, 1, 382, 301));
      QCOMPARE(Spin(crop, "spedRight")->value(), 20);

      QTest::mousePress(tracker, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
      QTest::mouseMove(tracker, QPoint(42, 32));
      QTest::mouseRelease(tracker, Qt::LeftButton, Qt::NoModifier, QPoint(42, 32));
      QCOMPARE(tracker->geometry(), QRect(49, 31, 342, 271));
      QCOMPARE(crop.ShownMargins(), (TMargins{30, 40, 0, 20}));
      // 30 * 240 / 301 = 23.9 -> 24; 40 * 320 / 402 = 31.8 -> 32; 20 -> 15.9 -> 16.
      QCOMPARE(crop.SourceMargins(), (TMargins{24, 32, 0, 16}));

      Spin(crop, "spedtBrightness")->setValue(300);
      Spin(crop, "spedtExposure")->setValue(-40);
      QCOMPARE(crop.findChild<QSlider*>("trcBrightness")->value(), 300);
      Click(crop, "btnOk");
    });
    const edit::TlvFilesRecord& record = m_files->Record(0);
    QCOMPARE((TMargins{record.ViewCropUp, record.ViewCropLeft, record.ViewCropDown, record.ViewCropRight}),
             (TMargins{30, 40, 0, 20}));
    QCOMPARE((TMargins{record.CropTop, record.CropLeft, record.CropBottom, record.CropRight}), (TMargins{24, 32, 0, 16}));
    QCOMPARE(record.Brightness, 300);
    QCOMPARE(record.Exposure, -40);
    QCOMPARE(record.Contrast, 0);
    // The hidden zoom list has no item for "pan": it stays.
    QCOMPARE(record.ZoomMode, std::string("pan"));
  }

  // Every control of the dialog can be named by a screen reader.
  void EveryControlHasAnAccessibleName() {
    AddAndWait({"clip.mp4"});
    RunCrop([&](TfrmCrop& crop) {
      const QStringList unnamed = UnnamedControls(crop);
      QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
      Click(crop, "btnCancel");
    });
  }

  // A spin edit moves its edge of the tracker; once the rectangle is 10
  // pixels high, "Up" no longer grows. "&Default" resets the crop only, and
  // "Cancel" leaves the record as it was.
  void SpinEditsKeepTenPixelsAndDefaultResetsOnlyTheCrop() {
    AddAndWait({"clip.mp4"});
    const edit::TlvFilesRecord before = m_files->Record(0);
    RunCrop([&](TfrmCrop& crop) {
      auto* tracker = crop.findChild<TRectTracker*>("RectTracker");
      QSpinBox* up = Spin(crop, "spedUp");
      QSpinBox* down = Spin(crop, "spedDown");
      down->setValue(200);
      QCOMPARE(tracker->geometry(), QRect(9, 1, 402, 101));
      up->setValue(91);
      QCOMPARE(tracker->height(), 10);
      up->stepBy(1);
      QCOMPARE(up->value(), 91);
      QCOMPARE(tracker->height(), 10);
      up->stepBy(-1);
      QCOMPARE(tracker->height(), 11);
      QCOMPARE(crop.SourceMargins(), (TMargins{72, 0, 158, 0}));  // 159.47 rounds to 159, made 158

      Spin(crop, "spedtContrast")->setValue(50);
      Click(crop, "btnDefault");
      QCOMPARE(crop.ShownMargins(), TMargins{});
      QCOMPARE(crop.SourceMargins(), TMargins{});
      QCOMPARE(tracker->geometry(), crop.PictureArea());
      QCOMPARE(crop.Values().Contrast, 50);
      Click(crop, "btnCancel");
    });
    QVERIFY(m_files->Record(0) == before);
  }

  // The output view is the conversion hook's result for the same frame and
  // values, cut by the source margins; with the values at their defaults
  // it is the frame cut alone. Its size is shown under it.
  void TheOutputViewShowsWhatTheConversionMakes() {
    AddAndWait({"clip.mp4"});
    m_files->Record(0).ViewCropUp = 30;
    m_files->Record(0).ViewCropLeft = 40;
    RunCrop([&](TfrmCrop& crop) {
      QTRY_VERIFY_WITH_TIMEOUT(crop.LastFrame().Width() > 0 && !crop.OutFrame().isNull(), kOpenTimeoutMs);
      crop.findChild<QToolButton*>("imgbtnpause")->click();
      QTRY_VERIFY(crop.findChild<QToolButton*>("imgbtnPlay")->isEnabled());
      for (const edit::windows::TPictureValues values :
           {edit::windows::TPictureValues{255, 0, 255, 0}, edit::windows::TPictureValues{200, 30, 400, 0},
            edit::windows::TPictureValues{255, 0, 255, 90}}) {
        Spin(crop, "spedtBrightness")->setValue(values.Brightness);
        Spin(crop, "spedtContrast")->setValue(values.Contrast);
        Spin(crop, "spedtSaturation")->setValue(values.Saturation);
        Spin(crop, "spedtExposure")->setValue(values.Exposure);
        crop.RefreshOutput();
        crop.RefreshOutput();  // a frame still on its way is taken by the first

        engine::TBitmap expected = crop.LastFrame();
        edit::TlvFilesRecord record;
        record.Brightness = values.Brightness;
        record.Contrast = values.Contrast;
        record.Saturation = values.Saturation;
        record.Exposure = values.Exposure;
        component::THookInfo hook{};
        hook.Bitmap = &expected;
        edit::ApplyFileEdits(hook, record);
        const TMargins margins = crop.SourceMargins();
        QCOMPARE(margins, (TMargins{24, 32, 0, 0}));
        const QImage& output = crop.OutFrame();
        QCOMPARE(output.size(), QSize(320 - 32, 240 - 24));
        QCOMPARE(crop.findChild<QLabel*>("lblOutputSize")->text(), QString("288 × 216"));
        for (int y = 0; y < output.height(); ++y)
          QVERIFY2(std::memcmp(output.constScanLine(y), expected.ScanLine(y + margins.Up) + margins.Left * 3,
                               static_cast<std::size_t>(output.width()) * 3) == 0,
                   qPrintable(QString("row %1").arg(y)));
      }
      Click(crop, "btnCancel");
    });
  }

  // Volume and mute are written at once; the main window reads them again
  // once the dialog has closed.
  void VolumeAndMuteReachTheMainWindow() {
    AddAndWait({"clip.mp4"});
    const std::string ini = m_window->GlobalObject()->SettingsIniPath();
    RunCrop([&](TfrmCrop& crop) {
      crop.findChild<QSlider*>("trcVolume")->setValue(77);
      QCOMPARE(app::ReadSetting(ini, app::settings::kVolume), 77);
      auto* mute = crop.findChild<QToolButton*>("imgbtnMute");
      QTest::mousePress(mute, Qt::LeftButton);
      QTest::mouseRelease(mute, Qt::LeftButton);
      QCOMPARE(app::ReadSetting(ini, app::settings::kMute), 1);
      Click(crop, "btnCancel");
    });
    QCOMPARE(m_window->findChild<QSlider*>("trcVolume")->value(), 77);
    QCOMPARE(m_window->findChild<QToolButton*>("imgbtnMute")->toolTip(), QString("Muted"));
  }

  // A file without video, or one that cannot be opened, showed nothing of
  // the record's picture: "Ok" leaves its crop and picture values.
  void FilesItCannotShowKeepTheRecord_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no video") << "sound.m4a" << true;
    QTest::newRow("cannot be opened") << "gone.mp4" << false;
  }
  void FilesItCannotShowKeepTheRecord() {
    QFETCH(QString, clip);
    QFETCH(bool, opens);
    if (!opens) std::filesystem::copy_file(m_clips.File("clip.mp4"), m_clips.File("gone.mp4"),
                                           std::filesystem::copy_options::overwrite_existing);
    AddAndWait({clip});
    if (!opens) std::filesystem::remove(m_clips.File("gone.mp4"));
    edit::TlvFilesRecord& record = m_files->Record(0);
    record.CropTop = 8;
    record.ViewCropUp = 5;
    record.Brightness = 300;
    record.Exposure = 20;
    record.ProcessText = true;
    const edit::TlvFilesRecord before = record;
    RunCrop([&](TfrmCrop& crop) {
      QCOMPARE(crop.Opened(), opens);
      QVERIFY(!crop.HasPicture());
      QVERIFY(!crop.findChild<TRectTracker*>("RectTracker")->isVisible());
      QVERIFY(!crop.findChild<QSlider*>("trcBrightness")->isEnabled());
      QVERIFY(!Spin(crop, "spedUp")->isEnabled());
      Click(crop, "btnOk");
    });
    QVERIFY(m_files->Record(0) == before);
  }

  // A row trimmed to 2..5 s and cropped in the dialogs converts to three
  // seconds of the cropped picture.
  void ATrimmedAndCroppedRowConverts() {
    const Watchdog watchdog(180s);
    AddAndWait({"clip.mp4"});
    auto* trim = m_window->findChild<edit::windows::TfrmTrim*>();
    bool trimmed = false;
    QVERIFY(RunInModal([this] { m_window->findChild<QAction*>("miTrim")->trigger(); },
                       [trim]() -> QDialog* { return trim->isVisible() && trim->Opened() ? trim : nullptr; },
                       [&](QDialog&) {
                         auto* bar = trim->findChild<ui::TTrackBar2*>("trcPosition");
                         bar->setFocus();
                         bar->SetActiveThumb(ui::TTrackBar2::TThumb::Lower);
                         QTest::keyClick(bar, Qt::Key_Right);
                         QTest::keyClick(bar, Qt::Key_Right);
                         QTest::keyClick(bar, Qt::Key_Tab);
                         for (int i = 0; i < 3; ++i) QTest::keyClick(bar, Qt::Key_Left);
                         trimmed = trim->TrimStartSec() == 2 && trim->TrimEndSec() == 5;
                         trim->findChild<QPushButton*>("btnOk")->click();
                       }));
    QVERIFY(trimmed);
    QCOMPARE(m_files->Record(0).TrimStart, 2 * kSecond);
    QCOMPARE(m_files->Record(0).TrimLength, 3 * kSecond);

    RunCrop([&](TfrmCrop& crop) {
      Spin(crop, "spedUp")->setValue(100);
      Spin(crop, "spedLeft")->setValue(134);
      Click(crop, "btnOk");
    });
    const edit::TlvFilesRecord& record = m_files->Record(0);
    // 100 * 240 / 301 = 79.7 -> 80; 134 * 320 / 402 = 106.7 -> 107 -> 106.
    QCOMPARE((TMargins{record.CropTop, record.CropLeft, record.CropBottom, record.CropRight}), (TMargins{80, 106, 0, 0}));

    m_window->findChild<QToolButton*>("btnStart")->click();
    auto* progress = m_window->findChild<ui::TfrmProgress*>();
    QVERIFY(progress);
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 120000);
    QCOMPARE(m_files->Progress(0), QString("100%"));
    const std::string output =
        app::ReadSetting(m_window->GlobalObject()->SettingsIniPath(), app::settings::kOutputDir) + "/clip_(new).mp4";
    probe::TAVProbe probe;
    QVERIFY2(probe.LoadFile(output, ""), probe.LastErrMsg().c_str());
    const std::int64_t length = probe.GetFileStreamInfo().Duration;
    QVERIFY2(std::abs(length - 3 * kSecond) < 200'000, qPrintable(QString::number(length)));

    // The first output picture shows the source's picture at 2 s without
    // its top 80 rows and left 106 columns, scaled to the output's size.
    const std::vector<LumaPicture> converted = DecodeLuma(output);
    const std::vector<LumaPicture> source = DecodeLuma(m_clips.File("clip.mp4"));
    QVERIFY(!converted.empty() && source.size() > 55);
    const LumaPicture& first = converted.front();
    double cropped = 1e9;
    double whole = 1e9;
    for (std::size_t n = 45; n <= 55; ++n) {
      cropped = std::min(cropped, MeanDifference(first, ScaledPart(source[n], 106, 80, 214, 160, first)));
      whole = std::min(whole, MeanDifference(first, ScaledPart(source[n], 0, 0, 320, 240, first)));
    }
    QVERIFY2(cropped < 12 && cropped * 2 < whole, qPrintable(QString("cropped %1, whole %2").arg(cropped).arg(whole)));
  }

 private:
  // Runs the Crop command; `steps` run inside the modal dialog once its
  // opening is over, and must close it. A failed check closes it too.
  void RunCrop(const std::function<void(TfrmCrop&)>& steps) {
    const bool ran = RunInModal(
        [this] { m_window->findChild<QAction*>("miCrop")->trigger(); },
        [this]() -> QDialog* {
          auto* crop = m_window->findChild<TfrmCrop*>();
          if (!crop || !crop->isVisible()) return nullptr;
          if (!crop->Opened() && crop->findChild<QLabel*>("lblTime")->text() == "00:00:00") return nullptr;
          return crop;
        },
        [&](QDialog& dialog) {
          QVERIFY(QTest::qWaitForWindowExposed(&dialog));
          steps(static_cast<TfrmCrop&>(dialog));
        });
    QVERIFY(ran);
    QVERIFY(!m_window->findChild<TfrmCrop*>());
  }

  void AddAndWait(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) paths << Q(m_clips.File(name.toStdString()));
    m_window->AddFiles(paths);
    QTRY_COMPARE(m_files->rowCount(), paths.size());
  }

  static QSpinBox* Spin(TfrmCrop& crop, const char* name) { return crop.findChild<QSpinBox*>(name); }
  static void Click(TfrmCrop& crop, const char* name) { crop.findChild<QPushButton*>(name)->click(); }

  TempDir m_clips;
  ui::TQtDispatcher m_dispatcher;
  std::unique_ptr<ScopedHome> m_home;
  std::unique_ptr<ScriptedQuestions> m_questions;
  std::unique_ptr<ui::TfrmMain> m_window;
  ui::TFileListView* m_view = nullptr;
  ui::TFileListModel* m_files = nullptr;
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  qputenv("SDL_AUDIODRIVER", "dummy");
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::CropDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "CropDialogTest.moc"
