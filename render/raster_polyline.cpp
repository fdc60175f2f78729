// The raster picture's polylines: the pen protocol of dots and lines, the
// open polyline and its provisional last vertex, and the plotting rules
// the drawing threads apply to queued points.
#include "render/raster_surface.h"

#include "render/raster_pixels.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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
  if (pen_.width > 1) return WideDot(t, d);
  // One whole pixel, crisp, whatever the blending. The floors as
  // int(std::floor(v)) gives them (|v| <= 1e6), without the library call.
  const int ix = int(d.x), iy = int(d.y);
  const int px = ix - (d.x < ix), py = iy - (d.y < iy);
  if (!Mine(py, t.band)) return;
  if (pen_.mode == DrawMode::Invert) Invert(px, py);
  else Blend(px, py, 256);
}

void RasterSurface::WideDot(Target t, Pt d) {
  const double r = pen_.width / 2.0;
  ForOwnedRows(int(std::floor(d.y - r - 1)), int(std::ceil(d.y + r + 1)), t.band,
               [&](int lo, int hi) { Disc(d, r, lo, hi); });
}

void RasterSurface::Line(double x1, double y1, double x2, double y2) {
  // A polyline of its own (rim ticks, heading lines); LineTo goes on from
  // it. Queued like points, so a run of lines needs no waiting.
  if (Traces()) {
    Tracer& r = Own();
    FinishTraced();
    lent_ = false;
    r.anchor = {DeviceX(x1), DeviceY(y1)};
    r.tip = {DeviceX(x2), DeviceY(y2)};
    r.tipPending = true;
    r.runOpen = true;
    r.merger.Reset();
    r.dash = 0;
    r.dashPending = true;
    pen_.x = x2, pen_.y = y2;
    streamed_ = true;
    return;
  }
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
  r.dashPending = t.band == kTraced;
  r.runOpen = true;
}

template <bool Queued>
inline void RasterSurface::Extend(Target t, Pt d) {
  Tracer& r = t.tracer;
  if (r.tipPending) {
    if (r.merger.Absorbs(r.anchor, r.tip, d)) {
      r.tip = d;
      return;
    }
    if constexpr (Queued) QueueSegment(r, r.anchor, r.tip, false);
    else Segment(t, r.anchor, r.tip, false);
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

template <bool Queued>
void RasterSurface::FinishRun(Target t) {
  Tracer& r = t.tracer;
  if (!r.runOpen || !r.tipPending) return;
  if constexpr (Queued) QueueSegment(r, r.anchor, r.tip, true);
  else Segment(t, r.anchor, r.tip, true);
  r.anchor = r.tip;
  r.tipPending = false;
  r.merger.Reset();
}

void RasterSurface::Execute(Chunk& chunk, Target t) {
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
    if (run.kind == RunHeader::Steps) {
      Step* steps = chunk.steps.data() + run.from;
      if (run.lent && t.band >= 0 && bandCount_ > 1) {
        const size_t end = chunk.stepBase + run.from + run.count;
        if (t.band == 0) {
          ExecuteSteps<true>(steps, run.count, 0);
          leadAt_.store(end, std::memory_order_release);
          leadAt_.notify_all();
          continue;
        }
        AwaitLead(end);
      }
      if (vex_) ExecuteStepsVex(steps, run.count, t.band);
      else ExecuteSteps(steps, run.count, t.band);
      continue;
    }
    if (run.kind == RunHeader::LayMask || run.kind == RunHeader::Lay) {
      if (run.kind == RunHeader::LayMask) FinishRun(t);
      if (t.band < 0) {
        Lay(run.color);
      } else {
        Lay(bands_[size_t(t.band)], run.color);
      }
      laysDone_.fetch_add(t.band < 0 ? bands_.size() : 1, std::memory_order_release);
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

// ---- the caller's tracing, for one drawing thread ----------------------------

namespace {
bool Same(Pt a, Pt b) {
  return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
         std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y);
}
}  // namespace

void RasterSurface::OpenSteps() {
  if (!stepping_) {
    // The drawing thread is idle since the last Sync: its dotted pen goes
    // on from the caller's.
    stepping_ = true;
    for (Replay& r : replays_) r.tracer.dash = Own().dash;
    stepAt_ = {std::numeric_limits<double>::quiet_NaN(), 0};
  }
  chunk_.runs.push_back({RunHeader::Steps, false, 0, chunk_.steps.size(), 0, 0, 0, 0, 0});
  chunk_.runs.back().lent = lent_;
  stepsOpen_ = true;
  streamed_ = true;
}

void RasterSurface::CloseSteps() {
  if (!stepsOpen_) return;
  RunHeader& run = chunk_.runs.back();
  run.count = chunk_.steps.size() - run.from;
  stepsOpen_ = false;
}

inline void RasterSurface::Push(Pt p, uint8_t op) {
  if (!stepsOpen_) OpenSteps();
  chunk_.steps.push_back({p.x, p.y, op});
  const size_t n = chunk_.steps.size();
  if (n >= kChunk) {
    Submit();
  } else if (n % kIdleSteps == 0 && drawn_.load(std::memory_order_relaxed) == queued_) {
    // The drawing thread has drawn everything: it gets what there is now
    // rather than at a full chunk. Without it the rim and the meridians
    // (a few thousand segments) were drawn only once the legend waited.
    Submit();
  }
}

void RasterSurface::FinishTraced() {
  if (lent_) Push({0, 0}, Step::Finish);
  else FinishRun<true>({Own(), kTraced});
}

inline void RasterSurface::QueueSegment(Tracer& r, Pt a, Pt b, bool last) {
  // Segments of a polyline follow on: each starts where the last ended.
  if (!stepping_ || !Same(a, stepAt_)) Push(a, Step::From);
  Push(b, uint8_t(Step::To | (last ? Step::Last : 0) | (r.dashPending ? Step::Fresh : 0)));
  r.dashPending = false;
  stepAt_ = b;
}

template <bool Lead>
void RasterSurface::ExecuteSteps(Step* steps, size_t count, int band) {
  StepsOn<Lead>(steps, count, band);
}

// The same operations with the AVX encoding: the merge test's arithmetic
// in fewer instructions, the same decisions.
void RasterSurface::ExecuteStepsVex(Step* steps, size_t count, int band) { StepsOn<false>(steps, count, band); }

template <bool Lead>
inline void RasterSurface::StepsOn(Step* steps, size_t count, int band) {
  // Every band walks every step and draws its own rows of each segment
  // (Segment clips to them), so each pixel sees what one band gives it.
  Replay& replay = replays_[size_t(band < 0 ? 0 : band)];
  const Target t{replay.tracer, band};
  Tracer& r = replay.tracer;
  // A segment within one stripe of another band is passed over here, as
  // Segment would (most are, with several bands); the dotted pen's travel
  // must be followed.
  const bool pass = band >= 0 && bandCount_ > 1 && pen_.style != PenStyle::Dot;
  const double m = pen_.width + 2.0, bottom = height_;
  const int* const owner = stripeOwner_.data();
  for (size_t k = 0; k < count; ++k) {
    Step& s = steps[k];
    const Pt p{s.x, s.y};
    if (s.op & Step::To) {
      if (s.op & Step::Fresh) r.dash = 0;
      if (pass) {
        const double lo = std::min(replay.at.y, p.y) - m, hi = std::max(replay.at.y, p.y) + m;
        if (lo >= 0 && hi < bottom) {
          // Its stripes, fewer than the bands, all others'.
          const int s0 = int(lo) >> kStripeShift, s1 = int(hi) >> kStripeShift;
          bool mine = s1 - s0 >= bandCount_ - 1;
          for (int st = s0; !mine && st <= s1; ++st) mine = owner[st] == band;
          if (!mine) {
            replay.at = p;
            continue;
          }
        }
      }
      Segment(t, replay.at, p, (s.op & Step::Last) != 0);
      replay.at = p;
    } else if (s.op & Step::Raw) {
      // A polyline lent to the drawing threads: traced here.
      if constexpr (Lead) {
        // As Extend does, the segment drawn written over the step.
        const bool fresh = !r.runOpen;
        if (fresh) StartRun(t, replay.rawAt);
        replay.rawAt = p;
        uint8_t op = Step::Skip;
        if (r.tipPending) {
          if (r.merger.Absorbs(r.anchor, r.tip, p)) {
            r.tip = p;
            s.op = op;
            continue;
          }
          Segment(t, r.anchor, r.tip, false);
          s.x = r.tip.x, s.y = r.tip.y;
          op = uint8_t(Step::To | (r.freshRun ? Step::Fresh : 0));
          r.freshRun = false;
          replay.at = r.tip;
          r.anchor = r.tip;
          r.merger.Reset();
        }
        if (fresh) r.freshRun = true;
        r.tip = p;
        r.tipPending = true;
        s.op = op;
      } else {
        if (!r.runOpen) StartRun(t, replay.rawAt);
        Extend(t, p);
        replay.rawAt = p;
      }
    } else if (s.op & Step::DotAt) {
      DotDevice(t, p);
      replay.rawAt = p;
      replay.at = p;
    } else if (s.op & Step::Finish) {
      if constexpr (Lead) {
        uint8_t op = Step::Skip;
        if (r.runOpen && r.tipPending) {
          Segment(t, r.anchor, r.tip, true);
          s.x = r.tip.x, s.y = r.tip.y;
          op = uint8_t(Step::To | Step::Last | (r.freshRun ? Step::Fresh : 0));
          r.freshRun = false;
          replay.at = r.tip;
          r.anchor = r.tip;
          r.tipPending = false;
          r.merger.Reset();
        }
        s.op = op;
      } else {
        FinishRun(t);
      }
    } else if (s.op == Step::From) {
      replay.at = p;
    }
  }
}

void RasterSurface::AwaitLead(size_t end) const {
  // A little spinning, then sleeping until the first band has gone on.
  for (int i = 0;; ++i) {
    const size_t at = leadAt_.load(std::memory_order_acquire);
    if (at >= end) return;
    if (i < kAwaitSpins) _mm_pause();
    else leadAt_.wait(at, std::memory_order_acquire);
  }
}

void RasterSurface::PlotTraced(const PlotPoint* points, size_t count, bool& penUp) {
  // Execute's rules for a run of points, on the caller's tracer as the
  // points come.
  const Target t{Own(), kTraced};
  Tracer& r = t.tracer;
  // The current point on the device, both coordinates in one register,
  // and the last point that fitted (the pen's position after the run).
  __m128d current = _mm_set_pd(DeviceY(pen_.y), DeviceX(pen_.x));
  const PlotPoint* lastFit = nullptr;
  const __m128d corner = _mm_set_pd(scale_.Top(), scale_.Left()), scale = _mm_set_pd(scale_.ScaleY(), scale_.ScaleX());
  const __m128d low = _mm_set1_pd(-32768), high = _mm_set1_pd(32767);
  bool up = penUp, fits = false;
  for (size_t i = 0; i < count; ++i) {
    const PlotPoint& p = points[i];
    const __m128d v = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&p.x), corner), scale);
    fits = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(v, low), _mm_cmple_pd(v, high))) == 3;
    if (p.lift) up = true;
    if (!fits) {
      up = true;
      continue;
    }
    lastFit = &p;
    const Pt d{_mm_cvtsd_f64(v), _mm_cvtsd_f64(_mm_unpackhi_pd(v, v))};
    if (up) {
      up = false;
      // A lent polyline is finished by the drawing thread's own dot.
      // (It fits the device: DotDevice would draw it.)
      // With several bands the first band finishes it beforehand, so the
      // others see its last segment as a step of its own.
      if (!lent_) FinishRun<true>(t), r.runOpen = false;
      else if (bandCount_ > 1) Push({0, 0}, Step::Finish);
      Push(d, Step::DotAt);
      // Every drawing thread starts from the dot: the caller's next
      // segment from there needs no From.
      stepAt_ = d;
      lent_ = !keep_ && queued_ - drawn_.load(std::memory_order_relaxed) <= kLendBelow;
      if (lent_ && stepsOpen_) chunk_.runs.back().lent = true;
    } else if (lent_) {
      Push(d, Step::Raw);
    } else {
      if (!r.runOpen) StartRun(t, {_mm_cvtsd_f64(current), _mm_cvtsd_f64(_mm_unpackhi_pd(current, current))});
      Extend<true>(t, d);
    }
    current = v;
  }
  if (lastFit) pen_.x = lastFit->x, pen_.y = lastFit->y;
  streamed_ = true;
  penUp = !fits;
}

}  // namespace vornel
