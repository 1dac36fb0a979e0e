// The skinned set's two-thumb track bar: a range within a minimum and a
// maximum, chosen with a lower and an upper thumb. Main thread only.
//
// The model is the range and the two positions; the setters keep each
// position within the range. Mouse presses, moves and releases are passed
// on to the owner as they come (x and y in the bar's pixels). Unless the
// owner takes the mouse over (SetTracksMouse(false)), a press also takes the
// nearer thumb and the thumb follows the mouse. With the keyboard, Left and
// Right step the active thumb by the single step, with Shift by the page
// step; Tab goes from the lower to the upper thumb before it leaves the bar.
//
// Drawing is the owner's when it sets a track or thumb drawer; otherwise a
// groove with the chosen part and the two thumb pictures are drawn.
#pragma once

#include <QWidget>

#include <functional>

namespace reelsmith::ui {

class TTrackBar2 : public QWidget {
  Q_OBJECT

 public:
  enum class TThumb { Lower, Upper };
  Q_ENUM(TThumb)

  // The thumb pictures' size in pixels (both thumbs alike).
  static constexpr int kThumbWidth = 12;
  static constexpr int kThumbHeight = 16;

  explicit TTrackBar2(QWidget* parent);

  int Minimum() const { return m_minimum; }
  int Maximum() const { return m_maximum; }
  // A maximum below the minimum is taken as the minimum; both positions
  // are brought within the new range.
  void SetRange(int minimum, int maximum);
  void SetMinimum(int minimum) { SetRange(minimum, m_maximum); }
  void SetMaximum(int maximum) { SetRange(m_minimum, maximum); }

  int PositionL() const { return m_positionL; }
  int PositionU() const { return m_positionU; }
  void SetPositionL(int position);
  void SetPositionU(int position);

  int SingleStep() const { return m_singleStep; }
  void SetSingleStep(int step) { m_singleStep = step; }
  int PageStep() const { return m_pageStep; }
  void SetPageStep(int step) { m_pageStep = step; }

  // The thumb the keyboard moves; a press on the bar makes the thumb it
  // takes the active one.
  TThumb ActiveThumb() const { return m_active; }
  void SetActiveThumb(TThumb thumb);

  bool TracksMouse() const { return m_tracksMouse; }
  void SetTracksMouse(bool tracks) { m_tracksMouse = tracks; }

  // Where a thumb showing `position` is drawn: the left edge of its
  // picture, the range spread over the width less one thumb; and the top
  // of the pictures, centred in the bar's height.
  int ThumbX(int position) const;
  int ThumbY() const;
  // The position a thumb centred at x shows, rounded and kept in range.
  int PositionAt(int x) const;

  // Draws the thumb picture with its top-left corner at (x, y).
  static void DrawThumbPicture(QPainter& painter, TThumb thumb, int x, int y, bool active = false);

  // Owner drawing. The track drawer paints the whole bar (it is called
  // first, with the bar's rectangle); the thumb drawer is called for each
  // thumb with the x and y above. Either may be left unset.
  using TTrackDrawer = std::function<void(QPainter&, const QRect&)>;
  using TThumbDrawer = std::function<void(QPainter&, TThumb, int x, int y)>;
  void SetOnDrawTrack(TTrackDrawer drawer);
  void SetOnDrawThumb(TThumbDrawer drawer);

  QSize sizeHint() const override;

 signals:
  // A position changed, by a setter, the mouse or the keyboard.
  void Changed();
  // A position changed by a key of the keyboard.
  void Stepped(TThumb thumb);
  void MousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
  void MouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
  void MouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void SetPosition(TThumb thumb, int position);
  // The active thumb to `position`, but not past the other thumb: the range
  // never turns over.
  void MoveActiveThumbTo(int position);
  int& PositionOf(TThumb thumb) { return thumb == TThumb::Lower ? m_positionL : m_positionU; }

  int m_minimum = 0;
  int m_maximum = 10;
  int m_positionL = 0;
  int m_positionU = 10;
  int m_singleStep = 1;
  int m_pageStep = 10;
  TThumb m_active = TThumb::Lower;
  bool m_tracksMouse = true;
  bool m_dragging = false;  // a thumb follows the mouse
  TTrackDrawer m_drawTrack;
  TThumbDrawer m_drawThumb;
};

}  // namespace reelsmith::ui
