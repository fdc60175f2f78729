#include "render/primitives.h"

#include <cmath>

#include "geo/numbers.h"
#include "geo/projection.h"

namespace vornel {

namespace {
int16_t RoundBound(double v) { return static_cast<int16_t>(std::lround(v)); }
bool Landscape(const Surface& page) { return page.DeviceHeight() < page.DeviceWidth(); }
}  // namespace

void SetUpSurfaces(DrawContext& ctx) {
  MapState& s = ctx.s;
  ctx.screen.ResizeTwips(s.Settings.MapWindowSize);
  const double S = 1.2 * s.Settings.RangeKm;
  bool landscape = false;
  if (ctx.printer) {
    double w = ctx.printer->DeviceWidth(), h = ctx.printer->DeviceHeight();
    if (w > 0 && h > 0) {
      double aspect = h / w;
      landscape = aspect < 1;
      s.PageAspect = landscape ? 1 / aspect : aspect;
    }
  }
  s.MaxDist = std::sqrt(2 * S * S) * 1.1;
  if (s.PrintToo == 1 && ctx.printer) {
    const double shortSide = 1.44 * s.Settings.RangeKm;
    const double longSide = shortSide * s.PageAspect;
    const int16_t longMin = longSide >= 32000 ? -32000 : RoundBound(-longSide);
    const int16_t longMax = longSide >= 32000 ? 32000 : RoundBound(longSide);
    if (landscape) {
      s.ClipXMin = longMin;
      s.ClipXMax = longMax;
      s.ClipYMin = RoundBound(-shortSide);
      s.ClipYMax = RoundBound(shortSide);
      ctx.printer->SetScale(-S * s.PageAspect, S, S * s.PageAspect, -S);
    } else {
      s.ClipXMin = RoundBound(-shortSide);
      s.ClipXMax = RoundBound(shortSide);
      s.ClipYMin = longMin;
      s.ClipYMax = longMax;
      ctx.printer->SetScale(-S, S * s.PageAspect, S, -S * s.PageAspect);
    }
  }
  ctx.screen.SetScale(-S, S, S, -S);
  s.MapRadius = S / 1.2;
}

void PlotScreen(DrawContext& ctx) {
  MapState& s = ctx.s;
  if (!ctx.screen.FitsDevice(s.ProjX, s.ProjY)) {
    s.PenUp = 1;
    return;
  }
  if (s.PenUp == 1) {
    s.PenUp = 0;
    ctx.screen.Dot(s.ProjX, s.ProjY);
  } else {
    ctx.screen.LineTo(s.ProjX, s.ProjY);
  }
}

void PlotPrinter(DrawContext& ctx) {
  MapState& s = ctx.s;
  Surface* page = ctx.printer;
  if (!page) return;
  if (s.ProjX < s.ClipXMin || s.ProjX > s.ClipXMax || s.ProjY < s.ClipYMin || s.ProjY > s.ClipYMax ||
      !page->FitsDevice(s.ProjX, s.ProjY)) {
    s.PrnPenUp = 1;
    return;
  }
  if (s.PrnPenUp == 1) {
    s.PrnPenUp = 0;
    page->Dot(s.ProjX, s.ProjY);
  } else {
    page->LineTo(s.ProjX, s.ProjY);
  }
}

bool InPrinterLabelBox(const DrawContext& ctx, double x, double y) {
  if (!ctx.printer) return false;
  const double R = ctx.s.MapRadius, A = ctx.s.PageAspect;
  if (Landscape(*ctx.printer)) return -R < y && y < R && -R * A < x && x < R * A;
  return -R < x && x < R && -R * A < y && y < R * A;
}

namespace {
void CentredOn(Surface& surface, double x, double y, const std::string& text) {
  const double w = surface.TextWidth(text);
  const double h = surface.TextHeight(text);
  const double left = x - w / 2, top = y + h / 2;
  if (!surface.FitsDevice(left, top)) return;  // an overflow abandons the label
  surface.MoveTo(left, top);
  surface.Print(text);
}
}  // namespace

void DrawCentredText(DrawContext& ctx, const std::string& text) {
  const double x = ctx.s.ProjX, y = ctx.s.ProjY;
  CentredOn(ctx.screen, x, y, text);
  if (Surface* page = ctx.Page(); page && InPrinterLabelBox(ctx, x, y)) CentredOn(*page, x, y, text);
}

void StartLine(MapState& s) {
  s.PenUp = 1;
  s.PrnPenUp = 1;
}

bool PlotVertex(DrawContext& ctx, double lat, double lon) {
  int flag = 0;
  ProjectPoint(ctx.s, lat, lon, flag);
  if (flag >= 900) return false;
  PlotScreen(ctx);
  if (ctx.s.PrintToo == 1) PlotPrinter(ctx);
  return true;
}

std::string ProgressText(const std::string& word, double percent) {
  return word + FormatNumber(percent, "##0") + " %";
}

}  // namespace vornel
