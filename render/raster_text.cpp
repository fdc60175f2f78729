// The raster picture's text: fonts chosen lazily, glyphs blended straight
// onto the pixels.
#include "render/raster_surface.h"

#include "render/raster_pixels.h"

#include <algorithm>
#include <cmath>

namespace vornel {

void RasterSurface::SetFont(const std::string& name, double sizePoints, bool bold) {
  // The open polyline ends here, as at every change of state; with the
  // caller tracing, its end is queued like any segment and nothing waits
  // for the drawing thread, which text does only once it is printed.
  if (Traces()) FinishTraced();
  else Flush();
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
  EnsureFont();
  const double advance = TextHeight(utf8);
  const double left = std::round(DeviceX(pen_.x)), top = std::round(DeviceY(pen_.y));
  const bool placed = std::abs(left) < 1e6 && std::abs(top) < 1e6;
  const int baseline = placed ? int(std::lround(top + fonts_.Ascent())) : 0;
  // The glyphs are rendered (and kept) while the drawing thread may still
  // be drawing what came before: only blending them waits for it.
  if (placed) fonts_.Render(utf8, left, baseline, [](const RasterGlyph&, int, int) {});
  Commit();
  Own().runOpen = false;
  if (placed) {
    const double width = fonts_.Advance(utf8), height = fonts_.Height();
    if (!pen_.transparent) {
      // The box covers whole pixels, so stacked lines meet without seams.
      const uint32_t back = ToPixel(pen_.back);
      const int bx0 = std::max(0, int(left)), bx1 = std::min(width_, int(std::ceil(left + width)));
      const int by0 = std::max(0, int(top)), by1 = std::min(height_, int(std::ceil(top + height)));
      for (int y = by0; y < by1; ++y) std::fill_n(pixels_.data() + size_t(y) * size_t(width_) + size_t(bx0), std::max(0, bx1 - bx0), back);
      blank_ = false;
    }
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
  pen_.y += advance;  // the start of the next text line
}

void RasterSurface::PrepareText(double x, const std::string& utf8) {
  EnsureFont();
  // Glyphs depend on where the pen starts within its pixel, not on the line.
  const double left = std::round(DeviceX(x));
  if (std::abs(left) < 1e6) fonts_.Render(utf8, left, 0, [](const RasterGlyph&, int, int) {});
}

void RasterSurface::PrepareGlyphs(const std::string& font, double points, bool bold, const std::string& chars) {
  const double size = std::isfinite(points) && points > 0 ? std::min(points, 1000.0) : 1;
  fonts_.Select(font, int(std::lround(size * dpi_ / 72)), bold);
  fontReady_ = false;  // EnsureFont selects the surface's own font again
  // Each character alone, its pen on each quarter pixel in turn.
  for (size_t at = 0; at < chars.size();) {
    size_t n = 1;
    while (at + n < chars.size() && (static_cast<unsigned char>(chars[at + n]) & 0xC0) == 0x80) ++n;
    const std::string one = chars.substr(at, n);
    at += n;
    for (int quarter = 0; quarter < 4; ++quarter) fonts_.Render(one, quarter / 4.0, 0, [](const RasterGlyph&, int, int) {});
  }
}

double RasterSurface::TextWidth(const std::string& utf8) const {
  EnsureFont();
  return fonts_.Advance(utf8) / scale_.ScaleX();
}

double RasterSurface::TextHeight(const std::string&) const {
  EnsureFont();
  return fonts_.Height() / scale_.ScaleY();
}

}  // namespace vornel
