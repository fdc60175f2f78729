#include "app/readout.h"

#include <algorithm>
#include <cmath>

#include "geo/constants.h"
#include "geo/numbers.h"

namespace vornel {

namespace {
constexpr double kReadoutLimitKm = 20001;
constexpr const char* kDegree = "\u00B0";
}  // namespace

MapScale RunMapScale(double rangeKm) {
  const double s = 1.2 * rangeKm;
  return {-s, s, s, -s};
}

MapPoint PixelToMap(const MapScale& scale, double px, double py, double widthPx, double heightPx) {
  MapPoint p;
  if (widthPx > 0) p.x = scale.left + px * (scale.right - scale.left) / widthPx;
  if (heightPx > 0) p.y = scale.top + py * (scale.bottom - scale.top) / heightPx;
  return p;
}

GeoPoint InverseProject(const MapState& s, double x, double y) {
  const double lat0 = s.HomeLat, lon0 = s.HomeLon;
  const double c = std::hypot(x, y) / EarthRadiusKm;  // angular distance
  const double az = std::atan2(x, y);                  // clockwise from north
  const double sinLat = std::sin(lat0) * std::cos(c) + std::cos(lat0) * std::sin(c) * std::cos(az);
  const double lat = std::asin(std::clamp(sinLat, -1.0, 1.0));
  double lon = lon0 + std::atan2(std::sin(az) * std::sin(c) * std::cos(lat0),
                                 std::cos(c) - std::sin(lat0) * sinLat);
  lon = std::remainder(lon, 2 * Pi);
  if (lon <= -Pi) lon += 2 * Pi;
  return {lat * DegPerRad, lon * DegPerRad};
}

std::optional<std::string> MouseReadout(const MapState& s, double x, double y) {
  if (x == 0 || y == 0) return std::nullopt;
  const double d = std::sqrt(x * x + y * y);
  const double theta = 2 * std::atan(y / (x + d)) * DegPerRad;
  double b = 90 - theta;
  if (b < 0) b += 360;
  if (!(d < kReadoutLimitKm)) return std::string();
  if (s.Settings.RangeInKm == kTrue) {
    const GeoPoint p = InverseProject(s, x, y);
    return "Mouse: " + FormatNumber(d, "##### km/ ") + FormatNumber(b, "##0") + kDegree + "\nLat: " +
           LatitudeText(p.lat) + "\nLon: " + LongitudeText(p.lon);
  }
  return "Mouse: " + FormatNumber(d / KmPerMile, "##### mi/ ") + FormatNumber(b, "##0") + kDegree;
}

}  // namespace vornel
