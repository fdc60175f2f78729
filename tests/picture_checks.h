#pragma once
// Looking at pictures in tests: a surface scaled to its own pixels, painted
// pixels along a row, red pixels, and the raster picture as a QImage.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <vector>

#include "render/raster_surface.h"

namespace vornel::test {

// A picture whose user units are its pixels (y down), white.
template <class Picture>
void PixelScale(Picture& p) {
  p.ResizeTwips(15000);
  p.SetScale(0, 0, p.DeviceWidth(), p.DeviceHeight());
  p.SetBackColor(0xFFFFFF);
}

// Pixels of row y from x0 up to x1 that are not the background.
inline int Painted(const QImage& img, int y, int x0, int x1, QRgb background = qRgb(255, 255, 255)) {
  int n = 0;
  for (int x = x0; x < x1; ++x) n += img.pixel(x, y) != background;
  return n;
}

// Pixels in clear red (the state colour of the test maps), however
// antialiased.
inline int RedPixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() - std::max(c.green(), c.blue()) > 100) ++n;
    }
  return n;
}

// A copy of a raster picture as QImage::Format_RGB32 (its pixels are
// 0xFFRRGGBB words already).
inline QImage PictureImage(RasterSurface& picture) {
  const std::span<const uint32_t> px = picture.Pixels();
  return QImage(reinterpret_cast<const uchar*>(px.data()), picture.DeviceWidth(), picture.DeviceHeight(),
                picture.DeviceWidth() * 4, QImage::Format_RGB32)
      .copy();
}

}  // namespace vornel::test
