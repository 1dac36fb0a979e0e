// The watermark editor's image view: a base picture (the player's frame)
// fitted into the view and centred over a checkerboard, and one layer per
// watermark item stacked over it, index 0 lowest. A layer is the item
// itself, drawn by the conversion's own routine (DrawWaterMark) onto a copy
// of the base picture, so that the view shows exactly what the conversion
// burns in: the same font, size, anti-aliasing, box, opacity and order. A
// text layer's box clips its text and carries its background; an image
// layer shows its picture at its own size (as the conversion draws it), so
// only text layers have resize handles.
//
// The selected layer carries a selection frame: dragging inside it moves
// the layer (snapping to the picture's edges and centre lines within 6
// view pixels unless Alt is held), dragging a handle resizes it (Ctrl
// keeps the centre), arrow keys move it by one bitmap pixel (Shift: ten).
// Main thread only.
#pragma once

#include <QImage>
#include <QWidget>

#include <vector>

#include "edit/FilesRecord.h"
#include "edit/windows/LayerGeometry.h"

namespace reelsmith::edit::windows {

class TImageLayerView : public QWidget {
  Q_OBJECT

 public:
  // How close (view pixels) a dragged edge or centre comes before it snaps.
  static constexpr double kSnapDistance = 6.0;
  // Side of a selection handle, view pixels.
  static constexpr double kHandleSize = 7.0;
  // Side of a background square, view pixels; the grey of its dark ones.
  static constexpr int kCheckerSquare = 13;
  static constexpr int kCheckerGrey = 176;

  explicit TImageLayerView(QWidget* parent);

  // The base picture (any format; kept as 24-bit blue-green-red). Layers
  // are placed in its pixels.
  void SetBasePicture(const QImage& picture);
  const QImage& BasePicture() const { return m_base; }

  // --- Layers, in stacking order ------------------------------------------
  int LayerCount() const { return static_cast<int>(m_layers.size()); }
  // Appends a layer on top; its index.
  int AddLayer(const TWmRec& item);
  void RemoveLayer(int index);
  // Moves the layer from `from` to `to`, the others closing up.
  void MoveLayer(int from, int to);
  void RemoveAllLayers();
  const TWmRec& Layer(int index) const { return m_layers[index].item; }
  // Replaces what the layer draws (its place included).
  void SetLayer(int index, const TWmRec& item);
  bool LayerVisible(int index) const { return m_layers[index].visible; }
  // Changes nothing when the visibility is already `visible`.
  void SetLayerVisible(int index, bool visible);
  // Where the layer lies in bitmap pixels (the text box, or the image at
  // its own size), and its master opacity.
  QRect LayerBox(int index) const;
  void SetLayerPosition(int index, QPoint topLeft);
  int LayerOpacity(int index) const;
  void SetLayerOpacity(int index, int opacity);

  // --- Selection ------------------------------------------------------------
  // -1: none.
  int Selected() const { return m_selected; }
  void Select(int index);

  // --- Coordinates -----------------------------------------------------------
  // The rectangle the base picture fills, in view coordinates.
  QRectF PictureRect() const;
  QPointF ViewToBitmap(QPointF point) const;
  QPointF BitmapToView(QPointF point) const;
  // The bitmap point under the centre of the view's visible part.
  QPoint VisibleCentre() const;

  // The crop rectangle of the file, outlined in green (2 bitmap pixels)
  // over the picture; a null rectangle shows none. Never part of
  // ComposedPicture.
  void SetCropOutline(const QRect& rect);

  // The base picture with every visible layer drawn onto it, in order:
  // what the view shows, at bitmap size. A layer whose picture file cannot
  // be read is left out.
  QImage ComposedPicture() const;

 signals:
  // A press on a layer selected it.
  void LayerPressed(int index);
  // The user moved or resized the layer (mouse or keys).
  void LayerGeometryChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct TLayerEntry {
    TWmRec item;
    bool visible = true;
  };
  double Scale() const;
  QRectF FrameRect(int index) const;  // the selected layer's frame, view coordinates
  bool Resizable(int index) const { return m_layers[index].item.Kind == wkText; }
  int LayerAt(QPointF point) const;
  void SetBox(int index, const QRect& box);
  void Changed();
  void DrawSelection(class QPainter& painter) const;

  QImage m_base;                      // Format_BGR888
  std::vector<TLayerEntry> m_layers;  // index 0 lowest
  int m_selected = -1;
  QRect m_cropOutline;
  mutable QImage m_composed;  // ComposedPicture, until something changes
  mutable bool m_composedValid = false;

  // The drag in progress.
  TBoxHandle m_dragHandle = TBoxHandle::None;
  QPointF m_dragStart;  // view coordinates
  QRect m_dragBox;      // the layer's box when the drag began
};

}  // namespace reelsmith::edit::windows
