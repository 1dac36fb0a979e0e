// The two-thumb track bar on the offscreen platform: its range rules, the
// thumbs under the mouse and the keyboard, and the owner's drawing.
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <vector>

#include "ui/TrackBar2.h"

namespace reelsmith::test {
namespace {

using TThumb = ui::TTrackBar2::TThumb;

// 200 pixels of travel for the range 0..100: a thumb at p is drawn at 2p.
constexpr int kTravel = 200;

}  // namespace

class TrackBar2Test : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_before = new QLineEdit(m_window.get());
    m_bar = new ui::TTrackBar2(m_window.get());
    m_bar->setFixedSize(kTravel + ui::TTrackBar2::kThumbWidth, 20);
    m_after = new QLineEdit(m_window.get());
    layout->addWidget(m_before);
    layout->addWidget(m_bar);
    layout->addWidget(m_after);
    m_bar->SetRange(0, 100);
    m_bar->SetPositionL(20);
    m_bar->SetPositionU(80);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }
  void cleanup() { m_window.reset(); }

  // Positions stay within the range, whatever sets them; Changed comes only
  // for a real change.
  void PositionsStayWithinTheRange_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("expectedL");
    QTest::addColumn<int>("expectedU");
    QTest::newRow("inside") << 0 << 100 << 10 << 90 << 10 << 90;
    QTest::newRow("below and above") << 0 << 100 << -5 << 130 << 0 << 100;
    QTest::newRow("narrowed range") << 30 << 60 << 20 << 80 << 30 << 60;
    QTest::newRow("maximum below minimum") << 50 << 40 << 0 << 100 << 50 << 50;
  }
  void PositionsStayWithinTheRange() {
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, expectedL);
    QFETCH(int, expectedU);
    m_bar->SetRange(minimum, maximum);
    m_bar->SetPositionL(lower);
    m_bar->SetPositionU(upper);
    QCOMPARE(m_bar->PositionL(), expectedL);
    QCOMPARE(m_bar->PositionU(), expectedU);
    QVERIFY(m_bar->Maximum() >= m_bar->Minimum());
    QSignalSpy changed(m_bar, &ui::TTrackBar2::Changed);
    m_bar->SetPositionL(expectedL);
    m_bar->SetPositionU(expectedU);
    QCOMPARE(changed.count(), 0);
  }

  // A press takes the nearer thumb, which follows the mouse without passing
  // the other one; every press, move and release reaches the owner.
  void ThumbsFollowTheMouse() {
    QSignalSpy pressed(m_bar, &ui::TTrackBar2::MousePressed);
    QSignalSpy moved(m_bar, &ui::TTrackBar2::MouseMoved);
    QSignalSpy released(m_bar, &ui::TTrackBar2::MouseReleased);
    const int centre = ui::TTrackBar2::kThumbWidth / 2;
    const int y = 10;
    // 140 is nearer to the upper thumb (160) than to the lower one (40).
    QTest::mousePress(m_bar, Qt::LeftButton, Qt::NoModifier, QPoint(140 + centre, y));
    QCOMPARE(m_bar->ActiveThumb(), TThumb::Upper);
    QCOMPARE(m_bar->PositionU(), 70);
    QCOMPARE(m_bar->PositionL(), 20);
    // Dragged left beyond the lower thumb, it stops there.
    QTest::mouseMove(m_bar, QPoint(10 + centre, y));
    QCOMPARE(m_bar->PositionU(), 20);
    QTest::mouseRelease(m_bar, Qt::LeftButton, Qt::NoModifier, QPoint(10 + centre, y));
    QCOMPARE(m_bar->ThumbX(m_bar->PositionU()), 40);

    QTest::mousePress(m_bar, Qt::LeftButton, Qt::NoModifier, QPoint(0, y));
    QCOMPARE(m_bar->ActiveThumb(), TThumb::Lower);
    QCOMPARE(m_bar->PositionL(), 0);
    QTest::mouseRelease(m_bar, Qt::LeftButton, Qt::NoModifier, QPoint(0, y));

    QCOMPARE(pressed.count(), 2);
    QCOMPARE(pressed.at(0).at(2).toInt(), 140 + centre);
    QCOMPARE(pressed.at(0).at(3).toInt(), y);
    QVERIFY(moved.count() >= 1);
    QCOMPARE(released.count(), 2);

    // An owner that takes the mouse over still hears it; the thumbs stay.
    m_bar->SetTracksMouse(false);
    QTest::mousePress(m_bar, Qt::LeftButton, Qt::NoModifier, QPoint(150, y));
    QCOMPARE(m_bar->PositionL(), 0);
    QCOMPARE(m_bar->PositionU(), 20);
    QCOMPARE(pressed.count(), 3);
  }

  // Left and Right step the active thumb, Shift by a page; a thumb stops at
  // the other one; Tab goes from the lower thumb to the upper one, then on.
  void KeysStepTheActiveThumb() {
    QSignalSpy stepped(m_bar, &ui::TTrackBar2::Stepped);
    m_before->setFocus();
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QVERIFY(m_bar->hasFocus());
    QCOMPARE(m_bar->ActiveThumb(), TThumb::Lower);
    QTest::keyClick(m_bar, Qt::Key_Right);
    QCOMPARE(m_bar->PositionL(), 21);
    QTest::keyClick(m_bar, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(m_bar->PositionL(), 11);
    QTest::keyClick(m_bar, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(m_bar, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(m_bar->PositionL(), 0);
    QTest::keyClick(m_bar, Qt::Key_Left);  // at the minimum: nothing moves
    QCOMPARE(stepped.count(), 4);

    QTest::keyClick(m_bar, Qt::Key_Tab);
    QVERIFY(m_bar->hasFocus());
    QCOMPARE(m_bar->ActiveThumb(), TThumb::Upper);
    m_bar->SetPositionL(75);
    QTest::keyClick(m_bar, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(m_bar->PositionU(), 75);
    QCOMPARE(stepped.last().at(0).value<TThumb>(), TThumb::Upper);
    QTest::keyClick(m_bar, Qt::Key_Tab);
    QVERIFY(m_after->hasFocus());
  }

  // The owner's drawers get the bar's rectangle and each thumb at its x and y.
  void OwnerDrawsTrackAndThumbs() {
    QRect track;
    std::vector<std::tuple<TThumb, int, int>> thumbs;
    m_bar->SetOnDrawTrack([&](QPainter& painter, const QRect& area) {
      track = area;
      painter.fillRect(area, Qt::darkBlue);
    });
    m_bar->SetOnDrawThumb([&](QPainter&, TThumb thumb, int x, int y) { thumbs.emplace_back(thumb, x, y); });
    const QImage shown = m_bar->grab().toImage();
    QCOMPARE(track, m_bar->rect());
    QCOMPARE(shown.pixelColor(1, 1), QColor(Qt::darkBlue));
    QCOMPARE(thumbs.size(), std::size_t{2});
    const int y = (20 - ui::TTrackBar2::kThumbHeight) / 2;
    QCOMPARE(thumbs[0], std::make_tuple(TThumb::Lower, 40, y));
    QCOMPARE(thumbs[1], std::make_tuple(TThumb::Upper, 160, y));
  }

 private:
  std::unique_ptr<QWidget> m_window;
  QLineEdit* m_before = nullptr;
  QLineEdit* m_after = nullptr;
  ui::TTrackBar2* m_bar = nullptr;
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  reelsmith::test::TrackBar2Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "TrackBar2Test.moc"
