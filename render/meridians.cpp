// The graticule: meridians every 20 degrees, parallels every 15, sampled
// at one-degree steps.
#include "render/layers.h"

namespace vornel {

void DrawMeridians(DrawContext& ctx) {
  MapPainter& painter = ctx.painter;
  ctx.ProcessEvents();
  // Grey lines on the picture; dotted ones on paper.
  if (Surface* page = painter.Page()) page->SetPenStyle(PenStyle::Dot);
  painter.SetForeColor(ctx.set.MeridianColor);

  // The 29 lines count as 27 steps: meridians 0..63 %, parallels 63..100 %.
  // Meridians stop 5 degrees short of the poles; 180 is drawn, -180 is not.
  for (int lon = -160; lon <= 180; lon += 20) {
    painter.StartLine();
    for (int lat = -85; lat <= 85; ++lat) {
      if (ctx.Stopped()) return;
      painter.LineTo(lat, lon);
    }
    // Each line goes to the picture at once, so that a drawing thread draws
    // it while the next is projected (the queue would hold them all).
    painter.Flush();
    ctx.ProcessEvents();
    ctx.Status(ProgressText("Meridians ", ((lon + 160) / 20.0) / 27 * 100));
  }

  // Each parallel runs one degree past 180 so that the circle closes.
  for (int lat = -75; lat <= 75; lat += 15) {
    painter.StartLine();
    for (int lon = -180; lon <= 181; ++lon) {
      if (ctx.Stopped()) return;
      painter.LineTo(lat, lon);
    }
    painter.Flush();
    ctx.ProcessEvents();
    ctx.Status(ProgressText("Meridians ", (17 + (lat + 75) / 15.0) / 27 * 100));
  }

  if (Surface* page = painter.Page()) page->SetPenStyle(PenStyle::Solid);
}

}  // namespace vornel
