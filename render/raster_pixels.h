#pragma once
// The raster picture's pixel helpers shared by its files: colour mixing and
// the coverage mask's writes, inline where lines and glyphs are drawn.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/raster_surface.h"

namespace vornel {

namespace raster {

// dst + (src - dst) * alpha / 256 on each colour channel, two at a time.
inline uint32_t Mix(uint32_t dst, uint32_t src, uint32_t alpha) {
  const uint32_t inv = 256 - alpha;
  const uint32_t rb = (((src & 0xFF00FFu) * alpha + (dst & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu;
  const uint32_t g = (((src & 0x00FF00u) * alpha + (dst & 0x00FF00u) * inv) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

inline bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace raster

inline void RasterSurface::Cover(Band& band, size_t i, int alpha) {
  if (alpha <= 0) return;
  const uint8_t a = uint8_t(alpha > 255 ? 255 : alpha);
  uint8_t& m = mask_[i];
  // Listed once, when first covered; written either way, which costs less
  // than deciding.
  band.touched[band.count] = uint32_t(i);
  band.count += m == 0;
  m = a > m ? a : m;
}

inline void RasterSurface::Blend(int x, int y, int alpha) {
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
  Cover(bands_[Owner(y)], size_t(y) * size_t(width_) + size_t(x), alpha);
}

template <class F>
inline void RasterSurface::ForOwnedRows(int y0, int y1, int band, F f) {
  y0 = std::max(y0, 0), y1 = std::min(y1, height_ - 1);
  if (y0 > y1) return;
  const int n = int(bands_.size());
  if (n == 1 || band < 0) {
    f(y0, y1);
    return;
  }
  // The band's first stripe from y0 on, then every n-th.
  const int s0 = y0 >> kStripeShift, s1 = y1 >> kStripeShift;
  for (int s = s0 + (band - s0 % n + n) % n; s <= s1; s += n)
    f(std::max(y0, s << kStripeShift), std::min(y1, ((s + 1) << kStripeShift) - 1));
}

inline void RasterSurface::BlendNow(int x, int y, int alpha) {
  if (alpha <= 0 || unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
  uint32_t& p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
  p = alpha >= 256 ? forePixel_ : raster::Mix(p, forePixel_, uint32_t(alpha));
  blank_ = false;
}

inline void RasterSurface::Invert(int x, int y) {
  if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
  // blank_ was cleared by whoever started the drawing: the drawing
  // threads invert too.
  pixels_[size_t(y) * size_t(width_) + size_t(x)] ^= 0x00FFFFFFu;
}

}  // namespace vornel
