// The watermark editor on the offscreen platform: its list, layers and
// controls on clips made here (SDL's dummy sound driver), what its view
// shows against what a conversion burns in, and its items in a converted
// file.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "component/VAvudaZOZ.h"
#include "edit/FileEditsHook.h"
#include "edit/WaterMarks.h"
#include "edit/windows/ImageLayerView.h"
#include "edit/windows/LayerGeometry.h"
#include "edit/windows/WinWaterMark.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"
#include "ui/ExceptionHandler.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/MainMenus.h"
#include "ui/QtDispatcher.h"
#include "ui/ModalSteps.h"
#include "ui/ScriptedQuestions.h"
#include "ui/WinMain.h"

namespace reelsmith::test {
namespace {

using edit::TWmRec;

constexpr int kOpenTimeoutMs = 15000;
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFramesPerSecond = 10;
constexpr char kFont[] = "DejaVu Sans";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The pictures of a raw 24-bit blue-green-red file of width x height frames.
std::vector<QImage> ReadRawFrames(const std::string& path, int width, int height) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 3;
  std::vector<QImage> frames;
  for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
    QImage frame(width, height, QImage::Format_BGR888);
    for (int row = 0; row < height; ++row)
      std::copy_n(bytes.data() + at + static_cast<std::size_t>(row) * width * 3, width * 3, frame.scanLine(row));
    frames.push_back(frame);
  }
  return frames;
}

// The largest difference of any channel of any pixel; -1 for other sizes.
int LargestDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  const QImage left = a.convertToFormat(QImage::Format_BGR888), right = b.convertToFormat(QImage::Format_BGR888);
  int largest = 0;
  for (int row = 0; row < left.height(); ++row)
    for (int byte = 0; byte < left.width() * 3; ++byte)
      largest = std::max(largest, std::abs(left.constScanLine(row)[byte] - right.constScanLine(row)[byte]));
  return largest;
}

bool SameInside(const QImage& a, const QImage& b, const QRect& area) {
  return LargestDifference(a.copy(area), b.copy(area)) == 0;
}

}  // namespace

class WaterMarkEditorTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(MakeClip(m_clips.File("short.mp4"), {.seconds = 4.0, .width = kWidth, .height = kHeight,
                                                 .frameRateNum = kFramesPerSecond})
                .empty());
    // Pictures stored as RGB: the conversion's way to and from the hook's
    // picture and to a raw RGB output loses nothing, so that pixels of the
    // output can be compared exactly.
    QVERIFY(MakeClip(m_clips.File("rgb.avi"), {.seconds = 4.0, .videoCodec = "png", .width = kWidth,
                                               .height = kHeight, .frameRateNum = kFramesPerSecond,
                                               .audioCodec = ""})
                .empty());
    QVERIFY(MakeClip(m_clips.File("long.mp4"), {.seconds = 24.0, .width = 64, .height = 48, .frameRateNum = 5})
                .empty());
    // A picture item: a colour ramp with a white square.
    QImage picture(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixelColor(x, y, (x > 8 && x < 15 && y > 4 && y < 11) ? QColor(Qt::white)
                                                                         : QColor(x * 10, 200 - y * 10, 90));
    QVERIFY(picture.save(Q(m_clips.File("logo.bmp"))));
    QFile broken(Q(m_clips.File("broken.bmp")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("BM not really a bitmap");
    broken.close();
    component::TVAvudaZOZ loader;
    QVERIFY2(loader.LoadAVLib(""), loader.LastErrMsg().c_str());
  }

  void init() {
    m_home = std::make_unique<ScopedHome>();
    m_questions = std::make_unique<ScriptedQuestions>();
  }

  void cleanup() {
    m_dialog.reset();
    m_questions.reset();
    m_home.reset();
  }

  // The selection frame's arithmetic: a resize moves the grabbed sides (with
  // Ctrl both, about the centre) and stops at 4 pixels; a drag snaps within
  // its tolerance to the nearest edge or centre line.
  void ResizingKeepsItsLimits_data() {
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<bool>("keepCentre");
    QTest::addColumn<QRect>("expected");
    const auto row = [](const char* name, edit::windows::TBoxHandle handle, QPoint delta, bool centre, QRect expected) {
      QTest::newRow(name) << static_cast<int>(handle) << delta << centre << expected;
    };
    // From a box at (10, 20) of 40 x 30.
    row("move", edit::windows::TBoxHandle::Move, {-15, 5}, false, {-5, 25, 40, 30});
    row("right wider", edit::windows::TBoxHandle::Right, {6, 9}, false, {10, 20, 46, 30});
    row("top-left", edit::windows::TBoxHandle::TopLeft, {5, -4}, false, {15, 16, 35, 34});
    row("left stops at 4", edit::windows::TBoxHandle::Left, {100, 0}, false, {46, 20, 4, 30});
    row("bottom above top stops", edit::windows::TBoxHandle::Bottom, {0, -50}, false, {10, 20, 40, 4});
    row("ctrl keeps centre", edit::windows::TBoxHandle::Right, {5, 0}, true, {5, 20, 50, 30});
    row("ctrl corner", edit::windows::TBoxHandle::BottomLeft, {4, 3}, true, {14, 17, 32, 36});
    row("ctrl half-size 2", edit::windows::TBoxHandle::Top, {0, 40}, true, {10, 33, 40, 4});
  }
  void ResizingKeepsItsLimits() {
    QFETCH(int, handle);
    QFETCH(QPoint, delta);
    QFETCH(bool, keepCentre);
    QFETCH(QRect, expected);
    QCOMPARE(edit::windows::ResizeBox(QRect(10, 20, 40, 30), static_cast<edit::windows::TBoxHandle>(handle), delta, keepCentre),
             expected);
  }

  void SnappingFindsTheNearestLine_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    // A box 20 wide in a picture 160 wide, tolerance 3.
    QTest::newRow("near edge") << 2 << 0;
    QTest::newRow("past near edge") << -3 << 0;
    QTest::newRow("too far") << 4 << 4;
    QTest::newRow("centre line") << 68 << 70;
    QTest::newRow("far edge") << 142 << 140;
    QTest::newRow("far edge from outside") << 143 << 140;
  }
  void SnappingFindsTheNearestLine() {
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(edit::windows::SnapPosition(position, 20, 160, 3.0), expected);
  }

  // "Add Text": the entry "Add Text", centred in the visible picture, shown
  // from 0 to the last second, with the defaults of the controls, and
  // transparent until "Background color" is chosen; typing in the entry's
  // editor renames it and refits its box.
  void NewTextItem() {
    edit::TlvFilesRecord record = Record("short.mp4");
    QVERIFY(Open(record));
    Click("btnAddText");
    QCOMPARE(List()->count(), 1);
    QCOMPARE(List()->item(0)->text(), QString("Add Text"));
    QCOMPARE(List()->currentRow(), 0);
    const TWmRec item = View()->Layer(0);
    QCOMPARE(item.Kind, edit::wkText);
    QCOMPARE(item.Text, std::string("Add Text"));
    QCOMPARE(item.StartTime, 0);
    QCOMPARE(item.EndTime, static_cast<int>(m_dialog->FileDuration() / 1'000'000));
    QCOMPARE(item.EndTime, 4);
    QCOMPARE(item.TextAlpha, 125);
    QCOMPARE(item.Font.Size, 26);
    QCOMPARE(item.Font.Color, 0xFF0000);  // blue
    QCOMPARE(item.BackColor, 0x008000);   // green
    QCOMPARE(item.Font.Name, Find<QFontComboBox>("suiFontCmb")->itemText(0).toStdString());
    const edit::TTextBox box = edit::MeasureWaterMarkText("Add Text", item.Font);
    QCOMPARE(View()->LayerBox(0), QRect(kWidth / 2 - box.width / 2, kHeight / 2 - box.height / 2, box.width,
                                        box.height));
    QVERIFY(!item.BackFilled);
    QVERIFY(Find<QRadioButton>("rb2")->isChecked());
    QVERIFY(!Find<QComboBox>("suiColorBoxbackground")->isEnabled());
    auto* editor = Find<QLineEdit>("edt1");
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->selectedText(), QString("Add Text"));

    // Transparent: the box's corners, between letters, keep the picture.
    QVERIFY(Pause());
    const QRect corner(View()->LayerBox(0).topLeft(), QSize(2, 2));
    View()->SetBasePicture(Frame(Qt::gray));
    QVERIFY(SameInside(View()->ComposedPicture(), View()->BasePicture(), corner));
    Find<QRadioButton>("rb1")->click();
    QVERIFY(View()->Layer(0).BackFilled);
    QVERIFY(Find<QComboBox>("suiColorBoxbackground")->isEnabled());
    QVERIFY(!SameInside(View()->ComposedPicture(), View()->BasePicture(), corner));

    QTest::keyClicks(editor, "Hi");
    QCOMPARE(List()->item(0)->text(), QString("Hi"));
    QCOMPARE(View()->Layer(0).Text, std::string("Hi"));
    QCOMPARE(View()->LayerBox(0).size(),
             QSize(edit::MeasureWaterMarkText("Hi", item.Font).width, box.height));
    QCOMPARE(View()->LayerBox(0).topLeft(), corner.topLeft());
  }

  // A range of 10..20 shows the layer on frames from 10 s up to the end of
  // second 20 only.
  void RangeShowsTheLayerOnlyInItsSeconds() {
    edit::TlvFilesRecord record = Record("long.mp4");
    QVERIFY(Open(record));
    Click("btnAddText");
    QVERIFY(Pause());
    QCOMPARE(View()->Layer(0).EndTime, 24);
    for (int click = 0; click < 10; ++click) Find<QToolButton>("btnStartUp1")->click();
    for (int click = 0; click < 4; ++click) Find<QToolButton>("btnStartUpEndDown")->click();
    QCOMPARE(Find<QLineEdit>("edtStart")->text(), QString("0:00:10"));
    QCOMPARE(Find<QLineEdit>("edtEnd")->text(), QString("0:00:20"));
    QCOMPARE(View()->Layer(0).StartTime, 10);
    QCOMPARE(View()->Layer(0).EndTime, 20);
    const struct {
      std::int64_t pts;
      bool shown;
    } frames[] = {{0, false},           {9'999'999, false},  {10'000'000, true},
                  {15'000'000, true},   {20'999'999, true},  {21'000'000, false}};
    for (const auto& frame : frames) {
      m_dialog->ShowFrame(Frame(Qt::black, 64, 48), frame.pts);
      QVERIFY2(View()->LayerVisible(0) == frame.shown, qPrintable(QString::number(frame.pts)));
    }
  }

  // "Up" on the first entry and "Down" on the last do nothing; otherwise
  // the entry and its layer move together (Ctrl+Up and Ctrl+Down too), and
  // Delete removes the selected one, selecting the one before.
  void RestackingAndDeleting() {
    edit::TlvFilesRecord record = Record("short.mp4");
    QVERIFY(Open(record));
    for (const char* name : {"a", "b", "c"}) {
      Click("btnAddText");
      QTest::keyClicks(Find<QLineEdit>("edt1"), name);
    }
    QCOMPARE(Order(), QStringList({"a", "b", "c"}));
    List()->setCurrentRow(0);
    Click("btnUp");
    QCOMPARE(Order(), QStringList({"a", "b", "c"}));
    List()->setCurrentRow(2);
    Click("btnDown");
    QCOMPARE(Order(), QStringList({"a", "b", "c"}));
    Click("btnUp");
    QCOMPARE(Order(), QStringList({"a", "c", "b"}));
    QCOMPARE(List()->currentRow(), 1);
    QCOMPARE(View()->Selected(), 1);
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(Order(), QStringList({"a", "b", "c"}));
    QCOMPARE(List()->currentRow(), 2);
    QTest::keyClick(List(), Qt::Key_Delete);
    QCOMPARE(Order(), QStringList({"a", "b"}));
    QCOMPARE(List()->currentRow(), 1);
    List()->setCurrentRow(0);
    Click("btnDelete");
    QCOMPARE(Order(), QStringList({"b"}));
    QCOMPARE(List()->currentRow(), 0);
    Click("btnDelete");
    QCOMPARE(List()->count(), 0);
    QVERIFY(!Find<QPushButton>("btnDelete")->isEnabled());
  }

  // Reopening shows the stored items at their places, opacities and
  // seconds, and "Ok" without changes stores them as they were.
  void ReopeningShowsTheStoredItems() {
    edit::TlvFilesRecord record = Record("short.mp4");
    record.WaterMarks = {StoredText(), StoredImage()};
    const edit::TlvFilesRecord before = record;
    QVERIFY(Open(record));
    QCOMPARE(Order(), QStringList({"Stored", Q(m_clips.File("logo.bmp"))}));
    QCOMPARE(List()->currentRow(), 1);  // the last entry is selected
    QCOMPARE(View()->LayerBox(0), QRect(-5, 7, 50, 18));
    QCOMPARE(View()->LayerOpacity(0), 200);
    QCOMPARE(View()->LayerBox(1), QRect(30, 40, 24, 16));
    QCOMPARE(View()->LayerOpacity(1), 90);
    // The image entry's controls: no text controls.
    QCOMPARE(Find<QSlider>("trcTextTran")->value(), 90);
    QCOMPARE(Find<QSlider>("trcTextHoriz")->value(), 30);
    QCOMPARE(Find<QLineEdit>("edtStart")->text(), QString("0:00:02"));
    QCOMPARE(Find<QLineEdit>("edtEnd")->text(), QString("0:00:02"));
    QVERIFY(!Find<QFontComboBox>("suiFontCmb")->isEnabled());
    List()->setCurrentRow(0);
    QCOMPARE(Find<QSlider>("trcTextTran")->value(), 200);
    QCOMPARE(Find<QSlider>("trcTextHoriz")->value(), 0);  // the bar cannot show -5; its edit does
    QCOMPARE(Find<QLineEdit>("edtTextHoriz")->text(), QString("-5"));
    QCOMPARE(Find<QLineEdit>("edtStart")->text(), QString("0:00:01"));
    QCOMPARE(Find<QLineEdit>("edtEnd")->text(), QString("0:00:03"));
    QCOMPARE(Find<QComboBox>("suiFontSizeCmb")->currentText(), QString("14"));
    QCOMPARE(Find<QFontComboBox>("suiFontCmb")->currentFont().family(), QString(kFont));
    QVERIFY(Find<QCheckBox>("suiChkBold")->isChecked());
    QVERIFY(!Find<QCheckBox>("suiChkItalic")->isChecked());
    QVERIFY(Find<QRadioButton>("rb1")->isChecked());
    QCOMPARE(View()->LayerBox(0), QRect(-5, 7, 50, 18));  // loading the controls moved nothing
    Click("btnOk");
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(record == before);
  }

  // "Cancel" after adding, deleting, restacking and recolouring leaves the
  // record's items as they were.
  void CancelLeavesTheRecord() {
    edit::TlvFilesRecord record = Record("short.mp4");
    record.WaterMarks = {StoredText(), StoredImage()};
    const edit::TlvFilesRecord before = record;
    QVERIFY(Open(record));
    Click("btnUp");
    List()->setCurrentRow(1);
    Find<QCheckBox>("suiChkItalic")->click();
    Find<QSlider>("trcTextTran")->setValue(3);
    Click("btnAddText");
    List()->setCurrentRow(1);
    Click("btnDelete");
    QCOMPARE(Order(), QStringList({Q(m_clips.File("logo.bmp")), "Add Text"}));
    // The image entry before it is selected: no text controls.
    QCOMPARE(List()->currentRow(), 0);
    QVERIFY(!Find<QFontComboBox>("suiFontCmb")->isEnabled());
    QVERIFY(Find<QPushButton>("btnDelete")->isEnabled());
    Click("btnCancel");
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(record == before);
  }

  // "Add Image" with a picture that cannot be read tells why and leaves
  // the list; a cancelled file dialog changes nothing and tells nothing.
  void AddImageThatFails_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("told");
    QTest::newRow("unreadable") << Q(m_clips.File("broken.bmp"))
                                << "Warning|Cannot load the picture \"" + Q(m_clips.File("broken.bmp")) + "\": ";
    QTest::newRow("missing") << Q(m_clips.File("none.bmp"))
                             << "Warning|Cannot load the picture \"" + Q(m_clips.File("none.bmp")) + "\": ";
    QTest::newRow("cancelled") << QString() << QString();
  }
  void AddImageThatFails() {
    QFETCH(QString, chosen);
    QFETCH(QString, told);
    edit::TlvFilesRecord record = Record("short.mp4");
    record.WaterMarks = {StoredText()};
    QVERIFY(Open(record));
    m_questions->filesToOpen = chosen.isEmpty() ? QStringList() : QStringList{chosen};
    Click("btnAddImage");
    QCOMPARE(m_questions->lastFilters.front(), QString("Bitmap files (*.bmp)"));
    QCOMPARE(Order(), QStringList{"Stored"});
    QCOMPARE(View()->LayerCount(), 1);
    QCOMPARE(List()->currentRow(), 0);
    if (told.isEmpty()) {
      QVERIFY(m_questions->told.empty());
    } else {
      QCOMPARE(m_questions->told.size(), std::size_t{1});
      QVERIFY2(Q(m_questions->told[0].message).startsWith(told), m_questions->told[0].message.c_str());
    }
    // The player still hands its frames over.
    QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>("lblTime")->text() != "0:00:00", kOpenTimeoutMs);
  }

  // In the view: a press selects the layer under it; a drag moves it and
  // snaps it to the picture's centre within 6 view pixels, Alt places it
  // freely; a handle resizes a text layer (an image layer has none); arrow
  // keys move by one pixel, Shift by ten.
  void DraggingResizingAndKeys() {
    edit::TlvFilesRecord record = Record("short.mp4");
    record.WaterMarks = {StoredText(), StoredImage()};
    for (TWmRec& item : record.WaterMarks) {  // shown whenever the player stops
      item.StartTime = 0;
      item.EndTime = 4;
    }
    QVERIFY(Open(record));
    QVERIFY(Pause());
    edit::windows::TImageLayerView* view = View();
    List()->setCurrentRow(1);
    // Press on the text layer (below the image nowhere): selects entry 0.
    Press(QPointF(0, 10));
    QCOMPARE(List()->currentRow(), 0);
    Release(QPointF(0, 10));

    // The image layer, 24 x 16 at (30, 40): dragged by (39, 20) bitmap
    // pixels its centre comes 1 pixel off the picture's centre line
    // (within 6 view pixels) and snaps onto it.
    List()->setCurrentRow(1);
    Drag(QPointF(35, 45), QPointF(35 + 39, 45 + 20), Qt::NoModifier);
    QCOMPARE(view->LayerBox(1).topLeft(), QPoint(kWidth / 2 - 12, 60));
    QCOMPARE(Find<QSlider>("trcTextHoriz")->value(), kWidth / 2 - 12);
    Drag(QPointF(75, 65), QPointF(76, 65), Qt::AltModifier);
    QCOMPARE(view->LayerBox(1).topLeft(), QPoint(kWidth / 2 - 12 + 1, 60));
    // No handles on an image: its corner drags it instead.
    Drag(QPointF(69.2, 60.2), QPointF(69.2 + 3, 60.2), Qt::AltModifier);
    QCOMPARE(view->LayerBox(1).size(), QSize(24, 16));

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(view->LayerBox(1).left(), kWidth / 2 - 12 + 3);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(view->LayerBox(1).top(), 70);
    QCOMPARE(Find<QLineEdit>("edtTextVert")->text(), QString("70"));

    // The text layer's right handle: 8 pixels wider, with Ctrl 8 on each side.
    List()->setCurrentRow(0);
    const QRect text = view->LayerBox(0);
    const QPointF right(text.left() + text.width(), text.top() + text.height() / 2.0);
    Drag(right, right + QPointF(8, 0), Qt::NoModifier);
    QCOMPARE(view->LayerBox(0), text.adjusted(0, 0, 8, 0));
    Drag(right + QPointF(8, 0), right + QPointF(16, 0), Qt::ControlModifier);
    QCOMPARE(view->LayerBox(0), text.adjusted(-4, 0, 12, 0).adjusted(-4, 0, 4, 0));
  }

  // The file's crop rectangle is outlined in green over the picture, and
  // only there: the composed picture (what the conversion draws) has no
  // outline.
  void TheCropRectangleIsOutlinedInThePreviewOnly() {
    edit::TlvFilesRecord record = Record("short.mp4");
    record.CropLeft = 20;
    record.CropTop = 10;
    record.CropRight = 30;
    record.CropBottom = 16;
    QVERIFY(Open(record));
    QVERIFY(Pause());
    View()->SetBasePicture(Frame(Qt::gray));
    const QImage shown = View()->grab().toImage();
    const auto at = [&](double x, double y) {
      const QPointF point = View()->BitmapToView(QPointF(x, y)) * shown.devicePixelRatio();
      return shown.pixelColor(point.toPoint());
    };
    QCOMPARE(at(21, 60), QColor(0, 0x80, 0));                    // left edge
    QCOMPARE(at(kWidth - 31, 60), QColor(0, 0x80, 0));           // right edge
    QCOMPARE(at(80, 11), QColor(0, 0x80, 0));                    // top edge
    QCOMPARE(at(80, kHeight - 17), QColor(0, 0x80, 0));          // bottom edge
    QCOMPARE(at(80, 60), QColor(Qt::gray));                      // inside
    QCOMPARE(at(10, 60), QColor(Qt::gray));                      // in the cropped margin
    QCOMPARE(LargestDifference(View()->ComposedPicture(), Frame(Qt::gray)), 0);
  }

  // What the view shows of a frame is what the conversion burns into it:
  // the editor's composed picture of the engine's own frame equals that
  // frame of a raw conversion with the stored items, for a text item with
  // a background, a transparent one and a picture item. The clip's RGB
  // pictures make the encoder's own error zero.
  void WhatTheEditorShowsIsWhatTheConversionDraws() {
    edit::TlvFilesRecord record = Record("rgb.avi");
    QVERIFY(Open(record));
    QVERIFY(Pause());
    Find<QFontComboBox>("suiFontCmb")->setCurrentFont(QFont(kFont));
    Find<QComboBox>("suiFontSizeCmb")->setCurrentText("12");
    Click("btnAddText");
    QTest::keyClicks(Find<QLineEdit>("edt1"), "Reelsmith");
    Find<QRadioButton>("rb1")->click();
    Find<QSlider>("trcTextTran")->setValue(180);
    Find<QSlider>("trcTextVert")->setValue(5);
    Click("btnAddText");
    QTest::keyClicks(Find<QLineEdit>("edt1"), "aA");
    Find<QCheckBox>("suiChkItalic")->click();
    Find<QSlider>("trcTextTran")->setValue(255);
    Find<QSlider>("trcTextHoriz")->setValue(100);
    Find<QSlider>("trcTextVert")->setValue(90);
    m_questions->filesToOpen = {Q(m_clips.File("logo.bmp"))};
    Click("btnAddImage");
    Find<QSlider>("trcTextTran")->setValue(140);
    Find<QSlider>("trcTextHoriz")->setValue(150);  // partly outside the frame

    const std::vector<QImage> plain = Convert(Record("rgb.avi"), "plain.rgb");
    QCOMPARE(plain.size(), std::size_t{40});
    std::vector<QImage> shown;
    for (const int frame : {0, 17, 39}) {
      View()->SetBasePicture(plain[frame]);
      shown.push_back(View()->ComposedPicture());
      QVERIFY(LargestDifference(shown.back(), plain[frame]) > 0);
    }
    Click("btnOk");
    QCOMPARE(record.WaterMarks.size(), std::size_t{3});
    const std::vector<QImage> burnt = Convert(record, "marked.rgb");
    QCOMPARE(burnt.size(), plain.size());
    int index = 0;
    for (const int frame : {0, 17, 39}) {
      QCOMPARE(LargestDifference(shown[index++], burnt[frame]), 0);
    }
  }

  // End to end: items placed in the editor appear in the converted file in
  // their seconds only, and in their boxes only.
  void ItemsAppearInTheirSecondsOnly() {
    edit::TlvFilesRecord record = Record("rgb.avi");
    QVERIFY(Open(record));
    QVERIFY(Pause());
    Click("btnAddText");
    Find<QRadioButton>("rb1")->click();
    Find<QSlider>("trcTextTran")->setValue(255);
    Find<QToolButton>("btnStartUp1")->click();                             // from second 1
    for (int click = 0; click < 2; ++click) Find<QToolButton>("btnStartUpEndDown")->click();  // to second 2
    m_questions->filesToOpen = {Q(m_clips.File("logo.bmp"))};
    Click("btnAddImage");
    Find<QSlider>("trcTextHoriz")->setValue(4);
    Find<QSlider>("trcTextVert")->setValue(4);
    for (int click = 0; click < 3; ++click) Find<QToolButton>("btnStartUp1")->click();  // second 3 only
    Click("btnOk");
    QCOMPARE(record.WaterMarks.size(), std::size_t{2});
    const TWmRec text = record.WaterMarks[0];
    const TWmRec image = record.WaterMarks[1];
    QCOMPARE(std::make_pair(text.StartTime, text.EndTime), std::make_pair(1, 2));
    QCOMPARE(std::make_pair(image.StartTime, image.EndTime), std::make_pair(3, 4));
    const QRect textBox(text.TextLeft, text.TextTop, text.TextWidth, text.TextHeight);
    const QRect imageBox(image.ImageLeft, image.ImageTop, image.ImageWidth, image.ImageHeight);

    const std::vector<QImage> plain = Convert(Record("rgb.avi"), "plain.rgb");
    const std::vector<QImage> marked = Convert(record, "marked.rgb");
    QCOMPARE(plain.size(), std::size_t{40});
    QCOMPARE(marked.size(), plain.size());
    for (std::size_t frame = 0; frame < plain.size(); ++frame) {
      const int second = static_cast<int>(frame) / kFramesPerSecond;
      QImage outside = marked[frame];
      QImage expected = plain[frame];
      // Nothing changes outside the boxes.
      for (QImage* picture : {&outside, &expected}) {
        QPainter cover(picture);
        cover.fillRect(textBox, Qt::black);
        cover.fillRect(imageBox, Qt::black);
      }
      QVERIFY2(LargestDifference(outside, expected) == 0, qPrintable(QString::number(frame)));
      QVERIFY2(SameInside(marked[frame], plain[frame], textBox) == (second < 1 || second > 2),
               qPrintable(QString::number(frame)));
      QVERIFY2(SameInside(marked[frame], plain[frame], imageBox) == (second < 3), qPrintable(QString::number(frame)));
    }
  }

  // The main window's "&Video Effect && Water Mark" opens the editor on the
  // selected row; "&Help" opens its page; "Ok" stores its items in that
  // row's record.
  void TheMainWindowOpensTheEditor() {
    ui::TfrmMain window;
    std::vector<std::string> opened;
    window.SetDesktopOpener([&](const std::string& target) {
      opened.push_back(target);
      return true;
    });
    window.show();
    window.AddFiles({Q(m_clips.File("long.mp4")), Q(m_clips.File("short.mp4"))});
    auto* list = window.findChild<ui::TFileListView*>("lvFIles");
    auto* files = qobject_cast<ui::TFileListModel*>(list->model());
    QTRY_COMPARE_WITH_TIMEOUT(files->rowCount(), 2, kOpenTimeoutMs);
    list->SelectRow(1);
    // The dialog appears once the preview has stopped (which serves the
    // event loop meanwhile).
    QAction* command = nullptr;
    for (QAction* action : window.findChildren<QAction*>())
      if (action->text() == "&Video Effect && Water Mark") command = action;
    QVERIFY(command);
    QVERIFY(RunInModal([command] { command->trigger(); },
                       [] { return qobject_cast<edit::windows::TfrmWaterMark*>(QApplication::activeModalWidget()); },
                       [](QDialog& shown) {
                         auto& dialog = static_cast<edit::windows::TfrmWaterMark&>(shown);
                         QVERIFY(QTest::qWaitFor([&] { return dialog.FileDuration() > 0; }, kOpenTimeoutMs));
                         dialog.findChild<QPushButton*>("btnHelp")->click();
                         dialog.btnAddTextClick();
                         dialog.btnOkClick();
                       }));
    QCOMPARE(files->Record(1).WaterMarks.size(), std::size_t{1});
    QCOMPARE(files->Record(1).WaterMarks[0].Text, std::string("Add Text"));
    QVERIFY(files->Record(0).WaterMarks.empty());
    QCOMPARE(opened, std::vector<std::string>{window.GlobalObject()->HelpUrl() + "watermark.html"});
  }

 private:
  edit::TlvFilesRecord Record(const char* clip) {
    edit::TlvFilesRecord record;
    record.SourceFile = m_clips.File(clip);
    return record;
  }

  TWmRec StoredText() {
    TWmRec text;
    text.Kind = edit::wkText;
    text.Text = "Stored";
    text.Font = {kFont, 14, edit::fsBold, 0x0000FF};
    text.TextLeft = -5;
    text.TextTop = 7;
    text.TextWidth = 50;
    text.TextHeight = 18;
    text.TextAlpha = 200;
    text.BackColor = 0x00FFFF;
    text.BackFilled = true;
    text.StartTime = 1;
    text.EndTime = 3;
    return text;
  }

  TWmRec StoredImage() {
    TWmRec image;
    image.Kind = edit::wkImage;
    image.ImageFile = m_clips.File("logo.bmp");
    image.ImageLeft = 30;
    image.ImageTop = 40;
    image.ImageWidth = 24;
    image.ImageHeight = 16;
    image.ImageAlpha = 90;
    image.StartTime = 2;
    image.EndTime = 2;
    return image;
  }

  bool Open(edit::TlvFilesRecord& record) {
    m_dialog = std::make_unique<edit::windows::TfrmWaterMark>(
        nullptr, record,
        edit::windows::TfrmWaterMark::THost{.SettingsIniPath = m_home->dir().File("settings.ini"), .LibraryFolder = "", .OpenPage = nullptr, .HelpAddress = ""});
    m_dialog->show();
    return QTest::qWaitFor([this] { return m_dialog->FileDuration() > 0; }, kOpenTimeoutMs);
  }

  // Pauses the player. Frames still on their way may replace the view's
  // base picture, but only between the test's steps, never between a
  // SetBasePicture and the ComposedPicture that follows it.
  bool Pause() {
    Click("imgbtnpause");
    return !Find<QToolButton>("imgbtnpause")->isEnabled();
  }

  template <typename T>
  T* Find(const char* name) const {
    T* control = m_dialog->findChild<T*>(name);
    if (!control) qFatal("no control %s", name);
    return control;
  }
  QListWidget* List() const { return Find<QListWidget>("lsbox"); }
  edit::windows::TImageLayerView* View() const { return Find<edit::windows::TImageLayerView>("ImgView"); }
  void Click(const char* button) { Find<QAbstractButton>(button)->click(); }

  QStringList Order() const {
    QStringList entries;
    for (int row = 0; row < List()->count(); ++row) {
      entries << List()->item(row)->text();
      const TWmRec& layer = View()->Layer(row);
      if (Q(layer.Kind == edit::wkImage ? layer.ImageFile : layer.Text) != entries.back()) entries << "(layer differs)";
    }
    return entries;
  }

  QImage Frame(Qt::GlobalColor colour, int width = kWidth, int height = kHeight) const {
    QImage frame(width, height, QImage::Format_BGR888);
    frame.fill(colour);
    return frame;
  }

  // Mouse events in bitmap pixels of the view.
  void Mouse(QEvent::Type type, QPointF bitmap, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    const QPointF at = View()->BitmapToView(bitmap);
    QMouseEvent event(type, at, View()->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(View(), &event);
  }
  void Press(QPointF bitmap) { Mouse(QEvent::MouseButtonPress, bitmap, Qt::LeftButton, Qt::NoModifier); }
  void Release(QPointF bitmap) { Mouse(QEvent::MouseButtonRelease, bitmap, Qt::NoButton, Qt::NoModifier); }
  void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, modifiers);
    Mouse(QEvent::MouseMove, to, Qt::LeftButton, modifiers);
    Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
  }

  // The record's file converted to raw 24-bit frames through the
  // conversion's own frame hook with the record's edits.
  std::vector<QImage> Convert(const edit::TlvFilesRecord& record, const char* name) {
    const std::string output = m_home->dir().File(name);
    component::TVAvudaZOZ converter;
    if (!converter.LoadAVLib("")) return {};
    component::TInputOptions input;
    component::InitInputOptions(input);
    const int task = converter.AddTask(record.SourceFile, &input);
    component::TOutputOptions options;
    component::InitOutputOptions(options);
    options.FileFormat = "rawvideo";
    options.VideoCodec = "rawvideo";
    options.DisableAudio = true;
    options.CustomHook = true;
    options.ExtOptions = "pix_fmt=bgr24";
    if (task < 0 || !converter.SetOutputFile(task, output, &options)) {
      qWarning("%s", converter.LastErrMsg().c_str());
      return {};
    }
    converter.SetOnCustomHook(
        [&record](component::TFFBaseComponent*, component::PHookInfo hook) { edit::ApplyFileEdits(*hook, record); });
    converter.StartTask(0);
    converter.ClearTasks();
    return ReadRawFrames(output, kWidth, kHeight);
  }

  TempDir m_clips;
  ui::TQtDispatcher m_dispatcher;
  std::unique_ptr<ScopedHome> m_home;
  std::unique_ptr<ScriptedQuestions> m_questions;
  std::unique_ptr<edit::windows::TfrmWaterMark> m_dialog;
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  qputenv("SDL_AUDIODRIVER", "dummy");
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::WaterMarkEditorTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "WaterMarkEditorTest.moc"
