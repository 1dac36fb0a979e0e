/*
 * Draws and drives the profile pick list over TProfileItemModel. The delegate paints each line
 * from the model's roles: the plain fill or the focus fill and frame, and for headers a glyph, a
 * group picture and bold black text. Pointer movement selects the line under the pointer in the
 * core. Presses, double clicks and keys toggle headers through the core or emit ProfilePicked. The
 * model's SelectedLineChanged scrolls the view to the selected line, and the view's own selection
 * stays off, so SelectedRole alone marks the selected line.
 */
#include "ui/ProfilePickList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/BgrColor.h"
#include "ui/ProfileItemModel.h"

namespace reelsmith::ui {
namespace {

// Integer colours that BgrColor turns into QColor values for the selected line's fill, its frame
// and the other lines' fill.
constexpr int kFocusedFill = 15518905;
constexpr int kFocusedFrame = 14327930;
constexpr int kLineFill = 16316406;
// Header layout: the glyph sits in the first 20 pixels, the group picture from 20 to 40, and the
// text from 45. Profile text starts at 25.
constexpr int kGroupPictureLeft = 20;
constexpr int kHeaderTextLeft = 45;
constexpr int kProfileTextLeft = 25;
constexpr int kTextTop = 2;

// A picture per catalogue group: players, phones, the television set,
// the film of the movie formats, general video, sound.
const QColor kGroupColours[] = {QColor(0x5b, 0x6b, 0x7c), QColor(0x3a, 0x7b, 0xc8), QColor(0x2f, 0x2f, 0x36),
                                QColor(0x3b, 0x8f, 0xd9), QColor(0x2e, 0x8b, 0x57), QColor(0xc0, 0x6a, 0x1b)};

void DrawGroupPicture(QPainter& painter, const QRect& area, int group) {
  // Group codes outside 0..5 get a grey box, and their picture comes from the default branch (the
  // note).
  const QColor colour = group >= 0 && group < 6 ? kGroupColours[group] : QColor(Qt::gray);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // An 18 by 14 box, one pixel in from the picture area and centred vertically in the line.
  const QRectF box(area.left() + 1, area.center().y() - 7, 18, 14);
  painter.drawRoundedRect(box, 3, 3);
  painter.setBrush(Qt::white);
  switch (group) {
    case 0:  // a player's wheel
      painter.drawEllipse(box.center(), 4, 4);
      break;
    case 1:  // a phone's screen
    case 2:  // a television screen
      painter.drawRect(box.adjusted(3, 3, -3, -3));
      break;
    case 3:
    case 4:  // a play mark
      painter.drawPolygon(QPolygonF({box.center() + QPointF(-3, -4), box.center() + QPointF(4, 0),
                                     box.center() + QPointF(-3, 4)}));
      break;
    default:  // a note
      painter.drawEllipse(box.center() + QPointF(-1.5, 2.5), 2.5, 2);
      painter.drawRect(QRectF(box.center().x() + 0.5, box.top() + 3, 1.5, 7));
      break;
  }
}

void DrawGlyph(QPainter& painter, const QRect& area, bool collapsed) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x33, 0x4a, 0x63));
  // Centred at x 9.5 in the 20-pixel glyph strip that mousePressEvent tests. The collapsed
  // triangle points right and the open one points down.
  const QPointF c(area.left() + 9.5, area.center().y() + 0.5);
  if (collapsed)
    painter.drawPolygon(QPolygonF({c + QPointF(-2.5, -5), c + QPointF(3.5, 0), c + QPointF(-2.5, 5)}));
  else
    painter.drawPolygon(QPolygonF({c + QPointF(-5, -2.5), c + QPointF(5, -2.5), c + QPointF(0, 3.5)}));
}

class TProfileLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Saving and restoring the painter keeps the pen, brush, font and antialiasing from carrying
    // into the next line's paint.
    painter->save();
    const QRect line = option.rect;
    if (index.data(TProfileItemModel::SelectedRole).toBool()) {
      painter->fillRect(line, BgrColor(kFocusedFill));
      painter->setPen(BgrColor(kFocusedFrame));
      painter->setBrush(Qt::NoBrush);
      // The frame is drawn one pixel in from the right and bottom edges so that it stays inside
      // the line's rectangle.
      painter->drawRect(line.adjusted(0, 0, -1, -1));
    } else {
      painter->fillRect(line, BgrColor(kLineFill));
    }
    painter->setRenderHint(QPainter::Antialiasing);
    const bool header = index.data(TProfileItemModel::IsGroupRole).toBool();
    QFont font = option.font;
    int textLeft = kProfileTextLeft;
    QColor ink(Qt::darkBlue);
    if (header) {
      DrawGlyph(*painter, line, index.data(TProfileItemModel::CollapsedRole).toBool());
      DrawGroupPicture(*painter, QRect(line.left() + kGroupPictureLeft, line.top(), 20, line.height()),
                       index.data(TProfileItemModel::CodeRole).toInt());
      font.setBold(true);
      textLeft = kHeaderTextLeft;
      ink = Qt::black;
    }
    painter->setFont(font);
    painter->setPen(ink);
    // For a 300-pixel header line, the text gets 300 - 45 - 2 = 253 pixels, and a longer name ends
    // in an ellipsis.
    const QRect textRect(line.left() + textLeft, line.top() + kTextTop, line.width() - textLeft - 2,
                         line.height() - kTextTop);
    const QString text =
        QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A fixed height keeps every line at 20 pixels, which matches setUniformItemSizes.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), TProfilePickList::kLineHeight);
  }
};

}  // namespace

TProfilePickList::TProfilePickList(TProfileItemModel& model, QWidget* parent) : QListView(parent), m_model(model) {
  setModel(&model);
  setItemDelegate(new TProfileLineDelegate(this));
  setUniformItemSizes(true);
  setMouseTracking(true);
  // With no Qt selection, only SelectedRole draws the highlight.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::Box);
  // Below the last line the list shows the lines' own fill.
  QPalette lines = palette();
  lines.setColor(QPalette::Base, BgrColor(kLineFill));
  setPalette(lines);
  setAccessibleName("Output profiles");
  // The view follows the core's selection whether the pointer or the keys changed it. A line of -1
  // does not scroll.
  connect(&model, &TProfileItemModel::SelectedLineChanged, this, [this](int line) {
    if (line >= 0) scrollTo(m_model.index(line));
  });
}

void TProfilePickList::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex under = indexAt(event->position().toPoint());
  // SelectLine is skipped while the pointer stays on the line that is already selected.
  if (under.isValid() && under.row() != m_model.Core().SelectedIndex()) m_model.Core().SelectLine(under.row());
}

void TProfilePickList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex under = indexAt(event->position().toPoint());
  if (!under.isValid()) return;
  if (under.data(TProfileItemModel::IsGroupRole).toBool()) {
    // A press on a header toggles it only inside the glyph strip, measured in viewport
    // coordinates. Elsewhere on a header the press does nothing.
    if (event->position().x() < kGlyphWidth) m_model.Core().ToggleGroup(under.row());
    return;
  }
  // A profile line is picked by the press itself, without waiting for the release.
  emit ProfilePicked(under.row());
}

// Presses and double clicks do all the work; a release does nothing.
void TProfilePickList::mouseReleaseEvent(QMouseEvent*) {}

void TProfilePickList::mouseDoubleClickEvent(QMouseEvent* event) {
  // The double click stands for the second press. It toggles a header: on
  // the glyph as every press does, elsewhere on the line as a double click.
  // A profile line was already picked by the first press.
  const QModelIndex under = indexAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || !under.isValid()) return;
  if (under.data(TProfileItemModel::IsGroupRole).toBool()) m_model.Core().ToggleGroup(under.row());
}

void TProfilePickList::keyPressEvent(QKeyEvent* event) {
  app::TProfileListModel& core = m_model.Core();
  switch (event->key()) {
    case Qt::Key_Up:
      core.SelectLine(std::max(0, core.SelectedIndex() - 1));
      return;
    case Qt::Key_Down:
      // Down at the last line stays there, and from no selection it goes to 0. In an empty list it
      // asks for line -1.
      core.SelectLine(std::min(core.LineCount() - 1, core.SelectedIndex() + 1));
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (core.SelectedIndex() >= 0) Activate(core.SelectedIndex());
      return;
    case Qt::Key_Escape:
      emit Dismissed();
      return;
    default:
      // Other keys go to QListView's own handling.
      QListView::keyPressEvent(event);
  }
}

void TProfilePickList::Activate(int line) {
  // The core's line info chooses between toggling the header and picking the profile.
  if (m_model.Core().ItemInfo(line).IsGroup)
    m_model.Core().ToggleGroup(line);
  else
    emit ProfilePicked(line);
}

}  // namespace reelsmith::ui
