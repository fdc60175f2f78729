// The raster picture's polylines: the pen protocol of dots and lines, the
// open polyline and its provisional last vertex, and the plotting rules
// the drawing threads apply to queued points.
#include "render/raster_surface.h"

#include "render/raster_pixels.h"

#include <algorithm>
#include <cmath>

namespace vornel {

using raster::Finite;

void RasterSurface::Dot(double x, double y) {
  Flush();
  blank_ = false;
  pen_.x = x, pen_.y = y;
  DotDevice({Own(), -1}, {DeviceX(x), DeviceY(y)});
}

void RasterSurface::DotDevice(Target t, Pt d) {
  FinishRun(t);
  t.tracer.runOpen = false;
  if (!Finite(d.x, d.y) || std::abs(d.x) > 1e6 || std::abs(d.y) > 1e6) return;
  if (pen_.width <= 1) {
    // One whole pixel, crisp, whatever the blending.
    const int px = int(std::floor(d.x)), py = int(std::floor(d.y));
    if (!Mine(py, t.band)) return;
    if (pen_.mode == DrawMode::Invert) Invert(px, py);
    else Blend(px, py, 256);
    return;
  }
  const double r = pen_.width / 2.0;
  ForOwnedRows(int(std::floor(d.y - r - 1)), int(std::ceil(d.y + r + 1)), t.band,
               [&](int lo, int hi) { Disc(d, r, lo, hi); });
}

void RasterSurface::Line(double x1, double y1, double x2, double y2) {
  // A polyline of its own (rim ticks, heading lines); LineTo goes on from
  // it. Queued like points, so a run of lines needs no waiting.
  Queue({RunHeader::StraightLine, false, 0, 0, 0, DeviceX(x1), DeviceY(y1), DeviceX(x2), DeviceY(y2)});
  pen_.x = x2, pen_.y = y2;
}

void RasterSurface::MoveTo(double x, double y) {
  Flush();
  pen_.x = x, pen_.y = y;
  Own().runOpen = false;
}

void RasterSurface::LineTo(double x, double y) {
  Sync();
  blank_ = false;
  const Target t{Own(), -1};
  if (!t.tracer.runOpen) StartRun(t, {DeviceX(pen_.x), DeviceY(pen_.y)});
  pen_.x = x, pen_.y = y;
  Extend(t, {DeviceX(x), DeviceY(y)});
}

void RasterSurface::StartRun(Target t, Pt d) {
  FinishRun(t);
  Tracer& r = t.tracer;
  r.anchor = d;
  r.tipPending = false;
  r.merger.Reset();
  r.dash = 0;
  r.runOpen = true;
}

inline void RasterSurface::Extend(Target t, Pt d) {
  Tracer& r = t.tracer;
  if (r.tipPending) {
    if (r.merger.Absorbs(r.anchor, r.tip, d)) {
      r.tip = d;
      return;
    }
    Segment(t, r.anchor, r.tip, false);
    r.anchor = r.tip;
    r.merger.Reset();
  }
  r.tip = d;
  r.tipPending = true;
}

void RasterSurface::Flush() {
  Sync();
  FinishRun({Own(), -1});
}

void RasterSurface::FinishRun(Target t) {
  Tracer& r = t.tracer;
  if (!r.runOpen || !r.tipPending) return;
  Segment(t, r.anchor, r.tip, true);
  r.anchor = r.tip;
  r.tipPending = false;
  r.merger.Reset();
}

void RasterSurface::Execute(const Chunk& chunk, Target t) {
  // The picture's plotting rules, point by point, as PlotRun promised them.
  Tracer& r = t.tracer;
  for (const RunHeader& run : chunk.runs) {
    if (run.kind == RunHeader::StraightLine) {
      FinishRun(t);
      r.anchor = {run.cx, run.cy};
      r.tip = {run.x2, run.y2};
      r.tipPending = true;
      r.runOpen = true;
      r.merger.Reset();
      r.dash = 0;
      continue;
    }
    if (run.kind == RunHeader::LayMask) {
      FinishRun(t);
      if (t.band < 0) {
        Lay(run.color);
      } else {
        Lay(bands_[size_t(t.band)], run.color);
      }
      continue;
    }
    double cx = run.cx, cy = run.cy;
    bool penUp = run.penUp;
    const DevicePoint* p = chunk.points.data() + run.from;
    for (size_t i = 0; i < run.count; ++i) {
      if (p[i].lift) penUp = true;
      if (!p[i].fits) {
        penUp = true;
        continue;
      }
      const Pt d{p[i].x, p[i].y};
      if (penUp) {
        penUp = false;
        DotDevice(t, d);
      } else {
        if (!r.runOpen) StartRun(t, {cx, cy});
        Extend(t, d);
      }
      cx = d.x, cy = d.y;
    }
  }
}

}  // namespace vornel
