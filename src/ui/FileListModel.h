// The rows of the main window's file list: one file to convert per row,
// with its check box, the texts of its five columns and the job record it
// owns. The columns exist only while the list has rows: the first row
// brings them, removing the last one takes them away. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "edit/FilesRecord.h"

namespace reelsmith::ui {

struct TFileListColumn {
  const char* caption;
  int width;  // pixels at a scale of 100 %
  Qt::Alignment alignment;
};

inline constexpr int kFileListColumnCount = 5;
inline constexpr int kTrimmedLengthColumn = 2;
inline constexpr int kProgressColumn = 4;
inline constexpr std::array<TFileListColumn, kFileListColumnCount> kFileListColumns{{
    {"Source", 140, Qt::AlignLeft},
    {"Length", 65, Qt::AlignRight},
    {"Trimmed Length", 90, Qt::AlignRight},
    {"Destination File", 120, Qt::AlignLeft},
    {"Progress", 60, Qt::AlignHCenter},
}};

class TFileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TFileListModel(QObject* parent);
  ~TFileListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Appends a checked row for the record: caption = its source path,
  // "Length" and "Trimmed Length" = its length, "Destination File" = the
  // file name of its destination, "Progress" empty. Returns the row.
  int AppendRow(edit::TlvFilesRecord record);
  // Removes the row with its record; does nothing for a row outside the list.
  void RemoveRow(int row);
  // Removes every row and record.
  void Clear();

  // The row whose caption is exactly `caption` (letter case counts), or -1.
  int FindCaption(const QString& caption) const;
  QString Caption(int row) const;
  bool IsChecked(int row) const;
  void SetChecked(int row, bool checked);
  const edit::TlvFilesRecord& Record(int row) const;
  // The record itself, for the conversion start, which completes it; it
  // stays at its address while the row exists.
  edit::TlvFilesRecord& Record(int row);

  // The "Trimmed Length" cell: the kept length in whole seconds.
  void SetTrimmedLength(int row, std::int64_t seconds);
  // The "Progress" cell's text.
  QString Progress(int row) const;
  void SetProgress(int row, const QString& text);
  // Why the row's last conversion failed; shown as the tooltip of its
  // cells (after the source path in the first one). Empty: no note.
  QString Note(int row) const;
  void SetNote(int row, const QString& note);

 private:
  void SetCell(int row, int column, const QString& text);

  struct TRow {
    std::array<QString, kFileListColumnCount> cells;
    QString note;
    bool checked = true;
    // Held by pointer: a conversion's frame hook keeps reading the record
    // while rows before it are removed.
    std::unique_ptr<edit::TlvFilesRecord> record;
  };
  std::vector<TRow> m_rows;
  bool m_hasColumns = false;  // true exactly while m_rows is not empty, apart from inside AppendRow
};

}  // namespace reelsmith::ui
