#include "geo/projection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geo/constants.h"

namespace vornel {

namespace {

// A point this close to k = 1 is at home (within about 1.56 km).
constexpr double kAtHomeK = 0.99999999;
// Bearing cosines this close to +-1 are due north or south.
constexpr double kDueNorthSouth = 0.999999;
// A home whose latitude's cosine is this small is a pole: 90 degrees in
// 32-bit float radians has a cosine of -4.4e-8, not 0.
constexpr double kPoleCos = 1e-7;

// Nearly every projected point lies on whole minutes of arc (outline files,
// grid and graticule samples), so the sines and cosines of latitudes and of
// longitude differences from home are kept per minute. An entry is the very
// value the direct computation gives: it is filled with the same expression.
struct SinCos {
  double sin, cos;
};

inline SinCos Direct(double rad) { return {std::sin(rad), std::cos(rad)}; }

// arccos by the arctangent, as the projection has always computed it.
inline double ArcCosAtan(double x) { return Pi / 2 - std::atan(x / std::sqrt(1 - x * x)); }

// The literal distance of a point whose k (cosine of the angular distance)
// is `k`. Limit tests are decided on this value.
double LiteralDistance(float k) { return ArcCosAtan(k) * EarthRadiusKm; }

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
  // k within [-1, 1].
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

// A table entry and its minute in degrees (m / 60 as a double), which tells
// whether a double is that whole minute without a division.
struct Minute {
  SinCos sc;
  double deg;
};

constexpr int kLatMinutes = 90 * 60;
// Samples run a little past the date line (a parallel closes at 181).
constexpr int kLonMinutes = 181 * 60;

// The entry of deg when it is m / 60 for a whole m within the limit.
const Minute* WholeMinute(const std::vector<Minute>& table, double deg, int limit) {
  const double x = deg * 60.0;
  if (!(std::fabs(x) <= limit)) return nullptr;  // NaN too
  const int m = static_cast<int>(x + std::copysign(0.5, x));
  const Minute& e = table[m + limit];
  return e.deg == deg ? &e : nullptr;
}

// What does not depend on home: built once, never changed.
struct CommonTables {
  CommonTables() : lat(2 * kLatMinutes + 1) {
    for (int m = -kLatMinutes; m <= kLatMinutes; ++m) lat[m + kLatMinutes] = {Direct(m / 60.0 * RadPerDeg), m / 60.0};
  }
  std::vector<Minute> lat;
  ArcCosTable arcCos;
};

const CommonTables& Common() {
  static const CommonTables tables;
  return tables;
}

}  // namespace

// The home's trigonometry and the per-minute longitude table.
struct Projection::Tables {
  Tables(float homeLatRad, float homeLonRad) : common(Common()), lon(2 * kLonMinutes + 1) {
    const double lat = homeLatRad;
    sinLat = std::sin(lat);
    cosLat = std::cos(lat);
    perCosLat = 1 / cosLat;
    if (std::fabs(cosLat) < kPoleCos) pole = sinLat > 0 ? 1 : -1;
    homeLon = homeLonRad;
    for (int m = -kLonMinutes; m <= kLonMinutes; ++m)
      lon[m + kLonMinutes] = {Direct(m / 60.0 * RadPerDeg - homeLon), m / 60.0};
  }

  // sin and cos of latitude, and of longitude minus home's: from the tables
  // for whole minutes, else directly.
  SinCos Lat(double deg) const {
    const Minute* e = WholeMinute(common.lat, deg, kLatMinutes);
    return e ? e->sc : Direct(deg * RadPerDeg);
  }
  SinCos DLon(double deg) const {
    const Minute* e = WholeMinute(lon, deg, kLonMinutes);
    return e ? e->sc : Direct(deg * RadPerDeg - homeLon);
  }
  SinCos LatMinute(int m) const {
    return m >= -kLatMinutes && m <= kLatMinutes ? common.lat[m + kLatMinutes].sc : Direct(m / 60.0 * RadPerDeg);
  }
  SinCos LonMinute(int m) const {
    return m >= -kLonMinutes && m <= kLonMinutes ? lon[m + kLonMinutes].sc : Direct(m / 60.0 * RadPerDeg - homeLon);
  }

  const CommonTables& common;
  std::vector<Minute> lon;
  double sinLat = 0, cosLat = 1, perCosLat = 1, homeLon = 0;
  // 1 at the north pole, -1 at the south pole, else 0. From a pole every
  // bearing is measured from the home meridian: A = 180 - dLon in the
  // north, A = dLon in the south.
  int pole = 0;
};

namespace {

// The projection once the sines and cosines are known. Every decision
// (drawn or not, pens, clamp) is the literal algorithm's: k is computed and
// rounded to a float as always, and the distance limits are compared on k
// against thresholds found with the literal distance. The coordinates use
// cos c = k, sin c = sqrt(1 - k^2), cos A = q and sin A = +-sqrt(1 - q^2),
// which changes them by rounding only.
[[gnu::always_inline]] inline Projected Project(const Projection::Tables& h, SinCos phi, SinCos dLon,
                                                bool clampToRim, double cosLimit, float maxDistK,
                                                float rangeK, double rangeKm) {
  Projected r;
  const float k = static_cast<float>(h.sinLat * phi.sin + h.cosLat * phi.cos * dLon.cos);
  const double kd = k;
  if (kd > kAtHomeK) return r;
  // k of -1 (the antipode, reachable only with a cosine limit of -1) has no
  // bearing; a NaN k (a position that is not a finite number) is no place.
  if (kd < cosLimit || !(kd > -1.0)) {
    r.liftsPens = true;
    return r;
  }
  bool clamped = false;
  if (clampToRim) {
    clamped = k < rangeK;
  } else if (k < maxDistK) {
    r.liftsPens = true;
    return r;
  }
  const double sinC = std::sqrt(1 - kd * kd);
  const double d = clamped ? rangeKm : h.common.arcCos(kd, sinC) * EarthRadiusKm;
  r.drawn = true;
  if (h.pole != 0) [[unlikely]] {
    const double cosA = h.pole > 0 ? -dLon.cos : dLon.cos;
    r.bearingCos = cosA;
    r.west = dLon.sin < 0;
    r.y = cosA * d;
    r.x = dLon.sin * d;
    return r;
  }
  // Along the bearing A: cos A = q and sin A = +-sqrt(1 - q^2). (q carries
  // the rounding of k to a float, so sin A must come from q, not from the
  // point's own sines.)
  const double perSinC = 1 / sinC;
  const double q = (phi.sin - h.sinLat * kd) * perSinC * h.perCosLat;
  double cosA, sinA;
  if (q > kDueNorthSouth) {
    cosA = 1, sinA = 0;
  } else if (q < -kDueNorthSouth) {
    cosA = -1, sinA = 0;
  } else {
    cosA = q;
    sinA = std::sqrt(1 - q * q);
  }
  if (dLon.sin < 0) sinA = -sinA;  // west of home
  r.bearingCos = q;
  r.west = dLon.sin < 0;
  r.y = cosA * d;
  r.x = sinA * d;
  return r;
}

// Bearing from home (radians, 0..2pi) for a point at angular distance c.
double Bearing(const Projection::Tables& h, double sinPhi, double c, double sinDLon, double cosDLon) {
  if (h.pole != 0) {
    const double a = std::atan2(sinDLon, h.pole > 0 ? -cosDLon : cosDLon);
    return a < 0 ? a + 2 * Pi : a;
  }
  const double q = (sinPhi - h.sinLat * std::cos(c)) / (h.cosLat * std::sin(c));
  double a;
  if (q > kDueNorthSouth) a = 0;
  else if (q < -kDueNorthSouth) a = Pi;
  else a = ArcCosAtan(q);
  if (sinDLon < 0) a = 2 * Pi - a;
  return a;
}

}  // namespace

double Projected::Azimuth() const {
  double a;
  if (bearingCos > kDueNorthSouth) a = 0;
  else if (bearingCos < -kDueNorthSouth) a = Pi;
  else a = ArcCosAtan(bearingCos);
  return west ? 2 * Pi - a : a;
}

Projection::Projection() : Projection(0.0f, 0.0f) {}

Projection::Projection(float homeLatRad, float homeLonRad)
    : homeLat_(homeLatRad), homeLon_(homeLonRad), tables_(std::make_shared<const Tables>(homeLatRad, homeLonRad)) {
  SetMaxDist(maxDist_);
  SetRange(range_);
}

Projection Projection::FromDegrees(double latDeg, double lonDeg) {
  return Projection(static_cast<float>(latDeg * RadPerDeg), static_cast<float>(lonDeg * RadPerDeg));
}

void Projection::SetMaxDist(double maxDistKm) {
  maxDist_ = maxDistKm;
  maxDistK_ = DistanceThreshold(maxDistKm);
}

void Projection::SetRange(double rangeKm) {
  range_ = rangeKm;
  rangeK_ = DistanceThreshold(rangeKm);
}

Projected Projection::Project(double lat, double lon, bool clampToRim) const {
  const Tables& h = *tables_;
  return vornel::Project(h, h.Lat(lat), h.DLon(lon), clampToRim, cosLimit_, maxDistK_, rangeK_, range_);
}

Projected Projection::ProjectMinutes(int latMin, int lonMin, bool clampToRim) const {
  const Tables& h = *tables_;
  return vornel::Project(h, h.LatMinute(latMin), h.LonMinute(lonMin), clampToRim, cosLimit_, maxDistK_, rangeK_,
                         range_);
}

DistBear Projection::DistanceBearing(double lat, double lon) const {
  const Tables& h = *tables_;
  const double phi = lat * RadPerDeg;
  const double lambda = lon * RadPerDeg;
  const double k = h.sinLat * std::sin(phi) + h.cosLat * std::cos(phi) * std::cos(h.homeLon - lambda);
  double c;
  if (k >= 1) c = 0;
  else if (k <= -1) c = Pi;
  else c = std::acos(k);
  DistBear r{EarthRadiusKm * c, 0.0};
  if (c == 0) return r;  // at home: no direction
  r.BearingDeg =
      Bearing(h, std::sin(phi), c, std::sin(lambda - h.homeLon), std::cos(lambda - h.homeLon)) * DegPerRad;
  return r;
}

GeoPoint Projection::Inverse(double x, double y) const {
  const double lat0 = homeLat_, lon0 = homeLon_;
  const double c = std::hypot(x, y) / EarthRadiusKm;  // angular distance
  const double az = std::atan2(x, y);                  // clockwise from north
  if (const int pole = tables_->pole; pole != 0) {
    const double lat = pole > 0 ? Pi / 2 - c : c - Pi / 2;
    double lon = std::remainder(lon0 + (pole > 0 ? Pi - az : az), 2 * Pi);
    if (lon <= -Pi) lon += 2 * Pi;
    return {std::clamp(lat, -Pi / 2, Pi / 2) * DegPerRad, lon * DegPerRad};
  }
  const double sinLat = std::sin(lat0) * std::cos(c) + std::cos(lat0) * std::sin(c) * std::cos(az);
  const double lat = std::asin(std::clamp(sinLat, -1.0, 1.0));
  double lon = lon0 + std::atan2(std::sin(az) * std::sin(c) * std::cos(lat0), std::cos(c) - std::sin(lat0) * sinLat);
  lon = std::remainder(lon, 2 * Pi);
  if (lon <= -Pi) lon += 2 * Pi;
  return {lat * DegPerRad, lon * DegPerRad};
}

}  // namespace vornel
