#include "dx/dx_info.h"

#include <cmath>

#include "dx/ansi_text.h"
#include "geo/constants.h"
#include "geo/locator.h"
#include "geo/numbers.h"
#include "geo/projection.h"

namespace vornel {

namespace {

constexpr const char* kDegreeSign = "\xC2\xB0";
// What stands for the bearing at home's antipode, where every heading
// leads to the place alike (the DX path draws no line there either).
constexpr const char* kAnyDirection = "any direction";

DistBear ShortPath(const Projection& home, double lat, double lon) {
  DistBear d = home.DistanceBearing(lat, lon);
  // The record's 32-bit position of home itself lies metres away, in a
  // direction of rounding noise: what reads as 0 km has no direction.
  if (d.distanceKm < 0.5) d.bearingDeg = 0;
  return d;
}

DistBear ShortPath(const DxHome& home, double lat, double lon) {
  return ShortPath(Projection(home.homeLat, home.homeLon), lat, lon);
}

}  // namespace

DxPaths PathsTo(const Projection& home, double lat, double lon) {
  const DistBear s = ShortPath(home, lat, lon);
  return {s, {2 * Pi * EarthRadiusKm - s.distanceKm, std::fmod(s.bearingDeg + 180, 360)}};
}

long WholeBearing(double deg) {
  // Whole degrees first, so that 359.6 turns to 0 rather than 360.
  return std::lround(deg) % 360;
}

namespace {

std::string DistanceText(const DxHome& home, double km) {
  if (home.inKm) return FormatNumber(km, "#####") + " Km";
  return FormatNumber(km / KmPerMile, "#####") + " mi";
}

}  // namespace

namespace {

bool HasDirection(const DxHome& home, double lat, double lon) {
  return Projection(home.homeLat, home.homeLon).HasDirection(lat, lon);
}

}  // namespace

std::string DxPositionReadout(const DxHome& home, double lat, double lon) {
  const DistBear d = ShortPath(home, lat, lon);
  const std::string bearing =
      HasDirection(home, lat, lon) ? FormatNumber(d.bearingDeg, "##0") + kDegreeSign : kAnyDirection;
  return LatitudeText(lat) + " / " + LongitudeText(lon) + "\n" + DistanceText(home, d.distanceKm) + "\r" + bearing;
}

DxInfo ShowDxInfo(const DxHome& home, const PrefixRecord& dx) {
  DxInfo info;
  info.locator = LatLonToLocator(dx.PrefixLat, dx.PrefixLon);
  info.readout = DxPositionReadout(home, dx.PrefixLat, dx.PrefixLon) + "\n" + AnsiToUtf8(dx.NameText());
  return info;
}

std::string LongPathText(const DxHome& home, double lat, double lon) {
  const DistBear l = PathsTo(Projection(home.homeLat, home.homeLon), lat, lon).longPath;
  const std::string bearing =
      HasDirection(home, lat, lon) ? std::to_string(WholeBearing(l.bearingDeg)) + kDegreeSign : kAnyDirection;
  return "Long path: " + DistanceText(home, l.distanceKm) + " / " + bearing;
}

}  // namespace vornel
