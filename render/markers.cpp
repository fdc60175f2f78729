#include "render/markers.h"

#include "geo/projection.h"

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

void DxPath::Update(MapPainter& painter, double lat, double lon, bool clampToRim) {
  // A path reaches any place on the globe, whatever limits the map's own
  // layers keep; a place with no direction of its own gets no line.
  Projection whole = painter.Proj();
  whole.SetCosLimit(-1);
  Projected p;
  if (whole.HasDirection(lat, lon)) p = whole.Project(lat, lon, clampToRim);
  if (!p.drawn) {
    painter.DropPath();
    painter.LiftPens();
    endX_ = endY_ = 0;
    return;
  }
  painter.ShowPath(p.x, p.y);
  endX_ = p.x;
  endY_ = p.y;
  end_ = whole.DistanceBearing(lat, lon);
  const std::vector<MapSegment> longWay =
      longPath_ ? LongPathSegments(end_.bearingDeg, end_.distanceKm, painter.Proj().Range()) : std::vector<MapSegment>{};
  painter.ShowLongPath(longWay);
  // The page keeps every path: drawn once, never removed.
  if (Surface* page = painter.Page()) {
    page->Line(0, 0, p.x, p.y);
    page->SetPenStyle(PenStyle::Dot);
    for (const MapSegment& m : longWay) page->Line(m.x0, m.y0, m.x1, m.y1);
    page->SetPenStyle(PenStyle::Solid);
    painter.LowerPagePen();
  }
}

void DxPath::SetLongPath(MapPainter& painter, bool on) {
  longPath_ = on;
  painter.ShowLongPath(on ? LongPathSegments(end_.bearingDeg, end_.distanceKm, painter.Proj().Range())
                          : std::vector<MapSegment>{});
}

void DxPath::Remove(MapPainter& painter) {
  painter.DropPath();
  endX_ = endY_ = 0;
}

}  // namespace vornel
