#include "render/markers.h"

namespace vornel {

namespace {

// The marker's circle: a share of the range on the picture, of the map
// radius on the page.
constexpr double kScreenMarker = 0.003;
constexpr double kPageMarker = 0.002;

// Writes `text` with its top-left corner at (left, top); an overflow
// abandons it.
void LabelAt(Surface& surface, double left, double top, const std::string& text) {
  if (!surface.FitsDevice(left, top)) return;
  surface.MoveTo(left, top);
  surface.Print(text);
}

}  // namespace

void DrawPointMarker(MapPainter& painter, double lat, double lon, const std::string& text, LabelSide side,
                     int rangeKm) {
  const Projected p = painter.ProjectPoint(lat, lon);
  if (!p.drawn) return;
  Surface& screen = painter.Screen();
  if (!screen.FitsDevice(p.x, p.y)) return;
  screen.Circle(p.x, p.y, kScreenMarker * rangeKm);
  // Half a text height below the point (heights are negative: y is up).
  const double h = screen.TextHeight(text);
  double left = p.x;
  if (side == LabelSide::Right) left = p.x + screen.TextWidth("N");
  if (side == LabelSide::Left) left = p.x - screen.TextWidth(text + "N");
  LabelAt(screen, left, p.y + h / 2, text);

  Surface* page = painter.Page();
  if (!page) return;
  page->SetFont("Arial", 6, false);
  if (!painter.InPrinterLabelBox(p.x, p.y)) return;
  page->Circle(p.x, p.y, kPageMarker * painter.MapRadius());
  const double pageLeft = side == LabelSide::Right ? p.x + page->TextWidth("N") : p.x - page->TextWidth(text + "N");
  LabelAt(*page, pageLeft, p.y + page->TextHeight(text) / 2, text);
}

void DxPath::InvertLine(MapPainter& painter, double x, double y) {
  Surface& screen = painter.Screen();
  if (!screen.FitsDevice(x, y)) return;
  screen.SetDrawMode(DrawMode::Invert);
  screen.Line(0, 0, x, y);
}

void DxPath::InvertPieces(MapPainter& painter, const std::vector<MapSegment>& pieces) {
  Surface& screen = painter.Screen();
  // Dotted, so that the long way round is told from the short path it
  // continues.
  screen.SetPenStyle(PenStyle::Dot);
  for (const MapSegment& s : pieces) {
    if (!screen.FitsDevice(s.x0, s.y0) || !screen.FitsDevice(s.x1, s.y1)) continue;
    screen.SetDrawMode(DrawMode::Invert);
    screen.Line(s.x0, s.y0, s.x1, s.y1);
  }
  screen.SetPenStyle(PenStyle::Solid);
}

std::vector<MapSegment> DxPath::LongPieces(const MapPainter& painter) const {
  return LongPathSegments(endDeg_, endKm_, painter.Proj().Range());
}

void DxPath::Update(MapPainter& painter, double lat, double lon, bool clampToRim) {
  if (painter.Path() == PathLine::EraseRequested) {
    Remove(painter);
    return;
  }
  const bool wasShown = painter.Path() == PathLine::Shown;
  // A kept line (or one a layer lifted the pens on) keeps its long path.
  if (!wasShown) shownLong_.clear();
  const Projected p = painter.ProjectPoint(lat, lon, clampToRim);
  if (!p.drawn) {
    if (wasShown) {
      InvertLine(painter, endX_, endY_);
      InvertPieces(painter, shownLong_);
      painter.LiftPens();
    }
    shownLong_.clear();
    endX_ = endY_ = 0;
  } else {
    if (wasShown) {
      InvertLine(painter, endX_, endY_);
      InvertPieces(painter, shownLong_);
    }
    InvertLine(painter, p.x, p.y);
    endX_ = p.x;
    endY_ = p.y;
    const DistBear d = painter.Proj().DistanceBearing(lat, lon);
    endKm_ = d.DistanceKm;
    endDeg_ = d.BearingDeg;
    shownLong_ = longPath_ ? LongPieces(painter) : std::vector<MapSegment>{};
    InvertPieces(painter, shownLong_);
    painter.SetPath(PathLine::Shown);
    // The page keeps every path: drawn once, never removed.
    if (Surface* page = painter.Page()) {
      page->Line(0, 0, p.x, p.y);
      page->SetPenStyle(PenStyle::Dot);
      for (const MapSegment& s : shownLong_) page->Line(s.x0, s.y0, s.x1, s.y1);
      page->SetPenStyle(PenStyle::Solid);
      painter.LowerPagePen();
    }
  }
  painter.Screen().SetDrawMode(DrawMode::Copy);
}

void DxPath::SetLongPath(MapPainter& painter, bool on) {
  if (on == longPath_) return;
  longPath_ = on;
  if (painter.Path() != PathLine::Shown) return;
  InvertPieces(painter, shownLong_);
  shownLong_ = on ? LongPieces(painter) : std::vector<MapSegment>{};
  InvertPieces(painter, shownLong_);
  painter.Screen().SetDrawMode(DrawMode::Copy);
}

void DxPath::Remove(MapPainter& painter) {
  if (painter.Path() != PathLine::None) {
    InvertLine(painter, endX_, endY_);
    InvertPieces(painter, shownLong_);
  }
  shownLong_.clear();
  painter.SetPath(PathLine::None);
  endX_ = endY_ = 0;
  painter.Screen().SetDrawMode(DrawMode::Copy);
}

}  // namespace vornel
