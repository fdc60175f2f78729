#include "render/qt_surface.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainterPath>
#include <QPen>
#include <QStaticText>
#include <cmath>

#include "settings/units.h"

namespace vornel {

namespace {
// Longest polyline handed to the painter in one call; longer runs are split.
constexpr qsizetype kMaxBatch = 8192;
Pt ToPt(QPointF p) { return {p.x(), p.y()}; }
// Width of a one-pixel screen line on paper, in millimetres: fine but
// clearly visible on any printer.
constexpr double kPaperMmPerPixel = 0.15;

QString ToQString(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
}  // namespace

// ---- PainterSurface -------------------------------------------------------

PainterSurface::~PainterSurface() = default;

QColor PainterSurface::ToQColor(int32_t bgr) { return QColor::fromRgb(BgrToArgb(bgr)); }

int32_t PainterSurface::FromQColor(QColor c) { return ArgbToBgr(c.rgb()); }

void PainterSurface::SetScale(double x1, double y1, double x2, double y2) {
  Flush();
  scale_.SetCorners(x1, y1, x2, y2);
}

void PainterSurface::UpdateMapping() { scale_.SetDeviceSize(DeviceWidth(), DeviceHeight()); }

bool PainterSurface::FitsDevice(double x, double y) const { return scale_.FitsDevice(x, y); }

void PainterSurface::Prepare(QPainter& p) {
  if (prepared_ && preparedFor_ == &p) return;
  const bool invert = pen_.mode == DrawMode::Invert && CanInvert();
  QPen pen(ToQColor(pen_.fore));
  pen.setWidthF(DevicePenWidth(pen_.width));
  pen.setCosmetic(CosmeticPens());
  if (pen_.style == PenStyle::Dot) {
    pen.setStyle(Qt::DotLine);
    pen.setCapStyle(Qt::FlatCap);  // square caps would close the gaps
  } else {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.setFont(font_);
  p.setCompositionMode(invert ? QPainter::RasterOp_NotDestination : QPainter::CompositionMode_SourceOver);
  // An inverted line must come out exactly the same the second time, so
  // it is never blended.
  aa_ = antialias_ && !invert;
  p.setRenderHint(QPainter::Antialiasing, aa_);
  prepared_ = true;
  preparedFor_ = &p;
}

QPointF PainterSurface::Pixel(QPointF device) const {
  // With blending, a point on a whole device coordinate should cover that
  // pixel, not straddle two.
  return aa_ ? device + QPointF(0.5, 0.5) : device;
}

void PainterSurface::Flush() {
  const bool any = !runs_.empty();
  if (any) {
    if (QPainter* p = Painter()) {
      Prepare(*p);
      // One path for every polyline waiting: the painter's set-up is paid
      // once, not once per (typically ten-point) outline line.
      QPainterPath path;
      path.reserve(int(pending_.size()));
      for (size_t r = 0; r < runs_.size(); ++r) {
        const qsizetype from = runs_[r], to = r + 1 < runs_.size() ? runs_[r + 1] : qsizetype(pending_.size());
        path.moveTo(Pixel(pending_[from]));
        for (qsizetype i = from + 1; i < to; ++i) path.lineTo(Pixel(pending_[i]));
      }
      p->drawPath(path);
    }
  }
  pending_.clear();
  runs_.clear();
  merger_.Reset();
  runOpen_ = false;
}

void PainterSurface::Dot(double x, double y) {
  pen_.x = x, pen_.y = y;
  runOpen_ = false;
  const QPointF d = ToDevice(x, y);
  const double w = DevicePenWidth(pen_.width);
  if (w <= 1.0 && CosmeticPens()) {
    // One whole pixel, crisp, whatever the blending. Waiting polylines are
    // of the same colour, so the pixel need not wait for them.
    const int px = int(std::floor(d.x())), py = int(std::floor(d.y()));
    if (pen_.mode == DrawMode::Copy && PutPixel(px, py, pen_.fore)) return;
    Flush();
    QPainter* p = Painter();
    if (!p) return;
    Prepare(*p);
    p->fillRect(QRectF(px, py, 1, 1), p->pen().color());
    return;
  }
  Flush();
  QPainter* p = Painter();
  if (!p) return;
  Prepare(*p);
  p->drawPoint(Pixel(d));
}

void PainterSurface::Line(double x1, double y1, double x2, double y2) {
  // A polyline of its own, drawn with the others (rim ticks, heading lines).
  runs_.push_back(qsizetype(pending_.size()));
  pending_.push_back(ToDevice(x1, y1));
  pending_.push_back(ToDevice(x2, y2));
  merger_.Reset();
  pen_.x = x2, pen_.y = y2;
  runOpen_ = true;
  if (qsizetype(pending_.size()) >= kMaxBatch) Flush();
}

[[gnu::always_inline]] inline void PainterSurface::Extend(double x, double y, QPointF d) {
  if (!runOpen_) {
    runs_.push_back(qsizetype(pending_.size()));
    pending_.push_back(ToDevice(pen_.x, pen_.y));
    merger_.Reset();
    runOpen_ = true;
  }
  pen_.x = x, pen_.y = y;
  // Dense outlines on a world map put many vertices on one pixel; they add
  // nothing to the picture. The last vertex of the run is provisional: the
  // new one replaces it when the segment from the vertex before it to the
  // new one passes within tolerance of it and of all it replaced before.
  const qsizetype n = qsizetype(pending_.size());
  if (n - runs_.back() >= 2 && merger_.Absorbs(ToPt(pending_[n - 2]), ToPt(pending_[n - 1]), ToPt(d))) {
    pending_[n - 1] = d;
    return;
  }
  merger_.Reset();
  pending_.push_back(d);
  if (qsizetype(pending_.size()) >= kMaxBatch) [[unlikely]] SplitRun();
}

void PainterSurface::SplitRun() {
  const QPointF last = pending_.back();
  Flush();
  runs_.push_back(0);
  pending_.push_back(last);
  runOpen_ = true;
}

void PainterSurface::LineTo(double x, double y) { Extend(x, y, ToDevice(x, y)); }

void PainterSurface::PlotRun(const PlotPoint* points, size_t count, bool& penUp) {
  // FitsDevice, Dot and LineTo without a call per point.
  for (size_t i = 0; i < count; ++i) {
    const PlotPoint& p = points[i];
    if (p.lift) penUp = true;
    const QPointF d = ToDevice(p.x, p.y);
    if (!InDeviceRange(d.x(), d.y())) {
      penUp = true;
    } else if (penUp) {
      penUp = false;
      Dot(p.x, p.y);
    } else {
      Extend(p.x, p.y, d);
    }
  }
}

void PainterSurface::Circle(double x, double y, double radius) {
  Flush();
  pen_.x = x, pen_.y = y;
  QPainter* p = Painter();
  if (!p) return;
  Prepare(*p);
  // The radius is measured along x; the circle is round on the device.
  const double r = std::abs(radius * scale_.ScaleX());
  p->drawEllipse(Pixel(ToDevice(x, y)), r, r);
}

void PainterSurface::DrawImageOverDevice(const QImage& image) {
  Flush();
  QPainter* p = Painter();
  if (!p) return;
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setRenderHint(QPainter::SmoothPixmapTransform, true);
  p->drawImage(QRectF(0, 0, DeviceWidth(), DeviceHeight()), image);
  p->restore();
  Invalidate();
}

void PainterSurface::MoveTo(double x, double y) {
  pen_.x = x, pen_.y = y;
  runOpen_ = false;
}

const PainterSurface::TextCache::Entry& PainterSurface::Text(const std::string& utf8) const {
  TextCache& c = text_;
  if (!c.metrics || c.device != Device()) {
    c.entries.clear();
    c.metrics.emplace(font_, Device());
    c.device = Device();
  }
  auto it = c.entries.find(utf8);
  if (it == c.entries.end()) {
    // Labels repeat (grid names, heading numbers): shaped once per font.
    if (c.entries.size() > 4096) c.entries.clear();
    const QString text = ToQString(utf8);
    TextCache::Entry e{c.metrics->horizontalAdvance(text), QStaticText(text)};
    e.layout.setTextFormat(Qt::PlainText);
    e.layout.setPerformanceHint(QStaticText::AggressiveCaching);
    e.layout.prepare(QTransform(), font_);
    it = c.entries.emplace(utf8, std::move(e)).first;
  }
  return it->second;
}

void PainterSurface::Print(const std::string& utf8) {
  Flush();
  const double advance = TextHeight(utf8);
  QPainter* p = Painter();
  if (p) {
    Prepare(*p);
    const TextCache::Entry& e = Text(utf8);
    QPointF topLeft = ToDevice(pen_.x, pen_.y);
    // On the picture texts start on whole pixels: crisper letters, and the
    // filled boxes of a legend's lines meet without blended seams.
    if (CosmeticPens()) topLeft = QPointF(std::round(topLeft.x()), std::round(topLeft.y()));
    if (!pen_.transparent) {
      const QRectF box(topLeft, QSizeF(e.width, text_.metrics->height()));
      if (CosmeticPens()) p->fillRect(box.toAlignedRect(), ToQColor(pen_.back));
      else p->fillRect(box, ToQColor(pen_.back));
    }
    p->drawStaticText(topLeft, e.layout);
  }
  pen_.y += advance;  // the start of the next text line
}

double PainterSurface::TextWidth(const std::string& utf8) const { return Text(utf8).width / scale_.ScaleX(); }

double PainterSurface::TextHeight(const std::string&) const {
  Text(std::string());
  return text_.metrics->height() / scale_.ScaleY();
}

void PainterSurface::SetFont(const std::string& name, double sizePoints, bool bold) {
  Flush();
  QFont f(ToQString(name));
  f.setPointSizeF(sizePoints > 0 ? sizePoints : 1);
  f.setBold(bold);
  font_ = f;
  text_ = TextCache();
  Invalidate();
}

void PainterSurface::SetForeColor(int32_t bgr) {
  if (bgr == pen_.fore) return;
  Flush();
  pen_.fore = bgr;
  Invalidate();
}

void PainterSurface::SetBackColor(int32_t bgr) {
  Flush();
  pen_.back = bgr;
  Wipe();
}

void PainterSurface::SetFontTransparent(bool transparent) { pen_.transparent = transparent; }

void PainterSurface::SetPenWidth(int pixels) {
  pixels = pixels < 1 ? 1 : pixels;
  if (pixels == pen_.width) return;
  Flush();
  pen_.width = pixels;
  Invalidate();
}

void PainterSurface::SetPenStyle(PenStyle style) {
  if (style == pen_.style) return;
  Flush();
  pen_.style = style;
  Invalidate();
}

void PainterSurface::SetDrawMode(DrawMode mode) {
  if (mode == pen_.mode) return;
  Flush();
  pen_.mode = mode;
  Invalidate();
}

void PainterSurface::SetVertexMerging(bool on) {
  Flush();
  merger_.Enable(on);
}

void PainterSurface::SetAntialiasing(bool on) {
  if (on == antialias_) return;
  Flush();
  antialias_ = on;
  Invalidate();
}

// ---- PrinterPage -----------------------------------------------------------

PrinterPage::PrinterPage(QPagedPaintDevice* device) : device_(device) {
  if (device_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(device_)) painter_.reset();
  }
  UpdateMapping();
}

PrinterPage::~PrinterPage() {
  if (!finished_) Finish();
}

int PrinterPage::DeviceWidth() const { return device_ ? device_->width() : 0; }
int PrinterPage::DeviceHeight() const { return device_ ? device_->height() : 0; }

bool PrinterPage::IsOpen() const { return painter_ && painter_->isActive(); }

bool PrinterPage::Finish() {
  if (finished_) return false;
  Flush();
  finished_ = true;
  if (!painter_) return false;
  const bool ok = painter_->isActive() && painter_->end();
  painter_.reset();
  return ok;
}

QPainter* PrinterPage::Painter() {
  if (painter_ && !painter_->isActive()) painter_.reset();  // the device failed
  return painter_.get();
}

QPaintDevice* PrinterPage::Device() const { return device_; }

double PrinterPage::DevicePenWidth(int pixels) const {
  const double dpi = device_ ? device_->logicalDpiX() : 600;
  const double w = pixels * dpi * kPaperMmPerPixel / 25.4;
  return w < 1 ? 1 : w;
}

}  // namespace vornel
