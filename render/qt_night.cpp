#include "render/qt_night.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "render/grey_line.h"
#include "render/qt_surface.h"

namespace vornel {

void DrawNightOnPage(PainterSurface& page, const Projection& proj, double mapRadius, int64_t utcSeconds) {
  const int devW = page.DeviceWidth(), devH = page.DeviceHeight();
  if (devW <= 0 || devH <= 0) return;
  const double shrink = std::max(1.0, static_cast<double>(std::max(devW, devH)) / kPageNightPixels);
  PixelGrid grid;
  grid.width = std::max(1, static_cast<int>(std::lround(devW / shrink)));
  grid.height = std::max(1, static_cast<int>(std::lround(devH / shrink)));
  // Map km per device pixel from the page's own scale; the image's pixel
  // centres lie half a pixel in.
  const QPointF o = page.ToDevice(0, 0), u = page.ToDevice(1, 1);
  const double sx = u.x() - o.x(), sy = u.y() - o.y();
  if (!(sx != 0 && sy != 0)) return;
  const double stepX = static_cast<double>(devW) / grid.width, stepY = static_cast<double>(devH) / grid.height;
  grid.dx = stepX / sx;
  grid.dy = stepY / sy;
  grid.x0 = (0.5 * stepX - o.x()) / sx;
  grid.y0 = (0.5 * stepY - o.y()) / sy;

  const int64_t minute = utcSeconds >= 0 ? utcSeconds / 60 : (utcSeconds - 59) / 60;
  const SunPosition sun = SunAt(static_cast<double>(minute * 60));
  const std::vector<uint8_t> mask = NightMask(grid, proj, sun);
  QImage shade(grid.width, grid.height, QImage::Format_ARGB32);
  const uint32_t rgb = kNightPixel & 0x00FFFFFFu;
  for (int j = 0; j < grid.height; ++j) {
    auto* row = reinterpret_cast<uint32_t*>(shade.scanLine(j));
    const uint8_t* m = mask.data() + static_cast<size_t>(j) * static_cast<size_t>(grid.width);
    for (int i = 0; i < grid.width; ++i) row[i] = (uint32_t(m[i]) << 24) | rgb;
  }
  page.DrawImageOverDevice(shade);
  DrawSubSolarPoint(page, proj, sun, mapRadius);
}

}  // namespace vornel
