#pragma once
// The widgets of the main window's view: the map surface, the view that
// holds it and the status text.
#include <QImage>
#include <QHash>
#include <QLabel>
#include <QPointF>
#include <QWidget>

#include <functional>

class QPainter;

namespace vornel {

// picMapChild: paints a persistent image of the map. The image belongs to
// the widget until someone else's image (the drawing surface's) is given.
class MapChild : public QWidget {
  Q_OBJECT
 public:
  explicit MapChild(QWidget* parent = nullptr);

  // Shows `image` (not owned; it must outlive its use here) and takes its
  // size; null goes back to the widget's own image. Call update() after
  // drawing on it.
  void setImage(QImage* image);
  QImage* image() const { return shown_; }
  // Takes the shown image's size at the scale again (after its owner
  // resized it).
  void syncSize();
  // Widget pixels per image pixel: 1 on a plain screen shows the image
  // pixel for pixel, and so does 1 / the device pixel ratio on a dense one;
  // others scale it smoothly. Presses are told in image pixels whatever it is.
  void setScale(double scale);
  double scale() const { return scale_; }
  QSize scaledSize() const;
  // A fresh own image of `side` pixels, filled with `color`.
  void resetOwnImage(int side, QColor color);
  // Painted over the image at every repaint (the DX path line not yet kept,
  // the rotator's beam line).
  void setOverlay(std::function<void(QPainter&)> overlay) { overlay_ = std::move(overlay); }
  // Called before every repaint: the owner of a shown image that is drawn
  // on elsewhere makes it ready to be read.
  void setBeforePaint(std::function<void()> prepare) { beforePaint_ = std::move(prepare); }

 signals:
  // A mouse button went down at `pos` (pixels from the top-left corner).
  void pressed(QPointF pos);
  // The left button with Ctrl held, after `pressed`.
  void ctrlPressed(QPointF pos);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QImage own_;
  QImage* shown_ = &own_;
  double scale_ = 1;
  std::function<void(QPainter&)> overlay_;
  std::function<void()> beforePaint_;
};

// picMap: the window onto the map surface. Takes the keyboard focus for
// Esc and passes the wheel to the scroll bars.
class MapView : public QWidget {
  Q_OBJECT
 public:
  explicit MapView(QWidget* parent = nullptr);

 signals:
  void escapePressed();
  void wheelTurned(QWheelEvent* e);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
};

// lblinfo: the status text; a click on it clears it.
class StatusLabel : public QLabel {
  Q_OBJECT
 public:
  explicit StatusLabel(QWidget* parent = nullptr);
  // Shows `text` at the size that fits it. The size of a text shown before
  // is taken as it was: measuring lays the text out, which costs more than
  // the rest of a change of the box (a run shows the same texts each time).
  void showText(const QString& text);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  static constexpr qsizetype kMaxFitted = 1024;
  QHash<QString, QSize> fitted_;
};

}  // namespace vornel
