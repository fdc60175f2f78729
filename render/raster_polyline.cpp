// The raster picture's polylines: the pen protocol of dots and lines, the
// open polyline and its provisional last vertex, and the plotting rules
// the drawing thread applies to queued points.
#include "render/raster_surface.h"

#include "render/raster_pixels.h"

#include <algorithm>
#include <cmath>

namespace vornel {

using raster::Finite;

void RasterSurface::Dot(double x, double y) {
  Flush();
  pen_.x = x, pen_.y = y;
  DotDevice({DeviceX(x), DeviceY(y)});
}

void RasterSurface::DotDevice(Pt d) {
  FinishRun();
  runOpen_ = false;
  if (!Finite(d.x, d.y) || std::abs(d.x) > 1e6 || std::abs(d.y) > 1e6) return;
  if (pen_.width <= 1) {
    // One whole pixel, crisp, whatever the blending.
    const int px = int(std::floor(d.x)), py = int(std::floor(d.y));
    if (pen_.mode == DrawMode::Invert) Invert(px, py);
    else Blend(px, py, 256);
    return;
  }
  Disc(d, pen_.width / 2.0);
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
  runOpen_ = false;
}

void RasterSurface::LineTo(double x, double y) {
  Sync();
  if (!runOpen_) StartRun({DeviceX(pen_.x), DeviceY(pen_.y)});
  pen_.x = x, pen_.y = y;
  Extend({DeviceX(x), DeviceY(y)});
}

void RasterSurface::StartRun(Pt d) {
  FinishRun();
  anchor_ = d;
  tipPending_ = false;
  merger_.Reset();
  dash_ = 0;
  runOpen_ = true;
}

inline void RasterSurface::Extend(Pt d) {
  if (tipPending_) {
    if (merger_.Absorbs(anchor_, tip_, d)) {
      tip_ = d;
      return;
    }
    Segment(anchor_, tip_, false);
    anchor_ = tip_;
    merger_.Reset();
  }
  tip_ = d;
  tipPending_ = true;
}

void RasterSurface::Flush() {
  Sync();
  FinishRun();
}

void RasterSurface::FinishRun() {
  if (!runOpen_ || !tipPending_) return;
  Segment(anchor_, tip_, true);
  anchor_ = tip_;
  tipPending_ = false;
  merger_.Reset();
}

void RasterSurface::Execute(const Chunk& chunk) {
  // The picture's plotting rules, point by point, as PlotRun promised them.
  for (const RunHeader& run : chunk.runs) {
    if (run.kind == RunHeader::StraightLine) {
      FinishRun();
      anchor_ = {run.cx, run.cy};
      tip_ = {run.x2, run.y2};
      tipPending_ = true;
      runOpen_ = true;
      merger_.Reset();
      dash_ = 0;
      continue;
    }
    if (run.kind == RunHeader::LayMask) {
      FinishRun();
      Lay(run.color);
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
        DotDevice(d);
      } else {
        if (!runOpen_) StartRun({cx, cy});
        Extend(d);
      }
      cx = d.x, cy = d.y;
    }
  }
}

}  // namespace vornel
