#include "render/draw_run.h"

#include <cmath>

#include "geo/constants.h"
#include "geo/locator.h"
#include "geo/numbers.h"
#include "render/layers.h"
#include "render/primitives.h"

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

bool Selected(int16_t option) { return option == kTrue; }

void DrawLegend(DrawContext& ctx) {
  const SettingsRecord& set = ctx.s.Settings;
  Surface& screen = ctx.screen;
  const double R = ctx.s.MapRadius;
  const bool inKm = set.RangeInKm == kTrue;
  screen.SetForeColor(set.CoastColor);
  screen.SetFont("Arial", 8, false);
  screen.SetFontTransparent(false);
  screen.MoveTo(-R, -0.98 * R);
  for (const std::string& line : {RangeLegend(set.RangeKm, inKm), CenterLegend(set.CenterLat, set.CenterLon),
                                  LocatorLegend(set.CenterLat, set.CenterLon)}) {
    screen.MoveTo(-R, screen.CurrentY());
    screen.Print(line);
  }

  // The bar's label shares the legend's filled background.
  const ScaleBar bar = ChooseScaleBar(set.RangeKm, inKm);
  if (!bar.label.empty()) {
    screen.MoveTo(-R, -0.91 * R);
    screen.Print(bar.label);
  }
  // Later labels (layers of the next run, overlays) choose their own
  // background; leave the picture as the run found it.
  screen.SetFontTransparent(true);
  if (bar.label.empty()) return;
  screen.SetPenWidth(2);
  const double y = -0.97 * R, tick = -0.965 * R, right = -R + bar.lengthKm;
  screen.Line(-R, y, right, y);
  screen.Line(-R, y, -R, tick);
  screen.Line(right, y, right, tick);
  screen.SetPenWidth(1);
}

}  // namespace

void RunDrawing(DrawContext& ctx) {
  MapState& s = ctx.s;
  const SettingsRecord& set = s.Settings;
  RunHooks& hooks = ctx.hooks;

  s.RangeChanged = 0;
  hooks.CommandEvent(CmdEvent::RunStarts);
  // A loaded bitmap goes with the wipe below; drawing starts in copy mode.
  ctx.screen.SetDrawMode(DrawMode::Copy);
  s.SetHomeFromSettings();
  hooks.ClearDxTexts();
  ctx.ClearStatus();
  hooks.Phase("Set-up");
  SetUpSurfaces(ctx);
  const double R = s.MapRadius;

  if (Surface* page = ctx.Page()) {
    page->SetForeColor(set.CoastColor);
    page->SetFont("Arial", 6, false);
    page->SetFontTransparent(false);
    page->SetPenStyle(PenStyle::Solid);
    page->Circle(0, 0, 0.002 * R);
  }

  s.StopDraw = false;
  hooks.SetStartCaption(true);
  hooks.LayoutStep();

  ctx.screen.SetForeColor(set.CoastColor);
  ctx.screen.SetBackColor(set.BackgroundColor);
  ctx.screen.SetPenWidth(1);
  ctx.screen.SetPenStyle(PenStyle::Solid);
  ctx.screen.Circle(0, 0, 0.005 * set.RangeKm);

  s.CosLimit = (20001.0 - set.RangeKm) / 100000.0 - 0.99;

  const bool gridLines = Selected(set.LinesFields) || Selected(set.LinesFieldsSquares);
  if (set.BeamHeadings == 1) {
    s.MaxDist = 0.97 * set.RangeKm;
    hooks.Phase("Rim");
    DrawRim(ctx);
  }
  if (Selected(set.LinesMeridians)) {
    hooks.Phase("Meridians");
    DrawMeridians(ctx);
  }
  if (gridLines) {
    hooks.Phase("Locator lines");
    DrawLocatorLines(ctx);
  }
  if (set.HeadingLines == 1) {
    hooks.Phase("Heading lines");
    DrawHeadingLines(ctx);
  }
  hooks.Phase("Outlines");
  DrawOutlines(ctx);
  if (gridLines && (set.SquareFigures == 1 || set.FieldLetters == 1)) {
    hooks.Phase("Locator labels");
    DrawLocatorLabels(ctx);
  }

  if (s.PrintToo == 1) {
    hooks.Phase("Print");
    hooks.PrintCompletion();
  }

  hooks.Phase("Legend");
  DrawLegend(ctx);

  hooks.SetStartCaption(false);
  s.StopDraw = true;
  hooks.CommandEvent(CmdEvent::RunEnds);
  s.MaxDist = 32000;
  s.CosLimit = -0.9999;
  ctx.ClearStatus();
  s.PenUp = 1;
  hooks.Phase("");
}

}  // namespace vornel
