#include "render/grey_line.h"

#include <algorithm>
#include <cmath>

#include "geo/constants.h"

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

void DrawSubSolarPoint(Surface& surface, const Projection& proj, const SunPosition& sun, double mapRadius) {
  const Projected p = proj.Project(sun.subSolarLat, sun.subSolarLon);
  if (!p.drawn) return;
  const double r = kSunMarkShare * mapRadius;
  surface.SetForeColor(kSunMarkColor);
  surface.SetPenWidth(2);
  surface.Circle(p.x, p.y, r);
  for (int i = 0; i < 8; ++i) {
    const double a = i * Pi / 4, ca = std::cos(a), sa = std::sin(a);
    surface.Line(p.x + 1.5 * r * ca, p.y + 1.5 * r * sa, p.x + 2.2 * r * ca, p.y + 2.2 * r * sa);
  }
  surface.SetPenWidth(1);
}

void DrawSunMark(uint32_t* pixels, const PixelGrid& grid, const Projection& proj, const SunPosition& sun,
                 double mapRadius) {
  const Projected p = proj.Project(sun.subSolarLat, sun.subSolarLon);
  if (!p.drawn || grid.dx == 0 || grid.dy == 0) return;
  const double cx = (p.x - grid.x0) / grid.dx, cy = (p.y - grid.y0) / grid.dy;
  const double r = kSunMarkShare * mapRadius / std::fabs(grid.dx);
  const double reach = 2.2 * r + 2;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !(r < 1e4)) return;
  constexpr double halfWidth = 1;  // the pen is 2 pixels wide
  const uint32_t color = 0xFF000000u | ((kSunMarkColor & 0xFF) << 16) | (kSunMarkColor & 0xFF00) |
                          ((kSunMarkColor >> 16) & 0xFF);
  const int i0 = std::max(0, static_cast<int>(std::floor(cx - reach)));
  const int i1 = std::min(grid.width - 1, static_cast<int>(std::ceil(cx + reach)));
  const int j0 = std::max(0, static_cast<int>(std::floor(cy - reach)));
  const int j1 = std::min(grid.height - 1, static_cast<int>(std::ceil(cy + reach)));
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      const double dx = i - cx, dy = j - cy, d = std::hypot(dx, dy);
      // Distance to the ring, and to the nearest ray (every 45 degrees,
      // from 1.5 r to 2.2 r).
      double dist = std::fabs(d - r);
      if (d > 0) {
        const double a = std::round(std::atan2(dy, dx) / (Pi / 4)) * (Pi / 4);
        const double along = dx * std::cos(a) + dy * std::sin(a);
        const double across = std::fabs(-dx * std::sin(a) + dy * std::cos(a));
        const double t = std::clamp(along, 1.5 * r, 2.2 * r);
        dist = std::min(dist, std::hypot(along - t, across));
      }
      const double cover = std::clamp(halfWidth + 0.5 - dist, 0.0, 1.0);
      if (cover <= 0) continue;
      uint32_t& px = pixels[static_cast<size_t>(j) * static_cast<size_t>(grid.width) + static_cast<size_t>(i)];
      const uint32_t a8 = static_cast<uint32_t>(std::lround(cover * 255)), keep = 255 - a8;
      uint32_t out = 0xFF000000u;
      for (int shift : {0, 8, 16}) {
        const uint32_t c = (((px >> shift) & 0xFF) * keep + ((color >> shift) & 0xFF) * a8 + 127) / 255;
        out |= c << shift;
      }
      px = out;
    }
  }
}

const std::vector<uint8_t>& NightShade::Mask(const PixelGrid& grid, const Projection& proj, int64_t utcSeconds) {
  const int64_t minute = utcSeconds >= 0 ? utcSeconds / 60 : (utcSeconds - 59) / 60;
  const bool same = valid_ && minute == minute_ && proj.HomeLat() == homeLat_ && proj.HomeLon() == homeLon_ &&
                    grid.width == grid_.width && grid.height == grid_.height && grid.x0 == grid_.x0 &&
                    grid.y0 == grid_.y0 && grid.dx == grid_.dx && grid.dy == grid_.dy;
  if (!same) {
    mask_ = NightMask(grid, proj, SunAt(static_cast<double>(minute * 60)));
    grid_ = grid;
    homeLat_ = proj.HomeLat();
    homeLon_ = proj.HomeLon();
    minute_ = minute;
    valid_ = true;
  }
  return mask_;
}

void NightShade::Apply(uint32_t* pixels, const PixelGrid& grid, const Projection& proj, double mapRadius,
                       int64_t utcSeconds) {
  const std::vector<uint8_t>& mask = Mask(grid, proj, utcSeconds);
  ApplyNightMask(pixels, mask.data(), mask.size());
  DrawSunMark(pixels, grid, proj, SunAt(static_cast<double>(minute_ * 60)), mapRadius);
}

}  // namespace vornel
