/*
 * Builds a combo-like box from a read-only line and a drop button; its pick list is a child of the
 * top-level window, so it can float over other controls. Fill loads the model from the settings
 * file. Open selects the current name, places and shows the list, and installs an application-wide
 * event filter. Pick stores the choice through the model's core, in the settings file or in
 * memory, hides the list and emits ProfilePicked. HideList removes the filter again, and the
 * filter hides the list on left presses outside it.
 */
#include "ui/ProfileBox.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "app/Settings.h"
#include "ui/ProfileItemModel.h"
#include "ui/ProfilePickList.h"

namespace reelsmith::ui {
namespace {

constexpr int kTextInsetX = 4;
constexpr int kTextInsetY = 2;

}  // namespace

TProfileBox::TProfileBox(QWidget* window, QWidget* parent, TPickStore store)
    : QWidget(parent),
      m_model(new TProfileItemModel(this)),
      m_edit(new QLineEdit(this)),
      m_dropButton(new QToolButton(this)),
      m_list(new TProfilePickList(*m_model, window)),
      m_store(store) {
  m_edit->setObjectName("edt1");
  m_edit->setReadOnly(true);
  m_edit->setAccessibleName("Output Format");
  m_edit->setTextMargins(kTextInsetX, kTextInsetY, kTextInsetX, kTextInsetY);
  m_edit->setCursor(Qt::ArrowCursor);
  // The filter turns left presses and double-clicks on the line into Open.
  m_edit->installEventFilter(this);
  // The read-only line shows no caret: it takes no keyboard focus.
  m_edit->setFocusPolicy(Qt::NoFocus);

  m_dropButton->setObjectName("imgbtn1");
  m_dropButton->setArrowType(Qt::DownArrow);
  m_dropButton->setToolTip("Choose the output profile");
  m_dropButton->setAccessibleName("Choose the output profile");
  connect(m_dropButton, &QToolButton::clicked, this, [this] { Open(TOpening::DropButton); });

  m_list->setObjectName("lst1");
  m_list->hide();
  connect(m_list, &TProfilePickList::ProfilePicked, this, &TProfileBox::Pick);
  connect(m_list, &TProfilePickList::Dismissed, this, &TProfileBox::HideList);
  // An opened or closed group resizes the shown list by the opening rule.
  for (const auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(m_model, change, this, [this] {
      if (m_list->isVisible()) PlaceList(true);
    });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // Switching to another application closes the list.
    if (state != Qt::ApplicationActive) HideList();
  });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_edit, 1);
  layout->addWidget(m_dropButton);
  // The line takes no focus, so focus given to the box goes to its drop button.
  setFocusProxy(m_dropButton);
}

TProfileBox::~TProfileBox() {
  // Removes the application filter in case the list is still shown as the box is destroyed.
  qApp->removeEventFilter(this);
  m_model->Core().SetListener(nullptr);
}

void TProfileBox::Fill(const std::string& settingsIniPath) {
  m_settingsIniPath = settingsIniPath;
  m_model->Core().FillProfileList(settingsIniPath);
  m_edit->setText(QString::fromStdString(m_model->Core().ProfileBoxText()));
  m_edit->setCursorPosition(0);
  // The list takes the box's width and the model's fitted height.
  m_list->resize(width(), m_model->Core().FittedHeight(TProfilePickList::kLineHeight));
}

bool TProfileBox::SaveState() const { return m_model->Core().SaveProfileListState(m_settingsIniPath); }

bool TProfileBox::ListShown() const { return m_list->isVisible(); }

void TProfileBox::HideList() {
  if (!m_list->isVisible()) return;
  qApp->removeEventFilter(this);
  m_list->hide();
}

QString TProfileBox::CurrentName() const {
  const auto& picked = m_model->Core().Picked();
  // In memory mode a pick made since Fill wins; otherwise the name comes from the settings file.
  if (m_store == TPickStore::Memory && picked) return QString::fromStdString(picked->name);
  return QString::fromStdString(app::ReadSetting(m_settingsIniPath, app::settings::kFormatName));
}

void TProfileBox::Open(TOpening opening) {
  if (m_list->isVisible()) {
    // A double-click leaves a shown list open, while a click or the drop button closes it.
    if (opening != TOpening::DoubleClick) HideList();
    return;
  }
  const QString name = CurrentName();
  // A plain click keeps the line's text; the other openings reset it to the current name.
  if (opening != TOpening::Click) {
    m_edit->setText(name);
    m_edit->setCursorPosition(0);
  }
  app::TProfileListModel& core = m_model->Core();
  // The name is trimmed before its line is looked up.
  core.SelectLine(core.FindLine(name.trimmed().toStdString()));
  // A double-click keeps the list's last height; the other openings size it from the line count.
  PlaceList(opening != TOpening::DoubleClick);
  m_list->show();
  m_list->raise();
  // Presses anywhere in the application now reach eventFilter, until HideList removes the filter.
  qApp->installEventFilter(this);
  if (core.SelectedIndex() >= 0) {
    m_list->scrollTo(m_model->index(core.SelectedIndex()));
    if (opening == TOpening::Click) {
      const QRect line = m_list->visualRect(m_model->index(core.SelectedIndex()));
      // On a click the mouse pointer jumps to the centre of the selected line.
      QCursor::setPos(m_list->viewport()->mapToGlobal(line.center()));
    }
  }
  m_list->setFocus();
}

void TProfileBox::PlaceList(bool resize) {
  QWidget* window = m_list->parentWidget();
  const QPoint topLeft = mapTo(window, QPoint(0, 0));
  int height = m_list->height();
  if (resize) {
    const int lines = m_model->rowCount() * TProfilePickList::kLineHeight;
    // Above kListHeightLimit the height is capped at 422; otherwise it is the lines plus one more
    // line.
    height = lines > kListHeightLimit ? kListHeightLimit : lines + TProfilePickList::kLineHeight;
  }
  // The list opens above the box, unless it does not fit there and the
  // window has more room below (a box at the top of a dialog). A window
  // made small leaves the list the room on its side.
  const int roomAbove = topLeft.y();
  const int roomBelow = window->height() - (topLeft.y() + this->height());
  // With 500 px above, a 422-pixel list opens above. With 100 px above and 400 below it opens
  // below, cut to 400. With 200 px above and 150 below it opens above, cut to 200.
  if (height <= roomAbove || roomAbove >= roomBelow) {
    height = std::min(height, roomAbove);
    m_list->setGeometry(topLeft.x(), topLeft.y() - height, width(), height);
  } else {
    height = std::min(height, roomBelow);
    m_list->setGeometry(topLeft.x(), topLeft.y() + this->height(), width(), height);
  }
}

void TProfileBox::Pick(int line) {
  app::TProfileListModel& core = m_model->Core();
  const auto picked =
      m_store == TPickStore::Memory ? core.PickProfileInMemory(line) : core.PickProfile(line, m_settingsIniPath);
  // When nothing is picked, the text and the shown list stay as they were.
  if (!picked) return;
  const QString name = QString::fromStdString(picked->name);
  m_edit->setText(name);
  m_edit->setCursorPosition(0);
  // The list is hidden before the signal, so handlers already see it closed.
  HideList();
  emit ProfilePicked(name, picked->code);
}

bool TProfileBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Open(TOpening::Click);
    // Consumed, so the line does not handle the press itself.
    return true;
  }
  if (watched == m_edit && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Open(TOpening::DoubleClick);
    return true;
  }
  // Installed on the application while the list is shown.
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    auto* widget = static_cast<QWidget*>(watched);
    const bool own = widget == m_edit || widget == m_dropButton || widget == m_list || m_list->isAncestorOf(widget);
    // The press still reaches its target after the list is hidden.
    if (!own) HideList();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace reelsmith::ui
