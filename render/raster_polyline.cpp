// The raster picture's polylines: the pen protocol of dots and lines, the
// open polyline and its provisional last vertex, and the plotting rules
// the drawing thread applies to queued points.
#include "render/raster_surface.h"

#include "render/raster_pixels.h"

#include <algorithm>
#include <cmath>

namespace vornel {

namespace {
// A polyline vertex is left out only while it, and every vertex left out
// since the last one kept, lies within this distance (device pixels) of the
// segment drawn in their place. Lines are drawn with area coverage, so a
// move this small changes a pixel by a tenth of the ink at most.
constexpr double kMergeTolerance = 0.1;
}  // namespace

using raster::Finite;

void RasterSurface::Dot(double x, double y) {
  Flush();
  cx_ = x, cy_ = y;
  DotDevice({DeviceX(x), DeviceY(y)});
}

void RasterSurface::DotDevice(Pt d) {
  FinishRun();
  runOpen_ = false;
  if (!Finite(d.x, d.y) || std::abs(d.x) > 1e6 || std::abs(d.y) > 1e6) return;
  if (penWidth_ <= 1) {
    // One whole pixel, crisp, whatever the blending.
    const int px = int(std::floor(d.x)), py = int(std::floor(d.y));
    if (mode_ == DrawMode::Invert) Invert(px, py);
    else Blend(px, py, 256);
    return;
  }
  Disc(d, penWidth_ / 2.0);
}

void RasterSurface::Line(double x1, double y1, double x2, double y2) {
  // A polyline of its own (rim ticks, heading lines); LineTo goes on from
  // it. Queued like points, so a run of lines needs no waiting.
  Queue({RunHeader::StraightLine, false, 0, 0, 0, DeviceX(x1), DeviceY(y1), DeviceX(x2), DeviceY(y2)});
  cx_ = x2, cy_ = y2;
}

void RasterSurface::MoveTo(double x, double y) {
  Flush();
  cx_ = x, cy_ = y;
  runOpen_ = false;
}

void RasterSurface::LineTo(double x, double y) {
  Sync();
  if (!runOpen_) StartRun({DeviceX(cx_), DeviceY(cy_)});
  cx_ = x, cy_ = y;
  Extend({DeviceX(x), DeviceY(y)});
}

void RasterSurface::StartRun(Pt d) {
  FinishRun();
  anchor_ = d;
  tipPending_ = false;
  merged_.clear();
  dash_ = 0;
  runOpen_ = true;
}

inline void RasterSurface::Extend(Pt d) {
  if (tipPending_) {
    // Dense outlines put many vertices on one pixel. The last vertex is
    // provisional: the new one replaces it while the segment from the
    // anchor to the new one passes within tolerance of it and of all it
    // replaced before.
    if (merge_ && merged_.size() < kMaxMerged) {
      // Squared distances from the segment anchor-d, set up once for all.
      constexpr double tol2 = kMergeTolerance * kMergeTolerance;
      const double ax = anchor_.x, ay = anchor_.y, dx = d.x - ax, dy = d.y - ay;
      const double len2 = dx * dx + dy * dy, inv = len2 > 0 ? 1 / len2 : 0;
      auto near = [&](Pt p) {
        const double px = p.x - ax, py = p.y - ay;
        double t = (px * dx + py * dy) * inv;
        t = std::min(std::max(t, 0.0), 1.0);
        const double ex = px - t * dx, ey = py - t * dy;
        return ex * ex + ey * ey <= tol2;
      };
      bool ok = near(tip_);
      for (size_t i = 0; ok && i < merged_.size(); ++i) ok = near(merged_[i]);
      if (ok) {
        merged_.push_back(tip_);
        tip_ = d;
        return;
      }
    }
    Segment(anchor_, tip_, false);
    anchor_ = tip_;
    merged_.clear();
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
  merged_.clear();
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
      merged_.clear();
      dash_ = 0;
      continue;
    }
    if (run.kind == RunHeader::LayMask) {
      FinishRun();
      Lay(run.colour);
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
