#include "geo/projection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "geo/constants.h"
#include "geo/projection_tables.h"

namespace vornel {

namespace {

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
}  // namespace

namespace projection_internal {

const CommonTables& Common() {
  static const CommonTables tables;
  return tables;
}


}  // namespace projection_internal

namespace {

// The projection once the sines and cosines are known. Every decision
// (drawn or not, pens, clamp) is the literal algorithm's: k is computed and
// rounded to a float as always, and the distance limits are compared on k
// against thresholds found with the literal distance. The place itself
// comes from double-precision terms that do not cancel: sin c sin A and
// sin c cos A straight from the sines and cosines, and c from both sin c
// and cos c. (A float k holds too few digits for a position near home and
// near the antipode, where cos c is close to +-1.)
[[gnu::always_inline]] inline Projected Project(const Projection::Tables& h, SinCos phi, SinCos dLon,
                                                bool clampToRim, double cosLimit, float maxDistK,
                                                float rangeK, double rangeKm) {
  Projected r;
  const double cosC = h.sinLat * phi.sin + h.cosLat * phi.cos * dLon.cos;
  const float k = static_cast<float>(cosC);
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
  const double east = phi.cos * dLon.sin;                                  // sin c sin A
  const double north = h.cosLat * phi.sin - h.sinLat * phi.cos * dLon.cos;  // sin c cos A
  const double sinC = std::sqrt(east * east + north * north);
  const double d = clamped ? rangeKm : h.common->arcCos(cosC, sinC) * EarthRadiusKm;
  r.drawn = true;
  r.west = dLon.sin < 0;
  if (h.pole != 0) [[unlikely]] {
    const double cosA = h.pole > 0 ? -dLon.cos : dLon.cos;
    r.bearingCos = cosA;
    r.y = cosA * d;
    r.x = dLon.sin * d;
    return r;
  }
  const double perSinC = 1 / sinC;
  const double cosA = north * perSinC, sinA = east * perSinC;
  r.bearingCos = cosA;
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

// Home at 0 N 0 E: its tables are made when a default projection is first
// used, so a painter that gets its home later builds none in vain.
Projection::Projection() {
  SetMaxDist(maxDist_);
  SetRange(range_);
}

const Projection::Tables& Projection::Table() const {
  if (tables_) {
    tables_->Wait();
    return *tables_;
  }
  static const Tables homeAtZero(0.0f, 0.0f, false);
  return homeAtZero;
}

namespace {

// The tables PrefetchTables started, until a projection for their home
// takes them.
struct PrefetchedTables {
  std::mutex mu;
  float lat = 0, lon = 0;
  std::shared_ptr<const Projection::Tables> tables;
};

PrefetchedTables& Prefetched() {
  static PrefetchedTables slot;
  return slot;
}

}  // namespace

void Projection::PrefetchTables(float homeLatRad, float homeLonRad) {
  auto tables = std::make_shared<const Tables>(homeLatRad, homeLonRad, true);
  PrefetchedTables& slot = Prefetched();
  std::lock_guard<std::mutex> lock(slot.mu);
  slot.lat = homeLatRad, slot.lon = homeLonRad;
  slot.tables = std::move(tables);
}

Projection::Projection(float homeLatRad, float homeLonRad, TableBuild build)
    : homeLat_(homeLatRad), homeLon_(homeLonRad) {
  {
    PrefetchedTables& slot = Prefetched();
    std::lock_guard<std::mutex> lock(slot.mu);
    if (slot.tables && std::bit_cast<uint32_t>(slot.lat) == std::bit_cast<uint32_t>(homeLatRad) &&
        std::bit_cast<uint32_t>(slot.lon) == std::bit_cast<uint32_t>(homeLonRad))
      tables_ = std::move(slot.tables);
  }
  if (!tables_) tables_ = std::make_shared<const Tables>(homeLatRad, homeLonRad, build == TableBuild::Background);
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
  const Tables& h = Table();
  return vornel::Project(h, h.Lat(lat), h.DLon(lon), clampToRim, cosLimit_, maxDistK_, rangeK_, range_);
}

Projected Projection::ProjectMinutes(int latMin, int lonMin, bool clampToRim) const {
  const Tables& h = Table();
  return vornel::Project(h, h.LatMinute(latMin), h.LonMinute(lonMin), clampToRim, cosLimit_, maxDistK_, rangeK_,
                         range_);
}

bool Projection::operator==(const Projection& o) const {
  return tables_ == o.tables_ && std::bit_cast<uint64_t>(cosLimit_) == std::bit_cast<uint64_t>(o.cosLimit_) &&
         std::bit_cast<uint32_t>(maxDistK_) == std::bit_cast<uint32_t>(o.maxDistK_) &&
         std::bit_cast<uint32_t>(rangeK_) == std::bit_cast<uint32_t>(o.rangeK_) &&
         std::bit_cast<uint64_t>(range_) == std::bit_cast<uint64_t>(o.range_);
}

namespace {

inline Projection::Fate FateOf(const Projected& r) {
  return r.drawn ? Projection::Fate::Drawn : r.liftsPens ? Projection::Fate::Lifts : Projection::Fate::Hidden;
}

}  // namespace

namespace projection_internal {

// The batch one point at a time: the single call's own code, inlined.
void BatchScalar(const Projection::Tables& h, const int32_t* latMin, const int32_t* lonMin, size_t n, double* x,
                 double* y, Projection::Fate* fate, double cosLimit, float maxDistK, float rangeK, double rangeKm) {
  for (size_t i = 0; i < n; ++i) {
    const Projected r =
        Project(h, h.LatMinute(latMin[i]), h.LonMinute(lonMin[i]), false, cosLimit, maxDistK, rangeK, rangeKm);
    x[i] = r.x;
    y[i] = r.y;
    fate[i] = FateOf(r);
  }
}

void RecordsScalar(const Projection::Tables& h, const int16_t* records, size_t n, int minCode, int startCode,
                   Projection::Fate* fate, bool* starts, LineState& line, double cosLimit, float maxDistK) {
  for (size_t i = 0; i < n; ++i) {
    const int code = records[3 * i], latMin = records[3 * i + 1], lonMin = records[3 * i + 2];
    starts[i] = code >= minCode && code > startCode;
    if (code < minCode) {
      fate[i] = Projection::Fate::Hidden;
      continue;
    }
    if (latMin < -5400 || latMin > 5400 || lonMin < -10800 || lonMin > 10800) {
      fate[i] = Projection::Fate::Lifts;
      line.Vertex(0, 0, true, false);
      continue;
    }
    const Projected r = Project(h, h.LatMinute(latMin), h.LonMinute(lonMin), false, cosLimit, maxDistK, 0, 0);
    const Projection::Fate f = FateOf(r);
    fate[i] = f;
    line.Vertex(r.x, r.y, starts[i] | (f == Projection::Fate::Lifts), f == Projection::Fate::Drawn);
  }
}

}  // namespace projection_internal

#if defined(__x86_64__) || defined(__i386__)
bool Projection::BatchVectorized() { return HasAvx2(); }
#else
bool Projection::BatchVectorized() { return false; }
#endif

void Projection::ProjectMinutes(const int32_t* latMin, const int32_t* lonMin, size_t n, double* x, double* y,
                                Fate* fate, BatchPath path) const {
  const Tables& h = Table();
#if defined(__x86_64__) || defined(__i386__)
  if (path == BatchPath::Best && h.pole == 0 && HasAvx2()) {
    BatchAvx2(h, latMin, lonMin, n, x, y, fate, cosLimit_, maxDistK_);
    return;
  }
#endif
  BatchScalar(h, latMin, lonMin, n, x, y, fate, cosLimit_, maxDistK_, rangeK_, range_);
}

Projection::LineRun Projection::ProjectRecords(const int16_t* records, size_t n, int minCode, int startCode,
                                               bool& penUp, LineVertex* out, Fate* fate, bool* starts,
                                               BatchPath path) const {
  const Tables& h = Table();
  LineState line{out, out, penUp, false};
#if defined(__x86_64__) || defined(__i386__)
  if (path == BatchPath::Best && h.pole == 0 && HasAvx2()) {
    RecordsAvx2(h, records, n, minCode, startCode, fate, starts, line, cosLimit_, maxDistK_);
  } else
#endif
  {
    RecordsScalar(h, records, n, minCode, startCode, fate, starts, line, cosLimit_, maxDistK_);
  }
  penUp = line.pen;
  return {static_cast<size_t>(line.next - line.first), line.lifted};
}

DistBear Projection::DistanceBearing(double lat, double lon) const {
  const Tables& h = Table();
  const double phi = lat * RadPerDeg;
  const double lambda = lon * RadPerDeg;
  const double k = h.sinLat * std::sin(phi) + h.cosLat * std::cos(phi) * std::cos(h.homeLon - lambda);
  double c;
  if (k >= 1) c = 0;
  else if (k <= -1) c = Pi;
  else c = std::acos(k);
  DistBear r{EarthRadiusKm * c, 0.0};
  if (c == 0) return r;  // at home: no direction
  r.bearingDeg =
      Bearing(h, std::sin(phi), c, std::sin(lambda - h.homeLon), std::cos(lambda - h.homeLon)) * DegPerRad;
  return r;
}

bool Projection::HasDirection(double lat, double lon) const {
  return DistanceBearing(lat, lon).distanceKm < Pi * EarthRadiusKm - kAntipodeZoneKm;
}

GeoPoint Projection::Inverse(double x, double y) const {
  const double lat0 = homeLat_, lon0 = homeLon_;
  const double c = std::hypot(x, y) / EarthRadiusKm;  // angular distance
  const double az = std::atan2(x, y);                  // clockwise from north
  if (const int pole = Table().pole; pole != 0) {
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
