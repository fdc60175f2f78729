// The raster picture's drawing threads and their queue.
#include "render/raster_surface.h"

#include "machine/processors.h"

#include <emmintrin.h>

#include <algorithm>
#include <system_error>

namespace vornel {

// Outline layers hand over thousands of points per call. Their projection
// and tracing (the caller's work) and their rasterising (ours) overlap:
// PlotRun traces the points into segments, queues them and tells the
// caller the pen state at once; drawing threads draw them in order. Each
// thread walks every segment (and the dotted pen's travel, the same on
// every thread) and rasterises only the rows it owns, so every pixel sees
// the same operations in the same order as on one thread. Every other
// operation first waits until the queue is drawn (Sync), so drawing order
// and state stay as if all ran on the caller's thread.

RasterSurface::~RasterSurface() { StopThreads(); }

void RasterSurface::SetThreaded(bool on) {
  Sync();
  threaded_ = on;
  Relayout();
}

void RasterSurface::SetDrawingThreads(int threads) {
  Sync();
  drawingThreads_ = size_t(std::clamp(threads, 1, int(kMaxBands)));
  Relayout();
}

void RasterSurface::SetBuffered(bool on) {
  Sync();
  buffered_ = on;
  maxInFlight_ = on ? 16 : 4;
}

void RasterSurface::EndThreads() {
  Sync();
  StopThreads();
}

void RasterSurface::Relayout() {
  // The bands change only while no mask waits to be laid (the drawing goes
  // on in the old ones otherwise: the same picture either way).
  const size_t want = threaded_ ? drawingThreads_ : 1;
  if (want == bands_.size()) return;
  for (const Band& band : bands_)
    if (band.count > 0) return;
  StopThreads();
  LayoutBands(want);
}

void RasterSurface::StartThreads() {
  spin_ = buffered_ && UsableProcessors() > int(bands_.size()) + 2;
  const size_t start = first_ + queue_.size();
  try {
    workers_.reserve(bands_.size());
    while (workers_.size() < bands_.size()) {
      const size_t band = workers_.size();
      workers_.push_back(StartThread([this, band, start] { Work(band, start); }));
    }
  } catch (const std::system_error&) {
    // Fewer threads than bands: draw here instead.
    StopThreads();
    threaded_ = false;
  }
}

void RasterSurface::StopThreads() {
  if (workers_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    stopping_.store(true, std::memory_order_relaxed);
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  stop_ = false;
  stopping_.store(false, std::memory_order_relaxed);
}

void RasterSurface::Submit() {
  CloseSteps();
  if (chunk_.runs.empty()) return;
  // What is queued may draw: the picture is no longer sure to be blank
  // (the drawing threads leave blank_ alone).
  blank_ = false;
  if (threaded_ && workers_.empty()) StartThreads();
  if (!threaded_) {
    Execute(chunk_, {Own(), -1});
    chunk_.Clear();
    TakeBack();  // steps queued before the threads failed
    return;
  }
  if (!inFlight_) {
    // The other threads' tracers start where the caller's left off.
    for (size_t i = 1; i < tracers_.size(); ++i) tracers_[i] = tracers_[0];
    inFlight_ = true;
  }
  std::unique_lock<std::mutex> lock(mu_);
  // A few chunks in flight at most: memory stays small if drawing lags.
  done_.wait(lock, [this] { return queue_.size() < maxInFlight_; });
  chunk_.stepBase = stepsQueued_;
  stepsQueued_ += chunk_.steps.size();
  queue_.push_back(std::move(chunk_));
  queued_ = first_ + queue_.size();
  posted_.store(queued_, std::memory_order_relaxed);
  chunk_ = Chunk();
  if (!spare_.empty()) {
    chunk_ = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  if (chunk_.points.capacity() == 0) {
    chunk_.points.reserve(2 * kChunk);
    chunk_.runs.reserve(kChunk / 4);
    chunk_.steps.reserve(kChunk + 2);
  }
  // The chunk went into the queue under the lock, so a thread either sees
  // it when it next tests its wait condition or is already waiting and
  // gets this call: waking without the lock loses nothing.
  wake_.notify_all();
}

void RasterSurface::Queue(const RunHeader& run) {
  CloseSteps();
  chunk_.runs.push_back(run);
  streamed_ = true;
  if (chunk_.runs.size() >= kChunk / 4) Submit();
  if (!threaded_) Sync();
}

void RasterSurface::Sync() {
  if (!streamed_) return;
  Submit();
  if (!workers_.empty()) {
    std::unique_lock<std::mutex> lock(mu_);
    done_.wait(lock, [this] { return queue_.empty(); });
  }
  streamed_ = false;
  inFlight_ = false;
  // Every queued colour is laid; the drawing threads wait for more.
  laysQueued_ = 0;
  laysDone_.store(0, std::memory_order_relaxed);
  TakeBack();
}

void RasterSurface::TakeBack() {
  // The caller's tracer takes over the dotted pen's travel.
  // Every band follows the dotted pen and the lent polyline alike: the
  // first band's are those of all.
  Tracer& r = Own();
  if (stepping_ && !r.dashPending) r.dash = replays_[0].tracer.dash;
  r.dashPending = false;
  stepping_ = false;
  if (lent_) {
    // The lent polyline comes back, as the drawing threads left it.
    r = replays_[0].tracer;
    for (Replay& replay : replays_) replay.tracer.runOpen = replay.tracer.tipPending = false;
    lent_ = false;
  }
}

void RasterSurface::Work(size_t band, size_t next) {
  // Chunks from number `next` on; the last thread done with a chunk gives
  // it back.
  const Target target{tracers_[band], int(band)};
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (spin_ && !stop_ && next >= first_ + queue_.size()) {
      // The next chunk usually follows within a fraction of a millisecond.
      lock.unlock();
      for (int i = 0; i < kSpins && posted_.load(std::memory_order_relaxed) <= next &&
                      !stopping_.load(std::memory_order_relaxed);
           ++i)
        _mm_pause();
      lock.lock();
    }
    wake_.wait(lock, [&] { return stop_ || next < first_ + queue_.size(); });
    if (next >= first_ + queue_.size()) return;  // stopping
    Chunk& chunk = queue_[next - first_];
    lock.unlock();
    Execute(chunk, target);
    lock.lock();
    ++next;
    ++chunk.done;
    bool freed = false;
    while (!queue_.empty() && queue_.front().done == bands_.size()) {
      Chunk done = std::move(queue_.front());
      queue_.pop_front();
      ++first_;
      done.Clear();
      spare_.push_back(std::move(done));
      freed = true;
    }
    if (freed) {
      drawn_.store(first_, std::memory_order_relaxed);
      done_.notify_all();
    }
  }
}

void RasterSurface::PlotRun(const PlotPoint* points, size_t count, bool& penUp) {
  if (count == 0) return;
  if (Traces()) {
    PlotTraced(points, count, penUp);
    return;
  }
  CloseSteps();
  // Queued for drawing as they are; the pen and the current point are
  // known at once: after the last point the pen is down if it fits and
  // lifted if not, and the current point is the last point that fits.
  // The device positions are worked out here (this path is taken without
  // drawing threads: the caller traces for them).
  chunk_.runs.push_back({RunHeader::Points, penUp, 0, chunk_.points.size(), count, DeviceX(pen_.x), DeviceY(pen_.y), 0, 0});
  const size_t from = chunk_.points.size();
  chunk_.points.resize(from + count);
  DevicePoint* out = chunk_.points.data() + from;
  // The mapping in locals: the stores into the chunk cannot change them.
  // x and y go together, (p - corner) * scale in both lanes: DeviceX and
  // DeviceY to the bit, and InDeviceRange's test (NaN fails it).
  const __m128d corner = _mm_set_pd(scale_.Top(), scale_.Left()), scale = _mm_set_pd(scale_.ScaleY(), scale_.ScaleX());
  const __m128d low = _mm_set1_pd(-32768), high = _mm_set1_pd(32767);
  auto device = [&](const PlotPoint& p, DevicePoint& d) {
    const __m128d v = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&p.x), corner), scale);
    const bool f = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(v, low), _mm_cmple_pd(v, high))) == 3;
    _mm_storeu_pd(&d.x, v);
    d.lift = p.lift, d.fits = f;
    return f;
  };
  double lastX = pen_.x, lastY = pen_.y;
  bool fits = false;
  for (size_t i = 0; i < count; ++i) {
    fits = device(points[i], out[i]);
    if (fits) lastX = points[i].x, lastY = points[i].y;
  }
  pen_.x = lastX, pen_.y = lastY;
  streamed_ = true;
  penUp = !fits;
  if (chunk_.points.size() >= kChunk) Submit();
  if (!threaded_) Sync();
}

}  // namespace vornel
