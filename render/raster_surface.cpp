#include "render/raster_surface.h"

#include "machine/processors.h"
#include "render/png_writer.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace vornel {

namespace {
// A polyline vertex is left out only while it, and every vertex left out
// since the last one kept, lies within this distance (device pixels) of the
// segment drawn in their place. Lines are drawn with area coverage, so a
// move this small changes a pixel by a tenth of the ink at most.
constexpr double kMergeTolerance = 0.1;
constexpr size_t kMaxMerged = 12;
// Points handed to the drawing thread at a time.
constexpr size_t kChunk = 4096;
// The largest picture side: the largest map window (32767 twips) at twice
// the usual resolution fits well within it.
constexpr int kMaxSide = 8192;
// Dotted pen: one pixel drawn, two left, along the line.
constexpr double kDotPeriod = 3;

// dst + (src - dst) * alpha / 256 on each colour channel, two at a time.
inline uint32_t Mix(uint32_t dst, uint32_t src, uint32_t alpha) {
  const uint32_t inv = 256 - alpha;
  const uint32_t rb = (((src & 0xFF00FFu) * alpha + (dst & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu;
  const uint32_t g = (((src & 0x00FF00u) * alpha + (dst & 0x00FF00u) * inv) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// Area of the pixel [c - 0.5, c + 0.5] inside the band [lo, hi], as 0..256.
inline int Overlap(int c, double lo, double hi) {
  const double a = std::max(lo, c - 0.5), b = std::min(hi, c + 0.5);
  return b > a ? int((b - a) * 256 + 0.5) : 0;
}

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Device coordinates are signed 16-bit; NaN fails every test.
inline bool InDeviceRange(double dx, double dy) { return dx >= -32768 && dx <= 32767 && dy >= -32768 && dy <= 32767; }

// floor and ceil to an int, as int(std::floor(v)) gives for every v an int
// holds, without the library's general rounding; values beyond +-1e9 (far
// off any picture) are taken as +-1e9.
inline int FloorInt(double v) {
  v = v < -1e9 ? -1e9 : v > 1e9 ? 1e9 : v;
  const int i = int(v);
  return i - (v < i);
}
inline int CeilInt(double v) {
  v = v < -1e9 ? -1e9 : v > 1e9 ? 1e9 : v;
  const int i = int(v);
  return i + (v > i);
}
}  // namespace

RasterSurface::RasterSurface(double logicalDpi, std::string fontFolder)
    : dpi_(std::isfinite(logicalDpi) && logicalDpi > 0 && logicalDpi < 10000 ? logicalDpi : 96),
      fonts_(std::move(fontFolder)),
      threaded_(UsableProcessors() > 1) {
  // Buffers that grow while drawing are made once, here: no reallocation
  // on the way, and none on the drawing thread.
  merged_.reserve(kMaxMerged + 1);
  chunk_.points.reserve(2 * kChunk);
  chunk_.runs.reserve(kChunk / 4);
  ResizeTwips(15000);
}

int RasterSurface::TwipsToPixels(int twips) const {
  const double px = std::round(twips * dpi_ / 1440.0);
  return px < 1 ? 1 : px > kMaxSide ? kMaxSide : int(px);
}

void RasterSurface::ResizeTwips(int twips) {
  const int side = TwipsToPixels(twips);
  if (side == width_ && side == height_) return;
  Commit();
  width_ = height_ = side;
  pixels_.Assign(size_t(side) * size_t(side), ToPixel(back_));
  blank_ = true;
  blankPixel_ = ToPixel(back_);
  mask_.Assign(pixels_.size(), 0);
  // One more than the pixels: an entry is written before it is counted.
  touched_.Assign(pixels_.size() + 1, 0);
  touchedCount_ = 0;
  UpdateMapping();
}

void RasterSurface::SetScale(double x1, double y1, double x2, double y2) {
  Commit();
  x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
  UpdateMapping();
}

void RasterSurface::UpdateMapping() {
  sx_ = width_ / (x2_ - x1_);
  sy_ = height_ / (y2_ - y1_);
}

bool RasterSurface::FitsDevice(double x, double y) const {
  const double dx = DeviceX(x), dy = DeviceY(y);
  return InDeviceRange(dx, dy);
}

std::span<const uint32_t> RasterSurface::Pixels() {
  Commit();
  return pixels_.View();
}

uint32_t RasterSurface::Pixel(int x, int y) {
  Commit();
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}

void RasterSurface::LoadPixels(const uint32_t* rows, int width, int height, int stride) {
  Commit();
  Wipe();
  if (!rows || width <= 0 || height <= 0 || stride < width) return;
  const int w = std::min(width, width_), h = std::min(height, height_);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = rows + size_t(y) * size_t(stride);
    uint32_t* dst = pixels_.data() + size_t(y) * size_t(width_);
    for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
  }
  blank_ = false;
}

void RasterSurface::Wipe() {
  // A picture nothing was drawn on since it was filled with this colour
  // is left as it is: 4 MB fewer to write at the start of a first run.
  const uint32_t back = ToPixel(back_);
  if (blank_ && blankPixel_ == back) return;
  std::fill(pixels_.begin(), pixels_.end(), back);
  blank_ = true;
  blankPixel_ = back;
}

// ---- state ------------------------------------------------------------------

void RasterSurface::SetForeColor(int32_t bgr) {
  if (bgr == fore_) return;
  // What is drawn so far goes onto the pixels in the old colour, in turn
  // with the queued drawing: the caller need not wait for it.
  Queue({RunHeader::LayMask, false, forePixel_, 0, 0, 0, 0, 0, 0});
  fore_ = bgr;
  forePixel_ = ToPixel(bgr);
}

void RasterSurface::SetBackColor(int32_t bgr) {
  Commit();
  back_ = bgr;
  Wipe();
}

void RasterSurface::SetPenWidth(int pixels) {
  pixels = pixels < 1 ? 1 : pixels > 64 ? 64 : pixels;
  if (pixels == penWidth_) return;
  Commit();
  penWidth_ = pixels;
}

void RasterSurface::SetPenStyle(PenStyle style) {
  if (style == style_) return;
  Commit();
  style_ = style;
}

void RasterSurface::SetDrawMode(DrawMode mode) {
  if (mode == mode_) return;
  Commit();
  mode_ = mode;
}

void RasterSurface::SetAntialiasing(bool on) {
  Commit();
  antialias_ = on;
}

void RasterSurface::SetVertexMerging(bool on) {
  Commit();
  merge_ = on;
}

// ---- pixels -------------------------------------------------------------------

inline void RasterSurface::Cover(size_t i, int alpha) {
  if (alpha <= 0) return;
  const uint8_t a = uint8_t(alpha > 255 ? 255 : alpha);
  uint8_t& m = mask_[i];
  // Listed once, when first covered; written either way, which costs less
  // than deciding.
  touched_[touchedCount_] = uint32_t(i);
  touchedCount_ += m == 0;
  m = a > m ? a : m;
}

inline void RasterSurface::Blend(int x, int y, int alpha) {
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
  Cover(size_t(y) * size_t(width_) + size_t(x), alpha);
}

inline void RasterSurface::BlendNow(int x, int y, int alpha) {
  if (alpha <= 0 || unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
  uint32_t& p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
  p = alpha >= 256 ? forePixel_ : Mix(p, forePixel_, uint32_t(alpha));
  blank_ = false;
}

void RasterSurface::Commit() {
  Flush();
  Lay(forePixel_);
}

void RasterSurface::Lay(uint32_t colour) {
  // Each pixel once, with the most any of the shapes covered it: lines
  // that meet or cross in one colour show no darker knots.
  for (size_t k = 0; k < touchedCount_; ++k) {
    const uint32_t i = touched_[k];
    const uint32_t a = mask_[i];
    mask_[i] = 0;
    pixels_[i] = a >= 255 ? colour : Mix(pixels_[i], colour, a + (a >> 7));
  }
  if (touchedCount_ > 0) blank_ = false;
  touchedCount_ = 0;
}

inline void RasterSurface::Invert(int x, int y) {
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
  pixels_[size_t(y) * size_t(width_) + size_t(x)] ^= 0x00FFFFFFu;
  blank_ = false;
}

// ---- polylines ------------------------------------------------------------------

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

void RasterSurface::Disc(Pt c, double radius) {
  const int y0 = std::max(0, int(std::floor(c.y - radius - 1))), y1 = std::min(height_ - 1, int(std::ceil(c.y + radius + 1)));
  const int x0 = std::max(0, int(std::floor(c.x - radius - 1))), x1 = std::min(width_ - 1, int(std::ceil(c.x + radius + 1)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double d = std::hypot(x - c.x, y - c.y);
      const double cover = std::clamp(radius + 0.5 - d, 0.0, 1.0);
      if (!Blended()) {
        if (cover >= 0.5) mode_ == DrawMode::Invert ? Invert(x, y) : Blend(x, y, 256);
      } else {
        Blend(x, y, int(cover * 256 + 0.5));
      }
    }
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

// ---- the drawing thread ------------------------------------------------------------
//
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
  lock.lock();
  lock.unlock();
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
  chunk_.runs.push_back({RunHeader::Points, penUp, 0, chunk_.points.size(), count, DeviceX(cx_), DeviceY(cy_), 0, 0});
  const size_t from = chunk_.points.size();
  chunk_.points.resize(from + count);
  DevicePoint* out = chunk_.points.data() + from;
  // The mapping in locals: the stores into the chunk cannot change them.
  const double x1 = x1_, y1 = y1_, sx = sx_, sy = sy_;
  double lastX = cx_, lastY = cy_;
  bool fits = false;
  for (size_t i = 0; i < count; ++i) {
    const PlotPoint& p = points[i];
    const double dx = (p.x - x1) * sx, dy = (p.y - y1) * sy;  // DeviceX, DeviceY
    fits = InDeviceRange(dx, dy);
    out[i] = DevicePoint(dx, dy, p.lift, fits);
    if (fits) lastX = p.x, lastY = p.y;
  }
  cx_ = lastX, cy_ = lastY;
  streamed_ = true;
  penUp = !fits;
  if (chunk_.points.size() >= kChunk) Submit();
  if (!threaded_) Sync();
}

void RasterSurface::Segment(Pt a, Pt b, bool last) {
  if (!Finite(a.x, a.y) || !Finite(b.x, b.y)) return;
  // Nothing of it can reach the picture.
  const double m = penWidth_ + 2.0;
  if ((a.x < -m && b.x < -m) || (a.y < -m && b.y < -m) || (a.x > width_ + m && b.x > width_ + m) ||
      (a.y > height_ + m && b.y > height_ + m))
    return;
  if (Blended()) SegmentBlended(a, b, last);
  else SegmentInverted(a, b, last);
}

// Steps along the major axis through the pixel columns (rows, when steep)
// the segment reaches, its ends drawn out by half the pen width. Each
// column covers the pen's band across the minor axis by area, times the
// part of the column the segment spans: a line keeps its weight at every
// slope, and a short piece weighs what it covers. Coverage goes to the
// mask, so the pixel two segments share is covered, not darkened.
void RasterSurface::SegmentBlended(Pt a, Pt b, bool last) {
  (void)last;
  const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
  if (steep) std::swap(a.x, a.y), std::swap(b.x, b.y);
  if (b.x < a.x) std::swap(a, b);
  const int majorSize = steep ? height_ : width_;
  const double w = penWidth_;
  const double dx = b.x - a.x;
  const double slope = dx > 0 ? (b.y - a.y) / dx : 0;
  const double step = std::sqrt(1 + slope * slope);  // pen travel per column
  const double half = w * step / 2;
  const double from = a.x - w / 2, to = b.x + w / 2;
  const int i0 = std::max(FloorInt(from + 0.5), 0), i1 = std::min(CeilInt(to - 0.5), majorSize - 1);
  if (i0 > i1) return;
  const bool dotted = style_ == PenStyle::Dot;
  // Pixels along the minor axis are `minorStride` apart in the mask.
  const int minorSize = steep ? width_ : height_;
  const size_t W = size_t(width_);
  const size_t majorStride = steep ? W : 1, minorStride = steep ? 1 : W;
  for (int i = i0; i <= i1; ++i) {
    if (dotted) {
      const bool on = std::fmod(dash_, kDotPeriod) < 1;
      dash_ += step;
      if (!on) continue;
    }
    const double span = std::min(to, i + 0.5) - std::max(from, i - 0.5);
    if (span <= 0) continue;
    const double t = i < a.x ? a.x : i > b.x ? b.x : i;
    const double c = a.y + (t - a.x) * slope;
    const double top = c - half, bottom = c + half;
    const int j0 = std::max(FloorInt(top + 0.5), 0), j1 = std::min(FloorInt(bottom + 0.5), minorSize - 1);
    size_t index = size_t(i) * majorStride + size_t(j0) * minorStride;
    for (int j = j0; j <= j1; ++j, index += minorStride) {
      const int alpha = span >= 1 ? Overlap(j, top, bottom) : int(Overlap(j, top, bottom) * span + 0.5);
      Cover(index, alpha);
    }
  }
}

// Whole pixels, each inverted once, so drawing the same again restores the
// picture exactly.
void RasterSurface::SegmentInverted(Pt a, Pt b, bool last) {
  const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
  if (steep) std::swap(a.x, a.y), std::swap(b.x, b.y);
  const int majorSize = steep ? height_ : width_;
  const double dx = b.x - a.x;
  const double slope = dx != 0 ? (b.y - a.y) / dx : 0;
  const double step = std::sqrt(1 + slope * slope);
  // Whole-pixel rounding: the pixels whose centres are nearest the line.
  double lo, hi;
  if (dx >= 0) {
    lo = std::floor(a.x + 0.5);
    hi = last ? std::floor(b.x + 0.5) : std::floor(b.x + 0.5) - 1;
  } else {
    lo = last ? std::floor(b.x + 0.5) : std::floor(b.x + 0.5) + 1;
    hi = std::floor(a.x + 0.5);
  }
  lo = std::max(lo, 0.0), hi = std::min(hi, majorSize - 1.0);
  if (lo > hi) return;
  const int i0 = int(lo), i1 = int(hi);
  const bool dotted = style_ == PenStyle::Dot;
  const int first = dx >= 0 ? i0 : i1, stepDir = dx >= 0 ? 1 : -1;
  const bool invert = mode_ == DrawMode::Invert;
  for (int k = 0, i = first; k <= i1 - i0; ++k, i += stepDir) {
    if (dotted) {
      const bool on = std::fmod(dash_, kDotPeriod) < 1;
      dash_ += step;
      if (!on) continue;
    }
    const double c = a.y + (i - a.x) * slope;
    const int j0 = int(std::floor(c - (penWidth_ - 1) / 2.0 + 0.5));
    for (int j = j0; j < j0 + penWidth_; ++j) {
      const int x = steep ? j : i, y = steep ? i : j;
      if (invert) Invert(x, y);
      else Blend(x, y, 256);
    }
  }
}

// ---- circles --------------------------------------------------------------------

void RasterSurface::Circle(double x, double y, double radius) {
  Flush();
  cx_ = x, cy_ = y;
  runOpen_ = false;
  // The radius is measured along x; the circle is round on the device.
  const double r = std::abs(radius * sx_);
  const double ccx = DeviceX(x), ccy = DeviceY(y);
  if (!Finite(ccx, ccy) || !std::isfinite(r) || r > 1e7) return;
  const double w = penWidth_;
  const double outer = r + w / 2 + 0.5, inner = r - w / 2 - 0.5;
  const int y0 = int(std::max(0.0, std::floor(ccy - outer))), y1 = int(std::min(height_ - 1.0, std::ceil(ccy + outer)));
  const bool blended = Blended(), dotted = style_ == PenStyle::Dot;
  auto pixel = [&](int px, int py, double dy) {
    const double ddx = px - ccx;
    const double d = std::sqrt(ddx * ddx + dy * dy);
    const double cover = std::clamp(w / 2 + 0.5 - std::abs(d - r), 0.0, 1.0);
    if (cover <= 0) return;
    if (dotted && std::fmod((std::atan2(dy, ddx) + M_PI) * r, kDotPeriod) >= 1) return;
    if (blended) Blend(px, py, int(cover * 256 + 0.5));
    else if (cover >= 0.5) mode_ == DrawMode::Invert ? Invert(px, py) : Blend(px, py, 256);
  };
  for (int py = y0; py <= y1; ++py) {
    const double dy = py - ccy;
    if (std::abs(dy) > outer) continue;
    const double xo = std::sqrt(outer * outer - dy * dy);
    const double xi = inner > 0 && std::abs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : -1;
    const int l0 = int(std::max(0.0, std::ceil(ccx - xo))), r1 = int(std::min(width_ - 1.0, std::floor(ccx + xo)));
    if (xi < 0) {
      for (int px = l0; px <= r1; ++px) pixel(px, py, dy);
    } else {
      const int l1 = int(std::min(width_ - 1.0, std::floor(ccx - xi)));
      const int r0 = int(std::max(0.0, std::ceil(ccx + xi)));
      for (int px = l0; px <= l1; ++px) pixel(px, py, dy);
      for (int px = std::max(r0, l1 + 1); px <= r1; ++px) pixel(px, py, dy);
    }
  }
}

// ---- text ------------------------------------------------------------------------

void RasterSurface::SetFont(const std::string& name, double sizePoints, bool bold) {
  Flush();
  fontName_ = name;
  fontPoints_ = std::isfinite(sizePoints) && sizePoints > 0 ? std::min(sizePoints, 1000.0) : 1;
  fontBold_ = bold;
  fontReady_ = false;
}

void RasterSurface::EnsureFont() const {
  if (fontReady_) return;
  // Whole pixels, as the toolkit rounds a point size on a screen.
  const int px = int(std::lround(fontPoints_ * dpi_ / 72));
  fonts_.Select(fontName_, px, fontBold_);
  fontReady_ = true;
}

void RasterSurface::Print(const std::string& utf8) {
  Commit();
  runOpen_ = false;
  EnsureFont();
  const double advance = TextHeight(utf8);
  const double left = std::round(DeviceX(cx_)), top = std::round(DeviceY(cy_));
  if (std::abs(left) < 1e6 && std::abs(top) < 1e6) {
    const double width = fonts_.Advance(utf8), height = fonts_.Height();
    if (!transparent_) {
      // The box covers whole pixels, so stacked lines meet without seams.
      const uint32_t back = ToPixel(back_);
      const int bx0 = std::max(0, int(left)), bx1 = std::min(width_, int(std::ceil(left + width)));
      const int by0 = std::max(0, int(top)), by1 = std::min(height_, int(std::ceil(top + height)));
      for (int y = by0; y < by1; ++y) std::fill_n(pixels_.data() + size_t(y) * size_t(width_) + size_t(bx0), std::max(0, bx1 - bx0), back);
      blank_ = false;
    }
    const int baseline = int(std::lround(top + fonts_.Ascent()));
    fonts_.Render(utf8, left, baseline, [&](const RasterGlyph& g, int gx, int gy) {
      for (int r = 0; r < g.height; ++r) {
        const uint8_t* row = g.coverage.data() + size_t(r) * size_t(g.width);
        for (int c = 0; c < g.width; ++c) {
          const int a = row[c];
          if (a) BlendNow(gx + c, gy + r, a + (a >> 7));
        }
      }
    });
  }
  cy_ += advance;  // the start of the next text line
}

double RasterSurface::TextWidth(const std::string& utf8) const {
  EnsureFont();
  return fonts_.Advance(utf8) / sx_;
}

double RasterSurface::TextHeight(const std::string&) const {
  EnsureFont();
  return fonts_.Height() / sy_;
}

}  // namespace vornel
