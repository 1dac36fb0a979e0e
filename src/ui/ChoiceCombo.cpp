#include "ui/ChoiceCombo.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "ui/BgrColor.h"
#include "ui/ProfilePickList.h"

namespace reelsmith::ui {
namespace {

// The design's colours (0xBBGGRR): the highlighted entry's fill and frame,
// the same as the profile list's focused line.
constexpr int kHighlightFill = 15518905;
constexpr int kHighlightFrame = 14327930;
constexpr int kTextLeft = 3;
constexpr int kTextRightPadding = 2;

// Entries on a fixed light ground, so their text is always black, whatever
// the desktop's palette.
class TChoiceEntryDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    const QRect entry = option.rect;
    if (option.state & QStyle::State_Selected) {
      painter->fillRect(entry, BgrColor(kHighlightFill));
      painter->setPen(BgrColor(kHighlightFrame));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(entry.adjusted(0, 0, -1, -1));
    } else {
      painter->fillRect(entry, Qt::white);
    }
    const QRect textRect = entry.adjusted(kTextLeft, 0, -kTextRightPadding, 0);
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       textRect.width());
    painter->setFont(option.font);
    painter->setPen(Qt::black);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
  }

  // Entries are as high as the profile list's lines, or the font's line
  // when that is higher.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize hint = QStyledItemDelegate::sizeHint(option, index);
    return QSize(hint.width(), std::max(hint.height(), TProfilePickList::kLineHeight));
  }
};

}  // namespace

TChoiceCombo::TChoiceCombo(const char* name, const QString& caption, TEditing editing, QWidget* parent)
    : QComboBox(parent) {
  setObjectName(name);
  setAccessibleName(caption);
  setItemDelegate(new TChoiceEntryDelegate(this));
  view()->setAccessibleName(caption);
  // Lists are refilled for every profile: the width follows the entries, so
  // that the longest is never cut.
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  if (editing == TEditing::Typed) {
    setEditable(true);
    // A typed value stays a typed value: Return does not add it to the
    // list, and no completion writes an entry's text over what is typed.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->setAccessibleName(caption);
  }
}

void TChoiceCombo::SetItems(const std::optional<app::TChoiceItems>& items) {
  clear();
  if (items)
    for (const std::string& item : *items) addItem(QString::fromStdString(item));
  setMaxVisibleItems(std::max(1, count()));
  setCurrentIndex(-1);
  m_applies = items.has_value();
  setEnabled(m_applies);
}

void TChoiceCombo::SelectEntry(int entry) { setCurrentIndex(entry >= 0 && entry < count() ? entry : -1); }

void TChoiceCombo::ShowText(const QString& text) {
  if (isEditable()) {
    setCurrentIndex(-1);
    setEditText(text);
  } else {
    setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
  }
}

app::TComboChoice TChoiceCombo::Choice() const {
  const QString text = currentText();
  const int entry = currentIndex();
  return {entry >= 0 && itemText(entry) == text ? entry : -1, text.toStdString()};
}

}  // namespace reelsmith::ui
