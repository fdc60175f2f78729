#include "geo/long_path.h"

#include <algorithm>
#include <cmath>

#include "geo/constants.h"

namespace vornel {

std::vector<MapSegment> LongPathSegments(double bearingDeg, double km, double rangeKm) {
  std::vector<MapSegment> out;
  if (!std::isfinite(bearingDeg) || !std::isfinite(km) || !std::isfinite(rangeKm) || rangeKm <= 0 || km < 0.5)
    return out;
  const double rim = std::min(rangeKm, Pi * EarthRadiusKm);
  const double a = bearingDeg * RadPerDeg;
  const double ex = std::sin(a), ny = std::cos(a);  // the short path's direction
  out.push_back({0, 0, -ex * rim, -ny * rim});
  if (km < rim) out.push_back({ex * km, ny * km, ex * rim, ny * rim});
  return out;
}

}  // namespace vornel
