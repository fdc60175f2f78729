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

void DxPath::Update(MapPainter& painter, double lat, double lon, bool clampToRim) {
  if (painter.Path() == PathLine::EraseRequested) {
    Remove(painter);
    return;
  }
  const bool wasShown = painter.Path() == PathLine::Shown;
  const Projected p = painter.ProjectPoint(lat, lon, clampToRim);
  if (!p.drawn) {
    if (wasShown) {
      InvertLine(painter, endX_, endY_);
      painter.LiftPens();
    }
    endX_ = endY_ = 0;
  } else {
    if (wasShown) InvertLine(painter, endX_, endY_);
    InvertLine(painter, p.x, p.y);
    endX_ = p.x;
    endY_ = p.y;
    painter.SetPath(PathLine::Shown);
    // The page keeps every path: drawn once, never removed.
    if (Surface* page = painter.Page()) {
      page->Line(0, 0, p.x, p.y);
      painter.LowerPagePen();
    }
  }
  painter.Screen().SetDrawMode(DrawMode::Copy);
}

void DxPath::Remove(MapPainter& painter) {
  if (painter.Path() != PathLine::None) InvertLine(painter, endX_, endY_);
  painter.SetPath(PathLine::None);
  endX_ = endY_ = 0;
  painter.Screen().SetDrawMode(DrawMode::Copy);
}

}  // namespace vornel
