#include "geo/projection.h"

#include <cmath>
#include <cstdint>
#include <vector>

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

// Nearly every projected point lies on whole minutes of arc (outline files,
// grid and graticule samples), so the sines and cosines of latitudes and of
// longitude differences from home are kept per minute. An entry is the very
// value the direct computation gives: the table is filled on first use with
// the same expression.
struct SinCos {
  double sin = 0, cos = 0;
  uint32_t gen = 0;  // 0: not filled yet
};

class MinuteTables {
 public:
  static constexpr int kLatMinutes = 90 * 60;
  // Samples run a little past the date line (a parallel closes at 181).
  static constexpr int kLonMinutes = 181 * 60;

  MinuteTables() : lat_(2 * kLatMinutes + 1), lon_(2 * kLonMinutes + 1) {}

  // sin and cos of Lat x RadPerDeg, or null when Lat is not a whole minute.
  const SinCos* Lat(double Lat) {
    int i;
    if (!MinuteIndex(Lat, kLatMinutes, i)) return nullptr;
    SinCos& e = lat_[i];
    if (!e.gen) {
      const double phi = Lat * RadPerDeg;
      e.sin = std::sin(phi);
      e.cos = std::cos(phi);
      e.gen = 1;
    }
    return &e;
  }

  // sin and cos of Lon x RadPerDeg - HomeLon, or null.
  const SinCos* DLon(double Lon, float homeLon) {
    int i;
    if (!MinuteIndex(Lon, kLonMinutes, i)) return nullptr;
    if (homeLon != lonHome_ || !lonGen_) {
      lonHome_ = homeLon;
      if (++lonGen_ == 0) {  // wrapped: forget every entry
        for (SinCos& e : lon_) e.gen = 0;
        lonGen_ = 1;
      }
    }
    SinCos& e = lon_[i];
    if (e.gen != lonGen_) {
      const double dLon = Lon * RadPerDeg - static_cast<double>(homeLon);
      e.sin = std::sin(dLon);
      e.cos = std::cos(dLon);
      e.gen = lonGen_;
    }
    return &e;
  }

 private:
  // The table index of a whole number of minutes m with m / 60 == deg.
  static bool MinuteIndex(double deg, int limit, int& index) {
    const double m = deg * 60.0;
    if (!(m >= -limit && m <= limit)) return false;  // NaN too
    const int mi = static_cast<int>(std::lround(m));
    if (mi / 60.0 != deg) return false;
    index = mi + limit;
    return true;
  }

  std::vector<SinCos> lat_, lon_;
  float lonHome_ = 0;
  uint32_t lonGen_ = 0;
};

MinuteTables& Tables() {
  thread_local MinuteTables tables;
  return tables;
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

}  // namespace

void ProjectPoint(MapState& s, double Lat, double Lon, int& Flag) {
  const HomeTrig& h = Trig(s);
  MinuteTables& tables = Tables();
  double sinPhi, cosPhi, sinDLon, cosDLon;
  if (const SinCos* t = tables.Lat(Lat)) {
    sinPhi = t->sin, cosPhi = t->cos;
  } else {
    const double phi = Lat * RadPerDeg;
    sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  }
  if (const SinCos* t = tables.DLon(Lon, s.HomeLon)) {
    sinDLon = t->sin, cosDLon = t->cos;
  } else {
    const double dLon = Lon * RadPerDeg - static_cast<double>(s.HomeLon);
    sinDLon = std::sin(dLon), cosDLon = std::cos(dLon);
  }
  const float k = static_cast<float>(h.sinLat * sinPhi + h.cosLat * cosPhi * cosDLon);
  const double kd = k;
  if (kd > 0.99999999) {  // at home
    Flag = 999;
    return;
  }
  // k of -1 (the antipode, reachable only with CosLimit -1) has no bearing.
  if (kd < s.CosLimit || kd <= -1.0) {
    s.PenUp = 1;
    s.PrnPenUp = 1;
    Flag = 999;
    return;
  }
  const double c = ArcCosAtan(kd);
  double d = c * EarthRadiusKm;
  if (Flag == -1) {
    if (d > s.Settings.RangeKm) d = s.Settings.RangeKm;
  } else if (d > s.MaxDist) {
    s.PenUp = 1;
    s.PrnPenUp = 1;
    Flag = 999;
    return;
  }
  const double a = Bearing(h, sinPhi, c, sinDLon);
  s.Azimuth = a;
  s.ProjY = std::cos(a) * d;
  s.ProjX = std::sin(a) * d;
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
