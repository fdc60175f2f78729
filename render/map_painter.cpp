#include "render/map_painter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "geo/numbers.h"
#include "machine/processors.h"

namespace vornel {

namespace {
int16_t RoundBound(double v) { return static_cast<int16_t>(std::lround(v)); }
// Page bounds beyond this would not fit the page's 16-bit fields.
constexpr double kMaxPageBound = 32000;
bool Landscape(const Surface& page) { return page.DeviceHeight() < page.DeviceWidth(); }

void CentredOn(Surface& surface, double x, double y, const std::string& text) {
  const double w = surface.TextWidth(text);
  const double h = surface.TextHeight(text);
  const double left = x - w / 2, top = y + h / 2;
  if (!surface.FitsDevice(left, top)) return;  // an overflow abandons the label
  surface.MoveTo(left, top);
  surface.Print(text);
}
}  // namespace

void MapPainter::SetHome(float homeLatRad, float homeLonRad) {
  // The tables are built once per home.
  if (std::bit_cast<uint32_t>(homeLatRad) == std::bit_cast<uint32_t>(proj_.HomeLat()) &&
      std::bit_cast<uint32_t>(homeLonRad) == std::bit_cast<uint32_t>(proj_.HomeLon()))
    return;
  // Built while the run sets up and draws the rim, where a second
  // processor is free for it.
  Projection p(homeLatRad, homeLonRad,
               UsableProcessors() > 1 ? Projection::TableBuild::Background : Projection::TableBuild::Now);
  p.SetCosLimit(proj_.CosLimit());
  p.SetMaxDist(proj_.MaxDist());
  p.SetRange(proj_.Range());
  proj_ = std::move(p);
}

void MapPainter::SetUpSurfaces(int mapWindowTwips, int rangeKm) {
  Flush();
  screen_.ResizeTwips(mapWindowTwips);
  const double S = kMapSpan * rangeKm;
  bool landscape = false;
  if (page_) {
    const double w = page_->DeviceWidth(), h = page_->DeviceHeight();
    if (w > 0 && h > 0) {
      const double aspect = h / w;
      landscape = aspect < 1;
      pageAspect_ = landscape ? 1 / aspect : aspect;
    }
  }
  proj_.SetMaxDist(std::sqrt(2 * S * S) * kCornerMargin);
  proj_.SetRange(rangeKm);
  if (page_) {
    const double shortSide = kPageSpan * rangeKm;
    const double longSide = shortSide * pageAspect_;
    const int16_t longMin = longSide >= kMaxPageBound ? -kMaxPageBound : RoundBound(-longSide);
    const int16_t longMax = longSide >= kMaxPageBound ? kMaxPageBound : RoundBound(longSide);
    if (landscape) {
      clip_ = {longMin, longMax, RoundBound(-shortSide), RoundBound(shortSide)};
      page_->SetScale(-S * pageAspect_, S, S * pageAspect_, -S);
    } else {
      clip_ = {RoundBound(-shortSide), RoundBound(shortSide), longMin, longMax};
      page_->SetScale(-S, S * pageAspect_, S, -S * pageAspect_);
    }
  }
  screen_.SetScale(-S, S, S, -S);
  screenScale_.SetDeviceSize(screen_.DeviceWidth(), screen_.DeviceHeight());
  screenScale_.SetCorners(-S, S, S, -S);
  mapRadius_ = S / kMapSpan;
}

bool MapPainter::InPrinterLabelBox(double x, double y) const {
  if (!page_) return false;
  const double R = mapRadius_, A = pageAspect_;
  if (Landscape(*page_)) return -R < y && y < R && -R * A < x && x < R * A;
  return -R < x && x < R && -R * A < y && y < R * A;
}

void MapPainter::SetForeColor(int32_t bgr) {
  Flush();
  screen_.SetForeColor(bgr);
  if (page_) page_->SetForeColor(bgr);
}

void MapPainter::SetFont(const std::string& name, double sizePoints, bool bold) {
  Flush();
  screen_.SetFont(name, sizePoints, bold);
  if (page_) page_->SetFont(name, sizePoints, bold);
}

void MapPainter::SetFontTransparent(bool transparent) {
  Flush();
  screen_.SetFontTransparent(transparent);
  if (page_) page_->SetFontTransparent(transparent);
}

void MapPainter::SetPenWidth(int pixels) {
  Flush();
  screen_.SetPenWidth(pixels);
  if (page_) page_->SetPenWidth(pixels);
}

void MapPainter::SetPenStyle(PenStyle style) {
  Flush();
  screen_.SetPenStyle(style);
  if (page_) page_->SetPenStyle(style);
}

void MapPainter::Line(double x1, double y1, double x2, double y2) {
  Flush();
  screen_.Line(x1, y1, x2, y2);
  if (page_) page_->Line(x1, y1, x2, y2);
}

void MapPainter::Circle(double x, double y, double radius) {
  Flush();
  screen_.Circle(x, y, radius);
  if (page_) page_->Circle(x, y, radius);
}

void MapPainter::LiftPens() {
  screenPenUp_ = true;
  pagePenUp_ = true;
}

void MapPainter::ShowPath(double x, double y) {
  path_ = PathLine::Shown;
  pathX_ = x, pathY_ = y;
  longPath_.clear();
}

void MapPainter::ShowLongPath(std::vector<MapSegment> pieces) {
  if (path_ == PathLine::Shown) longPath_ = std::move(pieces);
}

std::vector<MapPainter::DeviceLine> MapPainter::ShownLongPathOnPicture() const {
  std::vector<DeviceLine> out;
  if (path_ != PathLine::Shown) return out;
  const UserScale& s = screenScale_;
  for (const MapSegment& m : longPath_)
    if (screen_.FitsDevice(m.x0, m.y0) && screen_.FitsDevice(m.x1, m.y1))
      out.push_back({s.DeviceX(m.x0), s.DeviceY(m.y0), s.DeviceX(m.x1), s.DeviceY(m.y1)});
  return out;
}

std::optional<std::pair<double, double>> MapPainter::FittingPathEnd() const {
  if (path_ != PathLine::Shown) return std::nullopt;
  double x = pathX_, y = pathY_;
  if (!screen_.FitsDevice(x, y)) {
    // Beyond the picture anyway: the same line to twice the corner's
    // distance shows the same pixels.
    const double reach = 2 * std::sqrt(2.0) * kMapSpan * mapRadius_, length = std::hypot(x, y);
    if (!(length > reach)) return std::nullopt;
    x *= reach / length, y *= reach / length;
    if (!screen_.FitsDevice(x, y)) return std::nullopt;
  }
  return std::pair{x, y};
}

void MapPainter::KeepPath() {
  const std::optional<std::pair<double, double>> end = FittingPathEnd();
  const std::vector<MapSegment> longPath = std::move(longPath_);
  path_ = PathLine::None;
  longPath_.clear();
  if (!end) return;
  Flush();
  screen_.SetDrawMode(DrawMode::Copy);
  screen_.SetForeColor(pathColor_);
  screen_.SetPenWidth(1);
  screen_.SetPenStyle(PenStyle::Solid);
  screen_.Line(0, 0, end->first, end->second);
  // The long way round dotted, told apart from the short path it goes on from.
  screen_.SetPenStyle(PenStyle::Dot);
  for (const MapSegment& m : longPath)
    if (screen_.FitsDevice(m.x0, m.y0) && screen_.FitsDevice(m.x1, m.y1)) screen_.Line(m.x0, m.y0, m.x1, m.y1);
  screen_.SetPenStyle(PenStyle::Solid);
}

std::optional<MapPainter::DeviceLine> MapPainter::ShownPathOnPicture() const {
  const std::optional<std::pair<double, double>> end = FittingPathEnd();
  if (!end) return std::nullopt;
  const UserScale& s = screenScale_;
  return DeviceLine{s.DeviceX(0), s.DeviceY(0), s.DeviceX(end->first), s.DeviceY(end->second)};
}

Projected MapPainter::ProjectPoint(double lat, double lon, bool clampToRim) {
  const Projected p = proj_.Project(lat, lon, clampToRim);
  if (p.liftsPens) LiftPens();
  return p;
}

void MapPainter::CentredText(double x, double y, const std::string& text) {
  Flush();
  CentredOn(screen_, x, y, text);
  if (page_ && InPrinterLabelBox(x, y)) CentredOn(*page_, x, y, text);
}

void MapPainter::PlotPage(double x, double y) {
  if (x < clip_.xMin || x > clip_.xMax || y < clip_.yMin || y > clip_.yMax || !page_->FitsDevice(x, y)) {
    pagePenUp_ = true;
    return;
  }
  if (pagePenUp_) {
    pagePenUp_ = false;
    page_->Dot(x, y);
  } else {
    page_->LineTo(x, y);
  }
}

void MapPainter::Flush() {
  if (queued_ == 0) return;
  bool pen = false;
  screen_.PlotRun(queue_.get(), queued_, pen);
  if (pen) screenPenUp_ = true;
  queued_ = 0;
}

void MapPainter::PlotVertices(const PlotPoint* vertices, size_t n, bool penUp) {
  Flush();
  bool pen = false;  // the vertices carry the pen before them
  if (n > 0) screen_.PlotRun(vertices, n, pen);
  screenPenUp_ = penUp || pen;
}

void MapPainter::PlotVertices(const PlotPoint* vertices, size_t n, const TracedRun& run, bool penUp) {
  Flush();
  bool pen = false;
  if (n > 0 && !screen_.PlotRunTraced(vertices, n, run, pen)) screen_.PlotRun(vertices, n, pen);
  screenPenUp_ = penUp || pen;
}

void MapPainter::LineToProjected(const Projection::Fate* fate, const double* x, const double* y, const bool* lift,
                                 size_t n) {
  if (page_) {
    for (size_t i = 0; i < n; ++i) {
      if (lift[i]) LiftPens();
      LineToProjected(fate[i], x[i], y[i]);
    }
    return;
  }
  using Fate = Projection::Fate;
  bool pen = screenPenUp_, lifted = false;
  size_t i = 0;
  while (i < n) {
    // Every vertex is stored at the next free place and kept only when
    // drawn, so the loop has no branch on its fate.
    const size_t end = i + std::min(n - i, kMaxQueue - queued_);
    PlotPoint* const first = queue_.get() + queued_;
    PlotPoint* out = first;
    static_assert(static_cast<int>(Fate::Lifts) == 1 && static_cast<int>(Fate::Drawn) == 2);
    for (; i < end; ++i) {
      const unsigned f = static_cast<unsigned>(fate[i]);
      const bool lifts = lift[i] | (f & 1), drawn = f >> 1;
      const bool up = pen | lifts;
      *out = {x[i], y[i], up};
      out += drawn;
      pen = up & !drawn;
      lifted |= lifts;
    }
    queued_ += static_cast<size_t>(out - first);
    if (queued_ >= kMaxQueue) {
      screenPenUp_ = pen;
      Flush();
      pen = screenPenUp_;
    }
  }
  screenPenUp_ = pen;
  if (lifted) pagePenUp_ = true;
}

std::string ProgressText(const std::string& word, double percent) {
  return word + FormatNumber(percent, "##0") + " %";
}

}  // namespace vornel
