// The caller's tracing done ahead on another thread: the pen rules, the
// merge test and the device positions of PlotTraced for runs of points,
// the steps it would queue written down, so that the caller only queues
// them. A run is traced as going on from the run before it; the caller
// queues the traced steps from the first point where its own tracing is
// the same as the thread's, and traces up to there itself.
#include "render/raster_surface.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace vornel {

namespace {
bool Same(Pt a, Pt b) {
  return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
         std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y);
}
}  // namespace

// A run traced ahead: the steps, and the course before every kCheckEvery-th
// point with the steps written before it; the course after the run, its
// last point that fits, and the pen after it.
struct RasterSurface::AheadRun : TracedRun {
  static constexpr size_t kCheckEvery = 64;
  // A point at most queues a segment (two steps) and a dot.
  static constexpr size_t kMaxSteps = 3 * RunTracer::kMaxRun;
  struct Check {
    Course course;
    size_t step;
  };
  const RasterSurface* owner = nullptr;
  TraceSetup setup{};
  size_t count = 0, steps = 0;
  std::unique_ptr<Step[]> step{new Step[kMaxSteps]};
  Check checks[(RunTracer::kMaxRun + kCheckEvery - 1) / kCheckEvery];
  Course end;
  ptrdiff_t lastFit = -1;
  bool penUp = false;
};

class RasterSurface::AheadTracer : public RunTracer {
 public:
  AheadTracer(const RasterSurface& owner, TraceSetup setup) : owner_(owner), setup_(setup) {
    course_.tracer.merger.Enable(setup.merging);
  }
  std::unique_ptr<TracedRun> NewRun() const override { return std::make_unique<AheadRun>(); }

  // PlotTraced without lending, its steps into the run.
  bool Trace(const PlotPoint* points, size_t count, bool penUp, TracedRun& traced) override {
    AheadRun& run = static_cast<AheadRun&>(traced);
    run.owner = &owner_;
    run.setup = setup_;
    run.count = count;
    Course& c = course_;
    Tracer& r = c.tracer;
    Step* const out = run.step.get();
    size_t k = 0;
    Pt stepAt = c.stepAt;
    auto queue = [&](Pt a, Pt b, bool last) {
      if (!Same(a, stepAt)) out[k++] = {a.x, a.y, Step::From};
      out[k++] = {b.x, b.y, uint8_t(Step::To | (last ? Step::Last : 0) | (r.dashPending ? Step::Fresh : 0))};
      r.dashPending = false;
      stepAt = b;
    };
    __m128d current = _mm_set_pd(c.current.y, c.current.x);
    const __m128d corner = _mm_set_pd(setup_.top, setup_.left), scale = _mm_set_pd(setup_.scaleY, setup_.scaleX);
    const __m128d low = _mm_set1_pd(-32768), high = _mm_set1_pd(32767);
    bool up = penUp, fits = false;
    run.lastFit = -1;
    for (size_t i = 0; i < count; ++i) {
      const PlotPoint& p = points[i];
      if (i % AheadRun::kCheckEvery == 0) {
        AheadRun::Check& check = run.checks[i / AheadRun::kCheckEvery];
        check.course.tracer = r;
        check.course.current = {_mm_cvtsd_f64(current), _mm_cvtsd_f64(_mm_unpackhi_pd(current, current))};
        check.course.stepAt = stepAt;
        check.course.up = up | p.lift;
        check.step = k;
      }
      const __m128d v = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&p.x), corner), scale);
      fits = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(v, low), _mm_cmple_pd(v, high))) == 3;
      if (p.lift) up = true;
      if (!fits) {
        up = true;
        continue;
      }
      run.lastFit = ptrdiff_t(i);
      const Pt d{_mm_cvtsd_f64(v), _mm_cvtsd_f64(_mm_unpackhi_pd(v, v))};
      if (up) {
        up = false;
        // FinishRun, then the dot.
        if (r.runOpen && r.tipPending) {
          queue(r.anchor, r.tip, true);
          r.anchor = r.tip;
          r.tipPending = false;
          r.merger.Reset();
        }
        r.runOpen = false;
        out[k++] = {d.x, d.y, Step::DotAt};
        stepAt = d;
      } else {
        if (!r.runOpen) {
          // StartRun from the current point.
          r.anchor = {_mm_cvtsd_f64(current), _mm_cvtsd_f64(_mm_unpackhi_pd(current, current))};
          r.tipPending = false;
          r.merger.Reset();
          r.dash = 0;
          r.dashPending = true;
          r.runOpen = true;
        }
        // Extend.
        if (!r.tipPending || !r.merger.Absorbs(r.anchor, r.tip, d)) {
          if (r.tipPending) {
            queue(r.anchor, r.tip, false);
            r.anchor = r.tip;
            r.merger.Reset();
          }
          r.tipPending = true;
        }
        r.tip = d;
      }
      current = v;
    }
    c.current = {_mm_cvtsd_f64(current), _mm_cvtsd_f64(_mm_unpackhi_pd(current, current))};
    c.stepAt = stepAt;
    c.up = !fits;
    run.steps = k;
    run.end = c;
    run.penUp = !fits;
    return !fits;
  }

 private:
  const RasterSurface& owner_;
  const TraceSetup setup_;
  Course course_;  // after the last run traced
};

RasterSurface::TraceSetup RasterSurface::Setup() const {
  return {scale_.Left(), scale_.Top(), scale_.ScaleX(), scale_.ScaleY(), tracers_[0].merger.Enabled()};
}

std::unique_ptr<RunTracer> RasterSurface::NewTracer() {
  if (!Traces()) return nullptr;
  return std::make_unique<AheadTracer>(*this, Setup());
}

bool RasterSurface::Follows(const Course& course, bool up) const {
  // Lent, the polyline is the drawing thread's; before any step since the
  // last Sync, the next segment starts with its point.
  if (lent_ || !stepping_ || up != course.up || !Same(stepAt_, course.stepAt)) return false;
  const Tracer& r = tracers_[0];
  const Tracer& t = course.tracer;
  if (r.runOpen != t.runOpen || r.dashPending != t.dashPending) return false;
  // The dotted pen's travel: the drawing thread's, unless no segment went
  // since the polyline began.
  if (r.dashPending && std::bit_cast<uint64_t>(r.dash) != std::bit_cast<uint64_t>(t.dash)) return false;
  // Without an open polyline the next point starts one from the current
  // point (or is a dot); with one, the current point is its tip.
  if (!r.runOpen) return Same({DeviceX(pen_.x), DeviceY(pen_.y)}, course.current);
  if (r.tipPending != t.tipPending || !Same(r.anchor, t.anchor) || !r.merger.SameState(t.merger)) return false;
  return !r.tipPending || Same(r.tip, t.tip);
}

void RasterSurface::PushSteps(const Step* steps, size_t count) {
  static_assert(kChunk % kIdleSteps == 0);
  while (count > 0) {
    if (!stepsOpen_) OpenSteps();
    // Up to where Push would hand the chunk over.
    const size_t n = chunk_.steps.size(), take = std::min(count, kIdleSteps - n % kIdleSteps);
    chunk_.steps.insert(chunk_.steps.end(), steps, steps + take);
    steps += take, count -= take;
    const size_t now = n + take;
    if (now >= kChunk || (now % kIdleSteps == 0 && drawn_.load(std::memory_order_relaxed) == queued_)) Submit();
  }
}

bool RasterSurface::PlotRunTraced(const PlotPoint* points, size_t count, const TracedRun& traced, bool& penUp) {
  const AheadRun& run = static_cast<const AheadRun&>(traced);
  if (count == 0 || !Traces() || run.owner != this || run.count != count || !(run.setup == Setup())) return false;
  // The caller traces a stretch of points at a time until its course is
  // the thread's (most runs: at once), and queues the thread's steps from
  // there on; it lends no polyline meanwhile.
  bool up = penUp;
  keep_ = true;
  for (size_t at = 0, c = 0; at < count; at += AheadRun::kCheckEvery, ++c) {
    const AheadRun::Check& check = run.checks[c];
    if (Follows(check.course, up | points[at].lift)) {
      PushSteps(run.step.get() + check.step, run.steps - check.step);
      Tracer& r = Own();
      const double dash = r.dash;
      r = run.end.tracer;
      if (!r.dashPending) r.dash = dash;  // the drawing thread's travel comes back at Sync
      stepAt_ = run.end.stepAt;
      if (run.lastFit >= ptrdiff_t(at)) pen_.x = points[run.lastFit].x, pen_.y = points[run.lastFit].y;
      streamed_ = true;
      up = run.penUp;
      break;
    }
    PlotTraced(points + at, std::min(AheadRun::kCheckEvery, count - at), up);
  }
  keep_ = false;
  penUp = up;
  return true;
}

}  // namespace vornel
