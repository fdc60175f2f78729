// The raster picture's drawing thread and its queue.
#include "render/raster_surface.h"

#include <system_error>

namespace vornel {

// Outline layers hand over thousands of points per call. Their projection
// (the caller's work) and their rasterising (ours) overlap: PlotRun queues
// the points and tells the caller the pen state at once; a second thread
// draws them in order. Every other operation first waits until the queue
// is drawn (Sync), so drawing order and state stay as if all ran on one
// thread.

RasterSurface::~RasterSurface() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void RasterSurface::SetThreaded(bool on) {
  Sync();
  threaded_ = on;
}

void RasterSurface::Submit() {
  if (chunk_.runs.empty()) return;
  if (threaded_ && !worker_.joinable()) {
    try {
      worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      threaded_ = false;  // no thread to be had: draw here
    }
  }
  if (!worker_.joinable() || !threaded_) {
    Execute(chunk_);
    chunk_.Clear();
    return;
  }
  std::unique_lock<std::mutex> lock(mu_);
  // A few chunks in flight at most: memory stays small if drawing lags.
  done_.wait(lock, [this] { return queue_.size() < 4; });
  queue_.push_back(std::move(chunk_));
  chunk_ = Chunk();
  if (!spare_.empty()) {
    chunk_ = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  if (chunk_.points.capacity() == 0) {
    chunk_.points.reserve(2 * kChunk);
    chunk_.runs.reserve(kChunk / 4);
  }
  // The chunk went into the queue under the lock, so the worker either
  // sees it when it next tests its wait condition or is already waiting
  // and gets this call: waking it without the lock loses nothing.
  wake_.notify_one();
}

void RasterSurface::Queue(const RunHeader& run) {
  chunk_.runs.push_back(run);
  streamed_ = true;
  if (chunk_.runs.size() >= kChunk / 4) Submit();
  if (!threaded_) Sync();
}

void RasterSurface::Sync() {
  if (!streamed_) return;
  Submit();
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> lock(mu_);
    done_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }
  streamed_ = false;
}

void RasterSurface::Work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping
    Chunk chunk = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    Execute(chunk);
    chunk.Clear();
    lock.lock();
    spare_.push_back(std::move(chunk));
    busy_ = false;
    done_.notify_all();
  }
}

void RasterSurface::PlotRun(const PlotPoint* points, size_t count, bool& penUp) {
  if (count == 0) return;
  // Queued for drawing as they are; the pen and the current point are
  // known at once: after the last point the pen is down if it fits and
  // lifted if not, and the current point is the last point that fits.
  // The device positions are worked out here, which shortens the drawing
  // thread's share of the work.
  chunk_.runs.push_back({RunHeader::Points, penUp, 0, chunk_.points.size(), count, DeviceX(pen_.x), DeviceY(pen_.y), 0, 0});
  const size_t from = chunk_.points.size();
  chunk_.points.resize(from + count);
  DevicePoint* out = chunk_.points.data() + from;
  // The mapping in locals: the stores into the chunk cannot change them.
  const double x1 = scale_.Left(), y1 = scale_.Top(), sx = scale_.ScaleX(), sy = scale_.ScaleY();
  double lastX = pen_.x, lastY = pen_.y;
  bool fits = false;
  for (size_t i = 0; i < count; ++i) {
    const PlotPoint& p = points[i];
    const double dx = (p.x - x1) * sx, dy = (p.y - y1) * sy;  // DeviceX, DeviceY
    fits = InDeviceRange(dx, dy);
    out[i] = DevicePoint(dx, dy, p.lift, fits);
    if (fits) lastX = p.x, lastY = p.y;
  }
  pen_.x = lastX, pen_.y = lastY;
  streamed_ = true;
  penUp = !fits;
  if (chunk_.points.size() >= kChunk) Submit();
  if (!threaded_) Sync();
}

}  // namespace vornel
