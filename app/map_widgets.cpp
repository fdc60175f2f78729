#include "app/map_widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>

namespace vornel {

MapChild::MapChild(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
}

void MapChild::setImage(QImage* image) {
  shown_ = image ? image : &own_;
  syncSize();
  update();
}

void MapChild::syncSize() { resize(scaledSize()); }

void MapChild::setScale(double scale) {
  if (!(scale > 0) || scale == scale_) return;
  scale_ = scale;
  syncSize();
  update();
}

QSize MapChild::scaledSize() const {
  const QSizeF s = shown_->deviceIndependentSize();
  return scale_ == 1 ? s.toSize() : QSize(qRound(s.width() * scale_), qRound(s.height() * scale_));
}

void MapChild::resetOwnImage(int side, QColor color) {
  side = std::max(1, side);
  own_ = QImage(side, side, QImage::Format_RGB32);
  own_.fill(color);
  if (shown_ == &own_) setImage(nullptr);
}

void MapChild::paintEvent(QPaintEvent* e) {
  if (beforePaint_) beforePaint_();
  QPainter p(this);
  const QRect r = e->rect();
  if (!shown_->isNull()) {
    if (scale_ == 1) {
      p.drawImage(r, *shown_, r);
    } else {
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(QPointF(0, 0), shown_->deviceIndependentSize() * scale_), *shown_);
    }
  }
  // Whatever the image does not cover (a smaller image than the widget).
  const QRegion rest = QRegion(r) - QRegion(QRect(QPoint(0, 0), scaledSize()));
  for (const QRect& x : rest) p.fillRect(x, palette().window());
  if (overlay_) overlay_(p);
}

void MapChild::mousePressEvent(QMouseEvent* e) {
  emit pressed(e->position() / scale_);
  if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) emit ctrlPressed(e->position() / scale_);
  QWidget::mousePressEvent(e);
}

MapView::MapView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
}

void MapView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    emit escapePressed();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void MapView::wheelEvent(QWheelEvent* e) { emit wheelTurned(e); }

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setMargin(2);
  setAutoFillBackground(true);
}

void StatusLabel::showText(const QString& text) {
  setText(text);
  if (const auto known = fitted_.constFind(text); known != fitted_.cend()) {
    resize(*known);
    return;
  }
  adjustSize();
  if (fitted_.size() >= kMaxFitted) fitted_.clear();
  fitted_.insert(text, size());
}

void StatusLabel::changeEvent(QEvent* e) {
  // Another font or style fits every text anew.
  const QEvent::Type t = e->type();
  if (t == QEvent::FontChange || t == QEvent::ApplicationFontChange || t == QEvent::StyleChange) fitted_.clear();
  QLabel::changeEvent(e);
}

void StatusLabel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(e);
}

}  // namespace vornel
