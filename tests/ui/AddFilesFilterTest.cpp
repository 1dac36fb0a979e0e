// The add-files dialog's filter table: each filter shows the names it
// promises in any letter case, in Qt's own dialog as the program feeds it
// and under a case-sensitive matcher such as a desktop's native dialog.
#include <QFileDialog>
#include <QFileSystemModel>
#include <QtTest>

#include <fstream>

#include "support/TempDir.h"
#include "ui/AddFilesFilter.h"
#include "ui/ExceptionHandler.h"

namespace reelsmith::test {

using ui::AddFilesFilterTable;
using ui::AddFilesNameFilters;

// Checks each add-files filter twice against one folder: once as Qt's dialog lists it, and once as
// a case-sensitive directory match lists it.
class AddFilesFilterTest : public QObject {
  Q_OBJECT

 private slots:
  // Made once for every data row. The names differ only in letter case, "clip.avi.txt" ends in
  // another extension, and "README" has no dot.
  void initTestCase() {
    for (const char* name : {"clip.avi", "CLIP.AVI", "Clip.Avi", "clip.avi.txt", "movie.MKV", "a.mpeg", "song.Mp3",
                             "tune.FLAC", "README"})
      std::ofstream(m_dir.File(name)) << "x";
  }

  // Each row holds the start of a filter's description and the sorted names that filter must show.
  void FiltersMatchNamesInAnyLetterCase_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("avi") << "AVI files (*.avi)" << QStringList{"CLIP.AVI", "Clip.Avi", "clip.avi"};
    QTest::newRow("video") << "All Supported Video Formats"
                           << QStringList{"CLIP.AVI", "Clip.Avi", "a.mpeg", "clip.avi", "movie.MKV"};
    QTest::newRow("audio") << "All Supported Audio Formats" << QStringList{"song.Mp3", "tune.FLAC"};
    QTest::newRow("two patterns") << "MPEG files (*.mpg,*.mpeg)" << QStringList{"a.mpeg"};
    QTest::newRow("everything, names without a dot too")
        << "All files (*.*)"
        << QStringList{"CLIP.AVI", "Clip.Avi", "README", "a.mpeg", "clip.avi", "clip.avi.txt", "movie.MKV",
                       "song.Mp3", "tune.FLAC"};
  }

  void FiltersMatchNamesInAnyLetterCase() {
    QFETCH(QString, description);
    QFETCH(QStringList, shown);
    const QStringList filters = AddFilesNameFilters();
    // The list must have one entry per table row, in table order, with video first.
    QCOMPARE(filters.size(), qsizetype(AddFilesFilterTable().size()));
    QVERIFY(filters.front().startsWith("All Supported Video Formats ("));
    // The match needs the description followed by " (", so a description that merely starts the
    // same way is not picked.
    const auto filter = std::find_if(filters.begin(), filters.end(),
                                     [&](const QString& f) { return f.startsWith(description + " ("); });
    QVERIFY(filter != filters.end());

    // Qt's own dialog, as the program's questions show it.
    QFileDialog dialog;
    // Only the non-native dialog owns the QFileSystemModel found below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(*filter);
    const QString folder = QString::fromStdString(m_dir.path());
    dialog.setDirectory(folder);
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    const auto names = [&] {
      QStringList listed;
      const QModelIndex root = model->index(folder);
      for (int row = 0; row < model->rowCount(root); ++row) listed << model->index(row, 0, root).data().toString();
      listed.sort();
      return listed;
    };
    // QFileSystemModel fills its rows asynchronously, so the comparison is retried until it
    // matches or times out.
    QTRY_COMPARE(names(), shown);

    // Case-sensitive matching of the patterns the filter carries.
    const QString patterns = filter->mid(filter->lastIndexOf('(') + 1).chopped(1);
    // With CaseSensitive, "CLIP.AVI" is only matched when the filter itself lists an upper-case
    // pattern.
    QStringList matched = QDir(folder).entryList(patterns.split(' '), QDir::Files | QDir::CaseSensitive);
    matched.sort();
    QCOMPARE(matched, shown);
  }

 private:
  TempDir m_dir;
};

}  // namespace reelsmith::test

int main(int argc, char** argv) {
  // The application must exist before the test object, since the test builds widgets.
  reelsmith::ui::TReelsmithApplication app(argc, argv);
  reelsmith::test::AddFilesFilterTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "AddFilesFilterTest.moc"
