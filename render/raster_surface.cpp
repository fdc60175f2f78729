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
}  // namespace

using raster::Mix;

RasterSurface::RasterSurface(double logicalDpi, std::string fontFolder)
    : dpi_(std::isfinite(logicalDpi) && logicalDpi > 0 && logicalDpi < 10000 ? logicalDpi : 96),
      fonts_(std::move(fontFolder)),
      threaded_(UsableProcessors() > 1) {
  // Buffers that grow while drawing are made once, here: no reallocation
  // on the way, and none on the drawing thread.
  chunk_.points.reserve(2 * kChunk);
  chunk_.runs.reserve(kChunk / 4);
  ResizeTwips(15000);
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
  mask_.Assign(pixels_.size(), 0);
  // One more than the pixels: an entry is written before it is counted.
  touched_.Assign(pixels_.size() + 1, 0);
  touchedCount_ = 0;
  scale_.SetDeviceSize(width_, height_);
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
  // What is drawn so far goes onto the pixels in the old colour, in turn
  // with the queued drawing: the caller need not wait for it.
  Queue({RunHeader::LayMask, false, forePixel_, 0, 0, 0, 0, 0, 0});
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
}

void RasterSurface::SetDrawMode(DrawMode mode) {
  if (mode == pen_.mode) return;
  Commit();
  pen_.mode = mode;
}

void RasterSurface::SetAntialiasing(bool on) {
  Commit();
  antialias_ = on;
}

void RasterSurface::SetVertexMerging(bool on) {
  Commit();
  merger_.Enable(on);
}

void RasterSurface::Commit() {
  Flush();
  Lay(forePixel_);
}

void RasterSurface::Lay(uint32_t color) {
  // Each pixel once, with the most any of the shapes covered it: lines
  // that meet or cross in one colour show no darker knots.
  for (size_t k = 0; k < touchedCount_; ++k) {
    const uint32_t i = touched_[k];
    const uint32_t a = mask_[i];
    mask_[i] = 0;
    pixels_[i] = a >= 255 ? color : Mix(pixels_[i], color, a + (a >> 7));
  }
  if (touchedCount_ > 0) blank_ = false;
  touchedCount_ = 0;
}

}  // namespace vornel
