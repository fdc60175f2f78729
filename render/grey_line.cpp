#include "render/grey_line.h"

#include <algorithm>
#include <cmath>

#include "geo/constants.h"
#include "render/map_painter.h"
#include "settings/record.h"

namespace vornel {

namespace {

// How far below its edge a step has fully faded in: about the size of a
// pixel of the whole-globe map, so the edges are smooth without blurring.
constexpr double kFadeDeg = 0.4;

struct Vec {
  double x, y, z;
};
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec UnitOf(double latRad, double lonRad) {
  return {std::cos(latRad) * std::cos(lonRad), std::cos(latRad) * std::sin(lonRad), std::sin(latRad)};
}

// 0 above the edge, 1 from kFadeDeg below it, smooth between.
double Step(double altitudeDeg, double edgeDeg) {
  const double t = std::clamp((edgeDeg - altitudeDeg) / kFadeDeg, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

}  // namespace

int NightShadeAt(double altitudeDeg) {
  if (!(altitudeDeg < kSunriseAltitudeDeg)) return 0;  // NaN too
  const double shade = kCivilShade * Step(altitudeDeg, kSunriseAltitudeDeg) +
                       (kNauticalShade - kCivilShade) * Step(altitudeDeg, kCivilTwilightDeg) +
                       (kAstronomicalShade - kNauticalShade) * Step(altitudeDeg, kNauticalTwilightDeg) +
                       (kNightShade - kAstronomicalShade) * Step(altitudeDeg, kAstronomicalTwilightDeg);
  return static_cast<int>(std::lround(shade));
}

std::vector<uint8_t> NightMask(const PixelGrid& grid, const Projection& proj, const SunPosition& sun) {
  const size_t w = static_cast<size_t>(std::max(grid.width, 0)), h = static_cast<size_t>(std::max(grid.height, 0));
  std::vector<uint8_t> mask(w * h, 0);
  // The inverse projection as vectors: the place at distance c and bearing
  // A from home H is cos c H + sin c (cos A N + sin A E), with N and E the
  // unit vectors north and east at home (at a pole N points along the
  // meridian opposite home's longitude, as the projection has it). The
  // sine of the sun's altitude is that place's dot product with the
  // sub-solar point.
  const double lat0 = proj.HomeLat(), lon0 = proj.HomeLon();
  const Vec home = UnitOf(lat0, lon0);
  const Vec north{-std::sin(lat0) * std::cos(lon0), -std::sin(lat0) * std::sin(lon0), std::cos(lat0)};
  const Vec east{-std::sin(lon0), std::cos(lon0), 0};
  const Vec s = UnitOf(sun.subSolarLat * RadPerDeg, sun.subSolarLon * RadPerDeg);
  const double sh = Dot(s, home), sn = Dot(s, north), se = Dot(s, east);
  const double globeKm = Pi * EarthRadiusKm;
  // Nothing is shaded while the sun stands above this sine of altitude.
  const double dayAbove = std::sin(kSunriseAltitudeDeg * RadPerDeg);
  for (size_t j = 0; j < h; ++j) {
    const double y = grid.y0 + static_cast<double>(j) * grid.dy;
    uint8_t* row = mask.data() + j * w;
    for (size_t i = 0; i < w; ++i) {
      const double x = grid.x0 + static_cast<double>(i) * grid.dx;
      const double d = std::hypot(x, y);
      if (!(d <= globeKm)) continue;
      const double c = d / EarthRadiusKm;
      const double k = d > 0 ? std::sin(c) / d : 0;
      const double sinAlt = std::cos(c) * sh + k * (y * sn + x * se);
      if (sinAlt >= dayAbove) continue;
      row[i] = static_cast<uint8_t>(NightShadeAt(std::asin(std::clamp(sinAlt, -1.0, 1.0)) * DegPerRad));
    }
  }
  return mask;
}

void ApplyNightMask(uint32_t* pixels, const uint8_t* mask, size_t count) {
  constexpr uint32_t nr = (kNightPixel >> 16) & 0xFF, ng = (kNightPixel >> 8) & 0xFF, nb = kNightPixel & 0xFF;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t a = mask[i];
    if (a == 0) continue;
    const uint32_t p = pixels[i], keep = 255 - a;
    const uint32_t r = (((p >> 16) & 0xFF) * keep + nr * a + 127) / 255;
    const uint32_t g = (((p >> 8) & 0xFF) * keep + ng * a + 127) / 255;
    const uint32_t b = ((p & 0xFF) * keep + nb * a + 127) / 255;
    pixels[i] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
  }
}

void DrawSubSolarPoint(MapPainter& painter, const SunPosition& sun) {
  const Projected p = painter.Proj().Project(sun.subSolarLat, sun.subSolarLon);
  if (!p.drawn) return;
  const double r = 0.012 * painter.MapRadius();
  painter.SetForeColor(Rgb(255, 140, 0));
  painter.SetPenWidth(2);
  painter.Circle(p.x, p.y, r);
  for (int i = 0; i < 8; ++i) {
    const double a = i * Pi / 4, ca = std::cos(a), sa = std::sin(a);
    painter.Line(p.x + 1.5 * r * ca, p.y + 1.5 * r * sa, p.x + 2.2 * r * ca, p.y + 2.2 * r * sa);
  }
  painter.SetPenWidth(1);
}

}  // namespace vornel
