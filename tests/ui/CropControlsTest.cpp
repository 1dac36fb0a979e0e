// The crop dialog's arithmetic and its rectangle tracker, on the offscreen
// platform: the fitted picture, margins on the screen turned into even
// source pixels, the tracker kept inside the picture and at least 10 x 10
// under the mouse, and the output picture against the conversion's hook.
#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <random>

#include "component/VAvudaZOZ.h"
#include "edit/FileEditsHook.h"
#include "edit/FilesRecord.h"
#include "edit/windows/CropGeometry.h"
#include "edit/windows/OutputPicture.h"
#include "ui/BitmapImage.h"
#include "edit/windows/RectTracker.h"
#include "engine/Bitmap.h"

namespace reelsmith::test {
namespace {

using edit::windows::TMargins;
using edit::windows::TRectTracker;
using TZone = TRectTracker::TZone;

}  // namespace

class CropControlsTest : public QObject {
  Q_OBJECT

 private slots:
  // A picture keeps its aspect in the area, centred across the other way.
  void FitRectKeepsTheAspect_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("fitted");
    QTest::newRow("PAL into the dialog's area") << QSize(720, 576) << QRect(0, 0, 420, 303) << QRect(21, 0, 378, 303);
    QTest::newRow("wide, bars above and below") << QSize(1280, 720) << QRect(0, 0, 420, 303)
                                                << QRect(0, 33, 420, 237);
    QTest::newRow("same aspect, enlarged") << QSize(84, 60) << QRect(10, 20, 420, 300) << QRect(10, 20, 420, 300);
    QTest::newRow("no picture") << QSize(0, 576) << QRect(0, 0, 420, 303) << QRect();
  }
  void FitRectKeepsTheAspect() {
    QFETCH(QSize, picture);
    QFETCH(QRect, area);
    QFETCH(QRect, fitted);
    QCOMPARE(edit::windows::FitRect(picture, area), fitted);
    if (!fitted.isEmpty())
      QCOMPARE(edit::windows::DisplayedPicture(picture, area), fitted.adjusted(1, 1, -1, -1));
  }

  // Margins on a 400 x 300 display of a 720 x 576 source: scaled, rounded
  // and made even (10 rows -> 19.2 -> 18, 15 columns -> 27 -> 26).
  void SourceMarginsAreEvenSourcePixels_data() {
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("down");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("sourceLeft");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("sourceRight");
    QTest::newRow("up 10, left 15") << 10 << 15 << 0 << 0 << 18 << 26 << 0 << 0;
    QTest::newRow("all four") << 1 << 2 << 150 << 399 << 2 << 4 << 288 << 718;
    // 25 columns are 45 source columns, made 44; 5 rows are 9.6, rounded 10.
    QTest::newRow("odd after scaling") << 5 << 25 << 5 << 25 << 10 << 44 << 10 << 44;
  }
  void SourceMarginsAreEvenSourcePixels() {
    QFETCH(int, up);
    QFETCH(int, left);
    QFETCH(int, down);
    QFETCH(int, right);
    QFETCH(int, top);
    QFETCH(int, sourceLeft);
    QFETCH(int, bottom);
    QFETCH(int, sourceRight);
    const TMargins source =
        edit::windows::SourceMargins(TMargins{up, left, down, right}, QSize(720, 576), QSize(400, 300));
    QCOMPARE(source, (TMargins{top, sourceLeft, bottom, sourceRight}));
    // Equal sizes keep the values, made even.
    QCOMPARE(edit::windows::SourceMargins(TMargins{10, 15, 3, 0}, QSize(400, 300), QSize(400, 300)),
             (TMargins{10, 14, 2, 0}));
  }

  // The tracker's rectangle from a drag: kept inside the picture (a moved
  // one keeps its size, a resized one stops at the edge with its other
  // edges in place) and never pulled below 10 pixels.
  void TrackerStaysInsideAndAtLeastTenPixels_data() {
    QTest::addColumn<TZone>("zone");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("tracked");
    // Picture (20, 10, 200 x 100); rectangle (60, 30, 100 x 50).
    QTest::newRow("move inside") << TZone::Move << QPoint(10, 5) << QRect(70, 35, 100, 50);
    QTest::newRow("move beyond the left") << TZone::Move << QPoint(-80, 0) << QRect(20, 30, 100, 50);
    QTest::newRow("move beyond right and bottom") << TZone::Move << QPoint(500, 500) << QRect(120, 60, 100, 50);
    QTest::newRow("move beyond left and top") << TZone::Move << QPoint(-500, -500) << QRect(20, 10, 100, 50);
    QTest::newRow("left edge beyond the picture") << TZone::Left << QPoint(-80, 0) << QRect(20, 30, 140, 50);
    QTest::newRow("top-left beyond both") << TZone::TopLeft << QPoint(-90, -90) << QRect(20, 10, 140, 70);
    QTest::newRow("right edge beyond the picture") << TZone::Right << QPoint(200, 0) << QRect(60, 30, 160, 50);
    QTest::newRow("bottom-right beyond both") << TZone::BottomRight << QPoint(300, 300) << QRect(60, 30, 160, 80);
    QTest::newRow("left edge past the right") << TZone::Left << QPoint(150, 0) << QRect(150, 30, 10, 50);
    QTest::newRow("bottom edge past the top") << TZone::Bottom << QPoint(0, -80) << QRect(60, 30, 100, 10);
    QTest::newRow("top-right squeezed") << TZone::TopRight << QPoint(-95, 45) << QRect(60, 70, 10, 10);
  }
  void TrackerStaysInsideAndAtLeastTenPixels() {
    QFETCH(TZone, zone);
    QFETCH(QPoint, delta);
    QFETCH(QRect, tracked);
    const QRect picture(20, 10, 200, 100);
    QCOMPARE(TRectTracker::Tracked(zone, QRect(60, 30, 100, 50), delta, picture), tracked);
  }

  // A rectangle at the minimum is not pulled in further, but may grow.
  void ASmallRectangleOnlyGrows() {
    const QRect picture(0, 0, 200, 100);
    const QRect small(50, 50, 8, 8);
    QCOMPARE(TRectTracker::Tracked(TZone::Left, small, QPoint(3, 0), picture), small);
    QCOMPARE(TRectTracker::Tracked(TZone::Top, small, QPoint(0, 3), picture), small);
    QCOMPARE(TRectTracker::Tracked(TZone::Left, small, QPoint(-4, 0), picture), QRect(46, 50, 12, 8));
  }

  // Under the mouse: each zone has its cursor, a drag on a handle resizes
  // within the bounds, one inside moves, and the owner hears down, move, up.
  void TheMouseMovesAndResizesTheTracker() {
    QWidget picture;
    picture.resize(300, 200);
    auto* tracker = new TRectTracker(&picture);
    tracker->SetBounds(QRect(10, 10, 280, 180));
    tracker->setGeometry(50, 50, 101, 61);
    picture.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picture));

    struct TSpot {
      QPoint at;
      Qt::CursorShape cursor;
    };
    const TSpot spots[] = {{{2, 30}, Qt::SizeHorCursor},    {{98, 30}, Qt::SizeHorCursor},
                           {{50, 2}, Qt::SizeVerCursor},    {{50, 58}, Qt::SizeVerCursor},
                           {{2, 2}, Qt::SizeFDiagCursor},   {{98, 58}, Qt::SizeFDiagCursor},
                           {{98, 2}, Qt::SizeBDiagCursor},  {{2, 58}, Qt::SizeBDiagCursor},
                           {{30, 30}, Qt::SizeAllCursor}};
    for (const TSpot& spot : spots) {
      QTest::mouseMove(tracker, spot.at);
      QCOMPARE(tracker->cursor().shape(), spot.cursor);
    }

    QSignalSpy down(tracker, &TRectTracker::MouseDown);
    QSignalSpy moved(tracker, &TRectTracker::MouseMoved);
    QSignalSpy up(tracker, &TRectTracker::MouseUp);
    // The bottom-right handle dragged far out stops at the bounds.
    QTest::mousePress(tracker, Qt::LeftButton, Qt::NoModifier, QPoint(98, 58));
    QTest::mouseMove(tracker, QPoint(400, 400));
    QTest::mouseRelease(tracker, Qt::LeftButton, Qt::NoModifier, QPoint(400, 400));
    QCOMPARE(tracker->geometry(), QRect(50, 50, 240, 140));
    // Inside: moved by (-20, -30) with its size kept.
    QTest::mousePress(tracker, Qt::LeftButton, Qt::NoModifier, QPoint(100, 70));
    QTest::mouseMove(tracker, QPoint(80, 40));
    QTest::mouseRelease(tracker, Qt::LeftButton, Qt::NoModifier, QPoint(80, 40));
    QCOMPARE(tracker->geometry(), QRect(30, 20, 240, 140));
    QCOMPARE(down.count(), 2);
    QCOMPARE(moved.count(), 2);
    QCOMPARE(up.count(), 2);

    // The frame and the handles are drawn black.
    const QImage shown = tracker->grab().toImage();
    QCOMPARE(shown.pixelColor(2, 2), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(tracker->width() - 3, tracker->height() - 3), QColor(Qt::black));
    QCOMPARE(shown.pixelColor((tracker->width() - 5) / 2 + 2, 2), QColor(Qt::black));
  }

  // The output view's picture is what the conversion's hook makes of the
  // same frame, cut by the source margins: defaults leave the frame as it
  // is, and each mix of values matches pixel for pixel.
  void OutputPictureMatchesTheConversionHook_data() {
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<int>("saturation");
    QTest::addColumn<int>("exposure");
    QTest::newRow("defaults") << 255 << 0 << 255 << 0;
    QTest::newRow("exposure only") << 255 << 0 << 255 << 120;
    QTest::newRow("adjustment only") << 300 << -40 << 100 << 0;
    QTest::newRow("both") << 180 << 60 << 400 << -90;
  }
  void OutputPictureMatchesTheConversionHook() {
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    QFETCH(int, saturation);
    QFETCH(int, exposure);
    engine::TBitmap frame;
    frame.SetSize(101, 61);  // odd: rows are padded
    std::mt19937 random(7);
    for (int row = 0; row < frame.Height(); ++row)
      for (int byte = 0; byte < frame.Width() * 3; ++byte) frame.ScanLine(row)[byte] = static_cast<std::uint8_t>(random());
    const TMargins margins{4, 6, 10, 12};

    const QImage output =
        edit::windows::OutputPicture(ui::ImageFromBitmap(frame), margins, {brightness, contrast, saturation, exposure});
    QCOMPARE(output.size(), QSize(101 - 6 - 12, 61 - 4 - 10));

    edit::TlvFilesRecord record;
    record.Brightness = brightness;
    record.Contrast = contrast;
    record.Saturation = saturation;
    record.Exposure = exposure;
    engine::TBitmap hooked = frame;
    component::THookInfo hook{};
    hook.Bitmap = &hooked;
    edit::ApplyFileEdits(hook, record);
    const bool neutral = brightness == 255 && contrast == 0 && saturation == 255 && exposure == 0;
    for (int y = 0; y < output.height(); ++y) {
      const std::uint8_t* expected = hooked.ScanLine(y + margins.Up) + margins.Left * 3;
      QVERIFY2(std::memcmp(output.constScanLine(y), expected, static_cast<std::size_t>(output.width()) * 3) == 0,
               qPrintable(QString("row %1").arg(y)));
      if (neutral) QVERIFY(std::memcmp(expected, frame.ScanLine(y + margins.Up) + margins.Left * 3, 3) == 0);
    }
  }

  // Margins that leave nothing give no picture.
  void MarginsOverThePictureGiveNothing() {
    engine::TBitmap frame;
    frame.SetSize(20, 20);
    QVERIFY(edit::windows::OutputPicture(ui::ImageFromBitmap(frame), TMargins{10, 0, 10, 0}, {255, 0, 255, 0}).isNull());
    QVERIFY(edit::windows::OutputPicture(QImage(), TMargins{}, {255, 0, 255, 0}).isNull());
  }
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  reelsmith::test::CropControlsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "CropControlsTest.moc"
