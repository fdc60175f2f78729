#include "render/draw_run.h"

#include <cmath>

#include "geo/constants.h"
#include "geo/locator.h"
#include "geo/numbers.h"
#include "render/layers.h"
#include "settings/map_options.h"

namespace vornel {

std::string RangeLegend(int rangeKm, bool inKm) {
  if (inKm) return "Range = " + std::to_string(rangeKm) + " km";
  return "Range = " + FormatNumber(rangeKm / RangeKmPerMile, "#####") + " miles";
}

std::string CenterLegend(double lat, double lon) {
  return "Center = " + LatitudeText(lat) + " / " + LongitudeText(lon);
}

std::string LocatorLegend(double lat, double lon) { return "Locator = " + LatLonToLocator(lat, lon); }

ScaleBar ChooseScaleBar(int rangeKm, bool inKm) {
  if (rangeKm > 5000) return inKm ? ScaleBar{"1000 km", 1000} : ScaleBar{"1000 miles", 1604.3};
  if (rangeKm > 500 && rangeKm < 5000) return inKm ? ScaleBar{"100 km", 100} : ScaleBar{"100 miles", 160.43};
  return {};
}

namespace {

// The legend and the scale bar sit in the picture's lower-left corner, in
// shares of the map radius.
constexpr double kLegendTop = -0.98;
constexpr double kScaleBarLabel = -0.91;
constexpr double kScaleBar = -0.97;
constexpr double kScaleBarTick = -0.965;
// The centre mark: a small circle at home.
constexpr double kScreenCentreMark = 0.005;  // of the range
constexpr double kPageCentreMark = 0.002;    // of the map radius

void DrawLegend(DrawContext& ctx) {
  const SettingsRecord& set = ctx.set;
  Surface& screen = ctx.painter.Screen();
  const double R = ctx.painter.MapRadius();
  const bool inKm = Options(set).inKm;
  screen.SetForeColor(set.CoastColor);
  screen.SetFont("Arial", 8, false);
  screen.SetFontTransparent(false);
  const std::string lines[] = {RangeLegend(set.RangeKm, inKm), CenterLegend(set.CenterLat, set.CenterLon),
                               LocatorLegend(set.CenterLat, set.CenterLon)};
  const ScaleBar bar = ChooseScaleBar(set.RangeKm, inKm);
  // The first text waits for the map's drawing to end, and so does a move
  // of the pen: every glyph of the legend is made ready before either.
  for (const std::string& line : lines) screen.PrepareText(-R, line);
  screen.PrepareText(-R, bar.label);
  screen.MoveTo(-R, kLegendTop * R);
  for (const std::string& line : lines) {
    screen.MoveTo(-R, screen.CurrentY());
    screen.Print(line);
  }

  // The bar's label shares the legend's filled background.
  if (!bar.label.empty()) {
    screen.MoveTo(-R, kScaleBarLabel * R);
    screen.Print(bar.label);
  }
  // Later labels (layers of the next run, overlays) choose their own
  // background; leave the picture as the run found it.
  screen.SetFontTransparent(true);
  if (bar.label.empty()) return;
  screen.SetPenWidth(2);
  const double y = kScaleBar * R, tick = kScaleBarTick * R, right = -R + bar.lengthKm;
  screen.Line(-R, y, right, y);
  screen.Line(-R, y, -R, tick);
  screen.Line(right, y, right, tick);
  screen.SetPenWidth(1);
}

}  // namespace

void RunDrawing(DrawContext& ctx) {
  const SettingsRecord& set = ctx.set;
  MapPainter& painter = ctx.painter;
  RunObserver& observer = ctx.observer;

  observer.RunStarting();
  // A loaded bitmap goes with the wipe below; drawing starts in copy mode.
  painter.Screen().SetDrawMode(DrawMode::Copy);
  painter.SetHome(static_cast<float>(set.CenterLat * RadPerDeg), static_cast<float>(set.CenterLon * RadPerDeg));
  ctx.ClearStatus();
  observer.Phase("Set-up");
  painter.SetUpSurfaces(set.MapWindowSize, set.RangeKm);
  const double R = painter.MapRadius();

  if (Surface* page = painter.Page()) {
    page->SetForeColor(set.CoastColor);
    page->SetFont("Arial", 6, false);
    page->SetFontTransparent(true);  // labels leave the map under them visible
    page->SetPenStyle(PenStyle::Solid);
    page->Circle(0, 0, kPageCentreMark * R);
  }

  ctx.run.Begin();
  observer.RunStarted();

  Surface& screen = painter.Screen();
  screen.SetForeColor(set.CoastColor);
  screen.SetBackColor(set.BackgroundColor);
  // A new map: no DX path line is shown on it; its lines stand out on the
  // background.
  painter.DropPath();
  painter.SetPathColor(~set.BackgroundColor & 0x00FFFFFF);
  screen.SetPenWidth(1);
  screen.SetPenStyle(PenStyle::Solid);
  screen.Circle(0, 0, kScreenCentreMark * set.RangeKm);

  // Nearer ranges reach less far round the globe.
  painter.Proj().SetCosLimit((20001.0 - set.RangeKm) / 100000.0 - 0.99);

  const MapOptions options = Options(set);
  const bool gridLines = options.lines == GridLines::Fields || options.lines == GridLines::FieldsAndSquares;
  if (options.rim) {
    // Nothing is drawn across the rim's scale.
    painter.Proj().SetMaxDist(kRimMajorTick * set.RangeKm);
    observer.Phase("Rim");
    DrawRim(ctx);
  }
  if (options.lines == GridLines::Meridians) {
    observer.Phase("Meridians");
    DrawMeridians(ctx);
  }
  if (gridLines) {
    observer.Phase("Locator lines");
    DrawLocatorLines(ctx);
  }
  if (options.headingLines) {
    observer.Phase("Heading lines");
    DrawHeadingLines(ctx);
  }
  observer.Phase("Outlines");
  DrawOutlines(ctx);
  if (gridLines && (options.squareFigures || options.fieldLetters)) {
    observer.Phase("Locator labels");
    DrawLocatorLabels(ctx);
  }

  if (painter.Printing()) {
    observer.Phase("Print");
    painter.Flush();
    observer.PageComplete();
  }

  observer.Phase("Legend");
  DrawLegend(ctx);

  ctx.run.Stop();
  painter.Flush();
  painter.Proj().SetMaxDist(kNoDistanceLimitKm);
  painter.Proj().SetCosLimit(kIdleCosLimit);
  ctx.ClearStatus();
  painter.LiftPens();
  observer.RunEnded();
  observer.Phase("");
}

}  // namespace vornel
