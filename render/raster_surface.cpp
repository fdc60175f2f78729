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

// Device coordinates are signed 16-bit; NaN fails every test.
inline bool InDeviceRange(double dx, double dy) { return dx >= -32768 && dx <= 32767 && dy >= -32768 && dy <= 32767; }
}  // namespace

using raster::Mix;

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

}  // namespace vornel
