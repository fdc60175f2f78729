#include "render/raster_surface.h"

#include "machine/processors.h"
#include "render/raster_pixels.h"

#include <algorithm>
#include <cmath>

// The pixel store: size, scale and state, the coverage mask and laying it
// onto the pixels.

namespace vornel {

namespace {
// The largest picture side: the largest map window (32767 twips) at twice
// the usual resolution fits well within it.
constexpr int kMaxSide = 8192;

// Whether the processor has AVX; safe from static constructors too.
bool HasAvx() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
  return has;
}
}  // namespace

using raster::Mix;

RasterSurface::RasterSurface(double logicalDpi, std::string fontFolder)
    : dpi_(std::isfinite(logicalDpi) && logicalDpi > 0 && logicalDpi < 10000 ? logicalDpi : 96),
      vex_(HasAvx()),
      fonts_(std::move(fontFolder)),
      threaded_(UsableProcessors() > 1) {
  drawingThreads_ = size_t(DrawingThreadsFor(UsableProcessors(), OutlineProjectors(UsableProcessors())));
  bands_.resize(threaded_ ? drawingThreads_ : 1);
  // Buffers that grow while drawing are made once, here: no reallocation
  // on the way, and none on the drawing thread.
  chunk_.points.reserve(2 * kChunk);
  chunk_.runs.reserve(kChunk / 4);
  chunk_.steps.reserve(kChunk + 2);
  ResizeTwips(15000);
}

int RasterSurface::DrawingThreadsFor(int usable, int others) {
  // The caller traces (and projects, unless one of `others` does); the
  // processors left could draw its segments in bands, but only as many as
  // still pay. None more than one does yet: on the 15-processor build
  // machine, five processors given, two bands made the default map 1.06
  // times slower than one and four 1.3 times with the caller projecting
  // (its writes into the steps cost more the more threads read them), and
  // with the outline thread projecting two bands 1.01-1.12 times and three
  // 1.2 times (on four processors two 1.07 times).
  constexpr int kMostPaying = 1;
  return std::clamp(usable - 1 - others, 1, kMostPaying);
}

int RasterSurface::TwipsToPixels(int twips) const {
  return std::clamp(vornel::TwipsToPixels(twips, dpi_), 1, kMaxSide);
}

void RasterSurface::ResizeTwips(int twips) {
  const int side = TwipsToPixels(twips);
  if (side == width_ && side == height_) return;
  Commit();
  width_ = height_ = side;
  pixels_.Assign(size_t(side) * size_t(side), ToPixel(pen_.back));
  blank_ = true;
  blankPixel_ = ToPixel(pen_.back);
  // The lists start on a cache line of their own after the mask.
  const size_t maskWords = (pixels_.size() + 63) / 64 * 16;
  coverage_.Assign(maskWords + pixels_.size() + kMaxBands, 0);
  mask_ = reinterpret_cast<uint8_t*>(coverage_.data());
  touched_ = coverage_.data() + maskWords;
  LayoutBands(bands_.size());
  scale_.SetDeviceSize(width_, height_);
}

void RasterSurface::LayoutBands(size_t count) {
  // Called with every mask laid and no thread drawing: the lists start
  // empty.
  bands_.assign(std::max<size_t>(count, 1), Band{});
  const size_t n = bands_.size(), W = size_t(width_);
  bandCount_ = int(n);
  UpdateSolid();
  const Replay first = replays_[0];
  replays_.resize(n, first);
  // The drawing threads' tracers are made here, not as the threads start:
  // they start at a chunk's hand-over, which may come while the caller
  // traces on a reference to its own, tracers_[0].
  tracers_.resize(n);
  stripeOwner_.assign((size_t(height_) >> kStripeShift) + 1, 0);
  for (size_t s = 0; s < stripeOwner_.size(); ++s) stripeOwner_[s] = int(s % n);
  std::vector<size_t> rows(n, 0);
  for (int y = 0; y < height_; ++y) ++rows[size_t(Owner(y))];
  size_t at = 0;
  for (size_t b = 0; b < n; ++b) {
    bands_[b].touched = touched_ + at;
    bands_[b].index = int(b);
    at += rows[b] * W + 1;
  }
}

void RasterSurface::SetScale(double x1, double y1, double x2, double y2) {
  Commit();
  scale_.SetCorners(x1, y1, x2, y2);
}

bool RasterSurface::FitsDevice(double x, double y) const { return scale_.FitsDevice(x, y); }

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

void RasterSurface::PrepareDrawing() { coverage_.Populate(); }

void RasterSurface::Wipe() {
  // A picture nothing was drawn on since it was filled with this colour
  // is left as it is: 4 MB fewer to write at the start of a first run.
  const uint32_t back = ToPixel(pen_.back);
  if (blank_ && blankPixel_ == back) return;
  std::fill(pixels_.begin(), pixels_.end(), back);
  blank_ = true;
  blankPixel_ = back;
}

// ---- state ------------------------------------------------------------------

void RasterSurface::SetForeColor(int32_t bgr) {
  if (bgr == pen_.fore) return;
  // Nothing drawn waits to be laid: nothing to queue. A queued Lay would
  // mark a blank picture drawn on, and the next wipe would fill it again.
  if (!streamed_ && !(Own().runOpen && Own().tipPending) &&
      std::all_of(bands_.begin(), bands_.end(), [](const Band& b) { return b.count == 0; })) {
    pen_.fore = bgr;
    forePixel_ = ToPixel(bgr);
    return;
  }
  // What is drawn so far goes onto the pixels in the old colour, in turn
  // with the queued drawing: the caller need not wait for it.
  ++laysQueued_;
  if (Traces()) {
    FinishTraced();
    Queue({RunHeader::Lay, false, forePixel_, 0, 0, 0, 0, 0, 0});
  } else {
    Queue({RunHeader::LayMask, false, forePixel_, 0, 0, 0, 0, 0, 0});
  }
  pen_.fore = bgr;
  forePixel_ = ToPixel(bgr);
}

void RasterSurface::SetBackColor(int32_t bgr) {
  Commit();
  pen_.back = bgr;
  Wipe();
}

void RasterSurface::SetPenWidth(int pixels) {
  pixels = pixels < 1 ? 1 : pixels > 64 ? 64 : pixels;
  if (pixels == pen_.width) return;
  Commit();
  pen_.width = pixels;
}

void RasterSurface::SetPenStyle(PenStyle style) {
  if (style == pen_.style) return;
  Commit();
  pen_.style = style;
  UpdateSolid();
}

void RasterSurface::SetDrawMode(DrawMode mode) {
  if (mode == pen_.mode) return;
  Commit();
  pen_.mode = mode;
  UpdateSolid();
}

void RasterSurface::SetAntialiasing(bool on) {
  Commit();
  antialias_ = on;
  UpdateSolid();
}

void RasterSurface::SetVectorEncoding(bool on) {
  Sync();
  vex_ = on && HasAvx();
}

void RasterSurface::SetVertexMerging(bool on) {
  Commit();
  for (Tracer& t : tracers_) t.merger.Enable(on);
  for (Replay& r : replays_) r.tracer.merger.Enable(on);
}

void RasterSurface::Commit() {
  Flush();
  Lay(forePixel_);
}

void RasterSurface::Lay(uint32_t color) {
  for (Band& band : bands_) {
    if (band.count > 0) blank_ = false;
    Lay(band, color);
  }
}

void RasterSurface::Lay(Band& band, uint32_t color) {
  // Each pixel once, with the most any of the shapes covered it: lines
  // that meet or cross in one colour show no darker knots.
  // The list in locals: stores through the byte mask may alias anything.
  uint8_t* const mask = mask_;
  uint32_t* const pixels = pixels_.data();
  const uint32_t* const touched = band.touched;
  const size_t count = band.count;
  // The pixels were mostly last written on another processor: their
  // cache lines are asked for well ahead of their turn.
  constexpr size_t kAhead = 32;
  for (size_t k = 0; k < count; ++k) {
    if (k + kAhead < count) {
      __builtin_prefetch(pixels + touched[k + kAhead], 1);
      __builtin_prefetch(mask + touched[k + kAhead], 1);
    }
    const uint32_t i = touched[k];
    const uint32_t a = mask[i];
    mask[i] = 0;
    pixels[i] = a >= 255 ? color : Mix(pixels[i], color, a + (a >> 7));
  }
  band.count = 0;
}

}  // namespace vornel
