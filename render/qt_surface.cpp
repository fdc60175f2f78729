#include "render/qt_surface.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainterPath>
#include <QPen>
#include <QStaticText>
#include <cmath>

namespace vornel {

namespace {
// Longest polyline handed to the painter in one call; longer runs are split.
constexpr qsizetype kMaxBatch = 8192;
// A polyline vertex is left out only while it, and every vertex left out
// since the last one kept, lies within this distance (device pixels) of the
// segment drawn in their place: the drawing strays from the true line by
// no more than that. The painter's thin lines pick their pixels by each
// segment's direction, so even small moves show; this one does not.
constexpr double kMergeTolerance = 0.05;
// Vertices left out in a row at most; bounds the cost of the test.
constexpr size_t kMaxMerged = 12;

// Squared distance of p from the segment a-b.
double SegmentDistance2(QPointF p, QPointF a, QPointF b) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double px = p.x() - a.x(), py = p.y() - a.y();
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double ex = px - t * dx, ey = py - t * dy;
  return ex * ex + ey * ey;
}
// Width of a one-pixel screen line on paper, in millimetres: fine but
// clearly visible on any printer.
constexpr double kPaperMmPerPixel = 0.15;

QString ToQString(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
}  // namespace

// ---- PainterSurface -------------------------------------------------------

PainterSurface::~PainterSurface() = default;

QColor PainterSurface::ToQColor(int32_t bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int32_t PainterSurface::FromQColor(QColor c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

void PainterSurface::SetScale(double x1, double y1, double x2, double y2) {
  Flush();
  x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
  UpdateMapping();
}

void PainterSurface::UpdateMapping() {
  sx_ = DeviceWidth() / (x2_ - x1_);
  sy_ = DeviceHeight() / (y2_ - y1_);
}

bool PainterSurface::FitsDevice(double x, double y) const {
  const QPointF d = ToDevice(x, y);
  // Device coordinates are signed 16-bit; NaN fails both tests.
  return d.x() >= -32768 && d.x() <= 32767 && d.y() >= -32768 && d.y() <= 32767;
}

void PainterSurface::Prepare(QPainter& p) {
  if (prepared_ && preparedFor_ == &p) return;
  const bool invert = mode_ == DrawMode::Invert && CanInvert();
  QPen pen(ToQColor(fore_));
  pen.setWidthF(DevicePenWidth(penWidth_));
  pen.setCosmetic(CosmeticPens());
  if (style_ == PenStyle::Dot) {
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
  merged_.clear();
  runOpen_ = false;
}

void PainterSurface::Dot(double x, double y) {
  cx_ = x, cy_ = y;
  runOpen_ = false;
  const QPointF d = ToDevice(x, y);
  const double w = DevicePenWidth(penWidth_);
  if (w <= 1.0 && CosmeticPens()) {
    // One whole pixel, crisp, whatever the blending. Waiting polylines are
    // of the same colour, so the pixel need not wait for them.
    const int px = int(std::floor(d.x())), py = int(std::floor(d.y()));
    if (mode_ == DrawMode::Copy && PutPixel(px, py, fore_)) return;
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
  merged_.clear();
  cx_ = x2, cy_ = y2;
  runOpen_ = true;
  if (qsizetype(pending_.size()) >= kMaxBatch) Flush();
}

[[gnu::always_inline]] inline void PainterSurface::Extend(double x, double y, QPointF d) {
  if (!runOpen_) {
    runs_.push_back(qsizetype(pending_.size()));
    pending_.push_back(ToDevice(cx_, cy_));
    merged_.clear();
    runOpen_ = true;
  }
  cx_ = x, cy_ = y;
  // Dense outlines on a world map put many vertices on one pixel; they add
  // nothing to the picture. The last vertex of the run is provisional: the
  // new one replaces it when the segment from the vertex before it to the
  // new one passes within tolerance of it and of all it replaced before.
  const qsizetype n = qsizetype(pending_.size());
  if (merge_ && n - runs_.back() >= 2 && merged_.size() < kMaxMerged) {
    const QPointF anchor = pending_[n - 2];
    const QPointF last = pending_[n - 1];
    constexpr double tol2 = kMergeTolerance * kMergeTolerance;
    bool near = SegmentDistance2(last, anchor, d) <= tol2;
    for (size_t i = 0; near && i < merged_.size(); ++i) near = SegmentDistance2(merged_[i], anchor, d) <= tol2;
    if (near) {
      merged_.push_back(last);
      pending_[n - 1] = d;
      return;
    }
  }
  merged_.clear();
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
    if (!(d.x() >= -32768 && d.x() <= 32767 && d.y() >= -32768 && d.y() <= 32767)) {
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
  cx_ = x, cy_ = y;
  QPainter* p = Painter();
  if (!p) return;
  Prepare(*p);
  // The radius is measured along x; the circle is round on the device.
  const double r = std::abs(radius * sx_);
  p->drawEllipse(Pixel(ToDevice(x, y)), r, r);
}

void PainterSurface::MoveTo(double x, double y) {
  cx_ = x, cy_ = y;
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
    QPointF topLeft = ToDevice(cx_, cy_);
    // On the picture texts start on whole pixels: crisper letters, and the
    // filled boxes of a legend's lines meet without blended seams.
    if (CosmeticPens()) topLeft = QPointF(std::round(topLeft.x()), std::round(topLeft.y()));
    if (!transparent_) {
      const QRectF box(topLeft, QSizeF(e.width, text_.metrics->height()));
      if (CosmeticPens()) p->fillRect(box.toAlignedRect(), ToQColor(back_));
      else p->fillRect(box, ToQColor(back_));
    }
    p->drawStaticText(topLeft, e.layout);
  }
  cy_ += advance;  // the start of the next text line
}

double PainterSurface::TextWidth(const std::string& utf8) const { return Text(utf8).width / sx_; }

double PainterSurface::TextHeight(const std::string&) const {
  Text(std::string());
  return text_.metrics->height() / sy_;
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
  if (bgr == fore_) return;
  Flush();
  fore_ = bgr;
  Invalidate();
}

void PainterSurface::SetBackColor(int32_t bgr) {
  Flush();
  back_ = bgr;
  Wipe();
}

void PainterSurface::SetFontTransparent(bool transparent) { transparent_ = transparent; }

void PainterSurface::SetPenWidth(int pixels) {
  pixels = pixels < 1 ? 1 : pixels;
  if (pixels == penWidth_) return;
  Flush();
  penWidth_ = pixels;
  Invalidate();
}

void PainterSurface::SetPenStyle(PenStyle style) {
  if (style == style_) return;
  Flush();
  style_ = style;
  Invalidate();
}

void PainterSurface::SetDrawMode(DrawMode mode) {
  if (mode == mode_) return;
  Flush();
  mode_ = mode;
  Invalidate();
}

void PainterSurface::SetVertexMerging(bool on) {
  Flush();
  merge_ = on;
}

void PainterSurface::SetAntialiasing(bool on) {
  if (on == antialias_) return;
  Flush();
  antialias_ = on;
  Invalidate();
}

// ---- MapPicture ------------------------------------------------------------

MapPicture::MapPicture(double logicalDpi) : dpi_(logicalDpi > 0 ? logicalDpi : 96) {
  const int side = TwipsToPixels(15000);
  image_ = QImage(side, side, QImage::Format_RGB32);
  const int dpm = int(std::lround(dpi_ / 0.0254));
  image_.setDotsPerMeterX(dpm);
  image_.setDotsPerMeterY(dpm);
  image_.fill(ToQColor(BackColor()));
  UpdateMapping();
}

MapPicture::~MapPicture() { EndPainter(); }

int MapPicture::TwipsToPixels(int twips) const {
  const long px = std::lround(twips * dpi_ / 1440.0);
  return px < 1 ? 1 : int(px);
}

void MapPicture::ResizeTwips(int twips) {
  const int side = TwipsToPixels(twips);
  if (side == image_.width() && side == image_.height()) return;
  Flush();
  EndPainter();
  const int dpmX = image_.dotsPerMeterX(), dpmY = image_.dotsPerMeterY();
  image_ = QImage(side, side, QImage::Format_RGB32);
  image_.setDotsPerMeterX(dpmX);
  image_.setDotsPerMeterY(dpmY);
  image_.fill(ToQColor(BackColor()));
  UpdateMapping();
}

QImage& MapPicture::Image() {
  Flush();
  EndPainter();
  return image_;
}

void MapPicture::LoadPicture(const QImage& picture) {
  Flush();
  EndPainter();
  image_.fill(ToQColor(BackColor()));
  QPainter p(&image_);
  p.drawImage(0, 0, picture);
}

QPainter* MapPicture::Painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    Invalidate();
  }
  return painter_.get();
}

QPaintDevice* MapPicture::Device() const { return &image_; }

bool MapPicture::PutPixel(int x, int y, int32_t bgr) {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return true;  // clipped away
  // The painter draws straight into this buffer, so a pixel set here sits
  // among its output in drawing order.
  reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ToQColor(bgr).rgb();
  return true;
}

void MapPicture::Wipe() {
  EndPainter();
  image_.fill(ToQColor(BackColor()));
}

void MapPicture::EndPainter() {
  if (painter_) painter_->end();
  painter_.reset();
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
