#include "geo/projection.h"

#include <cmath>

#include "geo/constants.h"

namespace vornel {

void MapState::SetHomeFromSettings() {
  HomeLat = static_cast<float>(Settings.CenterLat * RadPerDeg);
  HomeLon = static_cast<float>(Settings.CenterLon * RadPerDeg);
}

namespace {

using HomeTrig = MapState::HomeTrigCache;

inline const HomeTrig& Trig(const MapState& s) {
  HomeTrig& t = s.HomeTrig;
  if (!t.valid || t.lat != s.HomeLat) {
    t.lat = s.HomeLat;
    t.sinLat = std::sin(static_cast<double>(s.HomeLat));
    t.cosLat = std::cos(static_cast<double>(s.HomeLat));
    t.valid = true;
  }
  return t;
}

// arccos by the arctangent, as the projection has always computed it.
inline double ArcCosAtan(double x) { return Pi / 2 - std::atan(x / std::sqrt(1 - x * x)); }

// Bearing from home (radians, 0..2pi) for a point at angular distance c.
inline double Bearing(const HomeTrig& h, double sinPhi, double c, double sinDLon) {
  double q = (sinPhi - h.sinLat * std::cos(c)) / (h.cosLat * std::sin(c));
  double a;
  if (q > 0.999999) a = 0;
  else if (q < -0.999999) a = Pi;
  else a = ArcCosAtan(q);
  if (sinDLon < 0) a = 2 * Pi - a;
  return a;
}

// The limit tests on k, the cosine of the angular distance c, and the
// distance d; false (Flag 999) when the point is not drawn.
inline bool DistanceFromHome(MapState& s, const HomeTrig& h, double sinPhi, double cosPhi, double cosDLon,
                             int& Flag, double& kd, double& c, double& d) {
  const float k = static_cast<float>(h.sinLat * sinPhi + h.cosLat * cosPhi * cosDLon);
  kd = k;
  if (kd > 0.99999999) {  // at home
    Flag = 999;
    return false;
  }
  // k of -1 (the antipode, reachable only with CosLimit -1) has no bearing.
  if (kd < s.CosLimit || kd <= -1.0) {
    s.PenUp = 1;
    s.PrnPenUp = 1;
    Flag = 999;
    return false;
  }
  c = ArcCosAtan(kd);
  d = c * EarthRadiusKm;
  if (Flag == -1) {
    if (d > s.Settings.RangeKm) d = s.Settings.RangeKm;
  } else if (d > s.MaxDist) {
    s.PenUp = 1;
    s.PrnPenUp = 1;
    Flag = 999;
    return false;
  }
  return true;
}

}  // namespace

void ProjectPoint(MapState& s, double Lat, double Lon, int& Flag) {
  const HomeTrig& h = Trig(s);
  const double phi = Lat * RadPerDeg;
  const double dLon = Lon * RadPerDeg - static_cast<double>(s.HomeLon);
  const double sinPhi = std::sin(phi);
  double kd, c, d;
  if (!DistanceFromHome(s, h, sinPhi, std::cos(phi), std::cos(dLon), Flag, kd, c, d)) return;
  const double a = Bearing(h, sinPhi, c, std::sin(dLon));
  s.Azimuth = a;
  s.ProjY = std::cos(a) * d;
  s.ProjX = std::sin(a) * d;
}

MinuteProjector::MinuteProjector(const MapState& s) : homeLat_(s.HomeLat), homeLon_(s.HomeLon) {
  lat_.resize(2 * kMaxLatMin + 1);
  for (int m = -kMaxLatMin; m <= kMaxLatMin; ++m) {
    const double phi = (m / 60.0) * RadPerDeg;
    lat_[m + kMaxLatMin] = {std::sin(phi), std::cos(phi)};
  }
  lon_.resize(2 * kMaxLonMin + 1);
  for (int m = -kMaxLonMin; m <= kMaxLonMin; ++m) {
    const double dLon = (m / 60.0) * RadPerDeg - static_cast<double>(s.HomeLon);
    lon_[m + kMaxLonMin] = {std::sin(dLon), std::cos(dLon)};
  }
}

void MinuteProjector::Project(MapState& s, int LatMin, int LonMin, int& Flag) const {
  if (LatMin < -kMaxLatMin || LatMin > kMaxLatMin || LonMin < -kMaxLonMin || LonMin > kMaxLonMin ||
      s.HomeLat != homeLat_ || s.HomeLon != homeLon_) {
    ProjectPoint(s, LatMin / 60.0, LonMin / 60.0, Flag);
    return;
  }
  const HomeTrig& h = Trig(s);
  const SinCos& la = lat_[LatMin + kMaxLatMin];
  const SinCos& lo = lon_[LonMin + kMaxLonMin];
  double kd, c, d;
  if (!DistanceFromHome(s, h, la.sin, la.cos, lo.cos, Flag, kd, c, d)) return;
  // ProjectPoint's bearing with cos c = k, sin c, cos A = q and sin A taken
  // by square roots instead of a round trip through the angles; the snap
  // to due north and due south stays.
  const double q = (la.sin - h.sinLat * kd) / (h.cosLat * std::sqrt(1 - kd * kd));
  double cosA, sinA;
  if (q > 0.999999) {
    cosA = 1, sinA = 0;
  } else if (q < -0.999999) {
    cosA = -1, sinA = 0;
  } else {
    cosA = q, sinA = std::sqrt(1 - q * q);
  }
  if (lo.sin < 0) sinA = -sinA;
  s.ProjY = cosA * d;
  s.ProjX = sinA * d;
}

void MinuteProjector::SetAzimuth(MapState& s) {
  double a = std::atan2(s.ProjX, s.ProjY);
  if (a < 0) a += 2 * Pi;
  s.Azimuth = a;
}

DistBear DistanceBearing(const MapState& s, double Lat, double Lon) {
  const HomeTrig& h = Trig(s);
  const double phi = Lat * RadPerDeg;
  const double lambda = Lon * RadPerDeg;
  const double k = h.sinLat * std::sin(phi) +
                   h.cosLat * std::cos(phi) * std::cos(static_cast<double>(s.HomeLon) - lambda);
  double c;
  if (k >= 1) c = 0;
  else if (k <= -1) c = Pi;
  else c = std::acos(k);
  DistBear r{EarthRadiusKm * c, 0.0};
  if (c == 0) return r;  // at home: no direction
  r.BearingDeg = Bearing(h, std::sin(phi), c, std::sin(lambda - static_cast<double>(s.HomeLon))) * DegPerRad;
  return r;
}

}  // namespace vornel
