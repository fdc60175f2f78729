// The graticule: meridians every 20 degrees, parallels every 15, sampled
// at one-degree steps.
#include "geo/projection.h"
#include "render/layers.h"
#include "render/primitives.h"

namespace vornel {

void DrawMeridians(DrawContext& ctx) {
  MapState& s = ctx.s;
  const int32_t color = s.Settings.MeridianColor;
  ctx.ProcessEvents();
  ctx.screen.SetForeColor(color);
  if (Surface* page = ctx.Page()) {
    page->SetPenStyle(PenStyle::Dot);
    page->SetForeColor(color);
  }

  // The 29 lines count as 27 steps: meridians 0..63 %, parallels 63..100 %.
  // Meridians stop 5 degrees short of the poles; 180 is drawn, -180 is not.
  for (int lon = -160; lon <= 180; lon += 20) {
    StartLine(s);
    for (int lat = -85; lat <= 85; ++lat) {
      if (s.StopDraw) return;
      PlotVertex(ctx, lat, lon);
    }
    ctx.ProcessEvents();
    ctx.Status(ProgressText("Meridians ", ((lon + 160) / 20.0) / 27 * 100));
  }

  // Each parallel runs one degree past 180 so that the circle closes.
  for (int lat = -75; lat <= 75; lat += 15) {
    StartLine(s);
    for (int lon = -180; lon <= 181; ++lon) {
      int flag = 0;
      ProjectPoint(s, lat, lon, flag);
      if (s.StopDraw) return;
      if (flag < 900) {
        PlotScreen(ctx);
        if (s.PrintToo == 1) PlotPrinter(ctx);
      }
    }
    ctx.ProcessEvents();
    ctx.Status(ProgressText("Meridians ", (17 + (lat + 75) / 15.0) / 27 * 100));
  }

  if (Surface* page = ctx.Page()) page->SetPenStyle(PenStyle::Solid);
}

}  // namespace vornel
