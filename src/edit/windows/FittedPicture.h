// A picture area of the crop dialog: a fill colour with a picture drawn on
// it as large as fits, its aspect kept and centred (FitRect). Main thread
// only.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace reelsmith::edit::windows {

class TFittedPicture : public QWidget {
  Q_OBJECT

 public:
  TFittedPicture(QWidget* parent, const QColor& fill);

  const QImage& Picture() const { return m_picture; }
  // A null picture shows the fill alone.
  void SetPicture(QImage picture);
  // Where the picture is drawn, in the widget's coordinates; empty without
  // a picture.
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_fill;
  QImage m_picture;
};

}  // namespace reelsmith::edit::windows
