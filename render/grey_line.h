#pragma once
// The grey line: night over the map for a moment in UTC. Every pixel gets
// the shade of its own place (the place by the inverse projection, the
// sun's altitude there): none where the sun is up, then graded steps for
// civil, nautical and astronomical twilight and the night. The shade is
// laid over the finished picture like a tinted glass of that darkness, so
// lines and labels below stay readable; the printed page gets the same
// shade as an image over its map.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geo/projection.h"
#include "geo/sun.h"
#include "render/surface.h"

namespace vornel {

// Where the sun's centre stands at the edges of the twilights, in degrees.
inline constexpr double kCivilTwilightDeg = -6;
inline constexpr double kNauticalTwilightDeg = -12;
inline constexpr double kAstronomicalTwilightDeg = -18;

// The colour of the night laid over the picture (0xFFRRGGBB), and the most
// of it a pixel gets (of 255) in each band.
inline constexpr uint32_t kNightPixel = 0xFF0A1030u;
inline constexpr int kCivilShade = 60;
inline constexpr int kNauticalShade = 95;
inline constexpr int kAstronomicalShade = 125;
inline constexpr int kNightShade = 150;

// The shade (0..kNightShade of 255) for the sun at `altitudeDeg`: 0 while
// the sun is up (above kSunriseAltitudeDeg). Each step fades in over a
// fraction of a degree below its edge, so band edges are smooth.
int NightShadeAt(double altitudeDeg);

// The map positions of a grid of device pixels: pixel (i, j) lies at
// (x0 + i * dx, y0 + j * dy) km from home.
struct PixelGrid {
  int width = 0, height = 0;
  double x0 = 0, y0 = 0, dx = 1, dy = -1;
};
// The grid of a surface as its scale maps it (device positions are linear
// in map km; pixel centres are whole).
template <typename PixelSurface>
PixelGrid PixelGridOf(const PixelSurface& s) {
  PixelGrid g;
  g.width = s.DeviceWidth();
  g.height = s.DeviceHeight();
  const double sx = s.DeviceX(1) - s.DeviceX(0), sy = s.DeviceY(1) - s.DeviceY(0);
  if (!(sx != 0 && sy != 0)) return g;  // NaN too
  g.dx = 1 / sx;
  g.dy = 1 / sy;
  g.x0 = -s.DeviceX(0) / sx;
  g.y0 = -s.DeviceY(0) / sy;
  return g;
}

// The shade of every pixel of `grid`, row after row. A pixel farther from
// home than half the Earth's circumference (beyond the globe) gets none.
std::vector<uint8_t> NightMask(const PixelGrid& grid, const Projection& proj, const SunPosition& sun);

// `pixels` (0xFFRRGGBB) under the mask: each one mixed with kNightPixel by
// its shade. `count` pixels of both.
void ApplyNightMask(uint32_t* pixels, const uint8_t* mask, size_t count);

// The sub-solar point is marked by a small sun: an orange ring with eight
// rays, its size a share of the map radius.
inline constexpr int32_t kSunMarkColor = 0x00008CFF;  // 0x00BBGGRR: orange
inline constexpr double kSunMarkShare = 0.012;

// The sun on a surface (the printed page), when the map shows the place.
void DrawSubSolarPoint(Surface& surface, const Projection& proj, const SunPosition& sun, double mapRadius);
// The same sun straight onto pixels of `grid` (0xFFRRGGBB, row after row),
// blended at its edges.
void DrawSunMark(uint32_t* pixels, const PixelGrid& grid, const Projection& proj, const SunPosition& sun,
                 double mapRadius);

// The grey line of one map, kept between refreshes: the mask is made again
// only when the grid, home or the minute shown changes, so shading a fresh
// copy of the picture costs one blend.
class NightShade {
 public:
  // Shades `pixels` (the grid's) for the minute of `utcSeconds` and marks
  // the sub-solar point.
  void Apply(uint32_t* pixels, const PixelGrid& grid, const Projection& proj, double mapRadius,
             int64_t utcSeconds);
  // The mask for that minute.
  const std::vector<uint8_t>& Mask(const PixelGrid& grid, const Projection& proj, int64_t utcSeconds);

 private:
  std::vector<uint8_t> mask_;
  bool valid_ = false;
  PixelGrid grid_;
  float homeLat_ = 0, homeLon_ = 0;
  int64_t minute_ = 0;
};

}  // namespace vornel
