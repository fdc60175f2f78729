#include "geo/projection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geo/constants.h"

namespace vornel {

void MapState::SetHomeFromSettings() {
  HomeLat = static_cast<float>(Settings.CenterLat * RadPerDeg);
  HomeLon = static_cast<float>(Settings.CenterLon * RadPerDeg);
}

namespace {

// Nearly every projected point lies on whole minutes of arc (outline files,
// grid and graticule samples), so the sines and cosines of latitudes and of
// longitude differences from home are kept per minute. An entry is the very
// value the direct computation gives: it is filled with the same expression.
struct SinCos {
  double sin, cos;
};

inline SinCos Direct(double rad) { return {std::sin(rad), std::cos(rad)}; }

// The literal distance of a point whose k (cosine of the angular
// distance) is `k`: arccos by the arctangent, as the projection has
// always computed it. Limit tests are decided on this value.
double LiteralDistance(float k) {
  const double kd = k;
  return (Pi / 2 - std::atan(kd / std::sqrt(1 - kd * kd))) * EarthRadiusKm;
}

// Floats in order as integers, for bisection over every float k.
int32_t OrderKey(float f) {
  const int32_t b = std::bit_cast<int32_t>(f);
  return b < 0 ? -(b & 0x7FFFFFFF) : b;
}
float FromOrderKey(int32_t key) {
  return key < 0 ? std::bit_cast<float>(static_cast<int32_t>(-key) | INT32_MIN) : std::bit_cast<float>(key);
}

// The smallest float k in (-1, 1) whose literal distance is not beyond
// `limit`: a point is beyond the limit exactly when its k is below it.
// The literal distance falls strictly as k grows: neighbouring floats k
// lie at least a metre apart, far more than the rounding of the formula.
float DistanceThreshold(double limit) {
  int32_t lo = OrderKey(std::nextafter(-1.0f, 0.0f)), hi = OrderKey(std::nextafter(1.0f, 0.0f));
  auto within = [&](int32_t key) { return !(LiteralDistance(FromOrderKey(key)) > limit); };
  if (within(lo)) return -std::numeric_limits<float>::infinity();
  if (!within(hi)) return std::numeric_limits<float>::infinity();
  while (hi - lo > 1) {  // within(hi), !within(lo)
    const int32_t mid = lo + (hi - lo) / 2;
    (within(mid) ? hi : lo) = mid;
  }
  return FromOrderKey(hi);
}

// arccos of k = cos c, given s = sin c = sqrt(1 - k^2), without a division
// or a branch: from the nearest k_j = j / 1024 of a table of arccos and sine,
// c = c_j - asin(s_j k - k_j s) (the sine of c_j - c), the arcsine of that
// small difference by its series. Within about 5e-16 rad of arccos k.
class ArcCosTable {
 public:
  static constexpr int kSteps = 1024;
  ArcCosTable() {
    for (int j = -kSteps; j <= kSteps; ++j) {
      const double kj = j * (1.0 / kSteps);
      entries_[j + kSteps] = {std::acos(kj), std::sqrt(1 - kj * kj)};
    }
  }
  double operator()(double k, double s) const {
    const double x = k * kSteps;
    const int j = static_cast<int>(x + std::copysign(0.5, x));
    const Entry& e = entries_[j + kSteps];
    const double kj = j * (1.0 / kSteps);
    // |delta| <= 0.032 (at the ends, where arccos is steepest): the terms
    // up to delta^9 leave less than 1e-18.
    const double delta = e.sinC * k - kj * s;
    const double z = delta * delta;
    const double series =
        delta + delta * z * (1.0 / 6 + z * (3.0 / 40 + z * (5.0 / 112 + z * (35.0 / 1152))));
    return e.c - series;
  }

 private:
  struct Entry {
    double c, sinC;
  };
  Entry entries_[2 * kSteps + 1];
};

// Everything the projection keeps between calls: per-minute tables, the
// home's trigonometry and the distance thresholds.
class ProjectionTables {
 public:
  static constexpr int kLatMinutes = 90 * 60;
  // Samples run a little past the date line (a parallel closes at 181).
  static constexpr int kLonMinutes = 181 * 60;

  ProjectionTables() : lat_(2 * kLatMinutes + 1), lon_(2 * kLonMinutes + 1) {
    for (int m = -kLatMinutes; m <= kLatMinutes; ++m) lat_[m + kLatMinutes] = {Direct(m / 60.0 * RadPerDeg), m / 60.0};
    for (int m = -kLonMinutes; m <= kLonMinutes; ++m) lon_[m + kLonMinutes].deg = m / 60.0;
  }

  // Brings the home-dependent parts up to date; cheap when home is unchanged.
  void ForHome(const MapState& s) {
    const uint64_t key = uint64_t(std::bit_cast<uint32_t>(s.HomeLat)) << 32 | std::bit_cast<uint32_t>(s.HomeLon);
    if (homeValid_ && key == homeKey_) return;
    homeKey_ = key;
    homeValid_ = true;
    const double lat = s.HomeLat;
    sinLat = std::sin(lat);
    cosLat = std::cos(lat);
    perCosLat = 1 / cosLat;
    homeLon_ = s.HomeLon;
    for (int m = -kLonMinutes; m <= kLonMinutes; ++m) lon_[m + kLonMinutes].sc = Direct(m / 60.0 * RadPerDeg - homeLon_);
  }

  // sin and cos of latitude, and of longitude minus HomeLon: from the
  // tables for whole minutes, else directly.
  SinCos Lat(double Lat) const {
    const Minute* e = WholeMinute(lat_, Lat, kLatMinutes);
    return e ? e->sc : Direct(Lat * RadPerDeg);
  }
  SinCos DLon(double Lon) const {
    const Minute* e = WholeMinute(lon_, Lon, kLonMinutes);
    return e ? e->sc : Direct(Lon * RadPerDeg - homeLon_);
  }
  SinCos LatMinute(int m) const {
    return m >= -kLatMinutes && m <= kLatMinutes ? lat_[m + kLatMinutes].sc : Direct(m / 60.0 * RadPerDeg);
  }
  SinCos LonMinute(int m) const {
    return m >= -kLonMinutes && m <= kLonMinutes ? lon_[m + kLonMinutes].sc : Direct(m / 60.0 * RadPerDeg - homeLon_);
  }

  // k below which a point lies beyond MaxDist / beyond the range (clamp).
  float MaxDistK(double maxDist) { return maxDist_.For(maxDist); }
  float ClampK(double range) { return clamp_.For(range); }


  double sinLat = 0, cosLat = 1, perCosLat = 1;  // of HomeLat
  const ArcCosTable arcCos;

 private:
  struct Threshold {
    double limit = std::numeric_limits<double>::quiet_NaN();
    float k = 0;
    float For(double l) {
      if (std::bit_cast<uint64_t>(l) != std::bit_cast<uint64_t>(limit)) {
        limit = l;
        k = DistanceThreshold(l);
      }
      return k;
    }
  };

  // A table entry and its minute in degrees (m / 60 as a double), which
  // tells whether a double is that whole minute without a division.
  struct Minute {
    SinCos sc;
    double deg;
  };
  // The entry of deg when it is m / 60 for a whole m within the limit.
  static const Minute* WholeMinute(const std::vector<Minute>& table, double deg, int limit) {
    const double x = deg * 60.0;
    if (!(std::fabs(x) <= limit)) return nullptr;  // NaN too
    const int m = static_cast<int>(x + std::copysign(0.5, x));
    const Minute& e = table[m + limit];
    return e.deg == deg ? &e : nullptr;
  }

  std::vector<Minute> lat_, lon_;
  uint64_t homeKey_ = 0;
  bool homeValid_ = false;
  double homeLon_ = 0;
  Threshold maxDist_, clamp_;
};

ProjectionTables& Tables() {
  thread_local ProjectionTables tables;
  return tables;
}

// arccos by the arctangent, as the projection has always computed it.
inline double ArcCosAtan(double x) { return Pi / 2 - std::atan(x / std::sqrt(1 - x * x)); }

// Bearing from home (radians, 0..2pi) for a point at angular distance c.
inline double Bearing(const ProjectionTables& h, double sinPhi, double c, double sinDLon) {
  double q = (sinPhi - h.sinLat * std::cos(c)) / (h.cosLat * std::sin(c));
  double a;
  if (q > 0.999999) a = 0;
  else if (q < -0.999999) a = Pi;
  else a = ArcCosAtan(q);
  if (sinDLon < 0) a = 2 * Pi - a;
  return a;
}

// The projection once the sines and cosines are known. Every decision
// (drawn or not, pens, clamp) is the literal algorithm's: k is computed
// and rounded as always, and the distance limits are compared on k
// against thresholds found with the literal distance. The coordinates use
// cos c = k, sin c = sqrt(1 - k^2), cos A = q and sin A = +-sqrt(1 - q^2),
// which changes them by rounding only; the bearing itself is worked out
// only when asked for (MapState::Azimuth).
[[gnu::always_inline]] inline void Project(MapState& s, ProjectionTables& h, SinCos phi, SinCos dLon, int& Flag) {
  const float k = static_cast<float>(h.sinLat * phi.sin + h.cosLat * phi.cos * dLon.cos);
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
  bool clamped = false;
  if (Flag == -1) {
    clamped = k < h.ClampK(s.Settings.RangeKm);
  } else if (k < h.MaxDistK(s.MaxDist)) {
    s.PenUp = 1;
    s.PrnPenUp = 1;
    Flag = 999;
    return;
  }
  const double sinC = std::sqrt(1 - kd * kd);
  const double d = clamped ? double(s.Settings.RangeKm) : h.arcCos(kd, sinC) * EarthRadiusKm;
  // Along the bearing A: cos A = q and sin A = +-sqrt(1 - q^2). (q carries
  // the rounding of k to a float, so sin A must come from q, not from the
  // point's own sines.)
  const double perSinC = 1 / sinC;
  const double q = (phi.sin - h.sinLat * kd) * perSinC * h.perCosLat;
  double cosA, sinA;
  if (q > 0.999999) {
    cosA = 1, sinA = 0;
  } else if (q < -0.999999) {
    cosA = -1, sinA = 0;
  } else {
    cosA = q;
    sinA = std::sqrt(1 - q * q);
  }
  if (dLon.sin < 0) sinA = -sinA;  // west of home
  s.BearingCos = q;
  s.BearingWest = dLon.sin < 0;
  s.ProjY = cosA * d;
  s.ProjX = sinA * d;
}

}  // namespace

void ProjectPoint(MapState& s, double Lat, double Lon, int& Flag) {
  ProjectionTables& tables = Tables();
  tables.ForHome(s);
  Project(s, tables, tables.Lat(Lat), tables.DLon(Lon), Flag);
}

void ProjectMinutes(MapState& s, int LatMin, int LonMin, int& Flag) {
  ProjectionTables& tables = Tables();
  tables.ForHome(s);
  Project(s, tables, tables.LatMinute(LatMin), tables.LonMinute(LonMin), Flag);
}

double MapState::Azimuth() const {
  double a;
  if (BearingCos > 0.999999) a = 0;
  else if (BearingCos < -0.999999) a = Pi;
  else a = ArcCosAtan(BearingCos);
  return BearingWest ? 2 * Pi - a : a;
}

DistBear DistanceBearing(const MapState& s, double Lat, double Lon) {
  ProjectionTables& h = Tables();
  h.ForHome(s);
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
