#include "geo/projection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VORNEL_X86 1
#endif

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

  struct Entry {
    double c, sinC;
  };
  // Entry j + kSteps for j in -kSteps..kSteps.
  const Entry* Entries() const { return entries_; }

 private:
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
  const Minute* LatTable() const { return common.lat.data() + kLatMinutes; }
  const Minute* LonTable() const { return lon.data() + kLonMinutes; }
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

// Home at 0 N 0 E: its tables are made when a default projection is first
// used, so a painter that gets its home later builds none in vain.
Projection::Projection() {
  SetMaxDist(maxDist_);
  SetRange(range_);
}

const Projection::Tables& Projection::Table() const {
  if (tables_) return *tables_;
  static const Tables homeAtZero(0.0f, 0.0f);
  return homeAtZero;
}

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

#ifdef VORNEL_X86
// Four points at a time, operation for operation the scalar code: the same
// products and sums in the same order, no fused multiply-add, and division,
// square root and the conversion to float are correctly rounded in either.
// Homes at a pole take the scalar loop.
__attribute__((target("avx2"))) void BatchAvx2(const Projection::Tables& h, const int32_t* latMin,
                                               const int32_t* lonMin, size_t n, double* x, double* y,
                                               Projection::Fate* fate, double cosLimit, float maxDistK) {
  const __m256d sinLat = _mm256_set1_pd(h.sinLat), cosLat = _mm256_set1_pd(h.cosLat);
  const __m256d perCosLat = _mm256_set1_pd(h.perCosLat);
  const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  const __m256d signBit = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256d atHomeK = _mm256_set1_pd(kAtHomeK), minusOne = _mm256_set1_pd(-1.0);
  const __m256d cosLim = _mm256_set1_pd(cosLimit), maxK = _mm256_set1_pd(static_cast<double>(maxDistK));
  const __m256d steps = _mm256_set1_pd(ArcCosTable::kSteps), perStep = _mm256_set1_pd(1.0 / ArcCosTable::kSteps);
  const __m256d dueNS = _mm256_set1_pd(kDueNorthSouth), minusDueNS = _mm256_set1_pd(-kDueNorthSouth);
  const __m256d radius = _mm256_set1_pd(EarthRadiusKm);
  const __m256d s1 = _mm256_set1_pd(1.0 / 6), s3 = _mm256_set1_pd(3.0 / 40), s5 = _mm256_set1_pd(5.0 / 112),
                s7 = _mm256_set1_pd(35.0 / 1152);
  const __m128i jMin = _mm_set1_epi32(-ArcCosTable::kSteps), jMax = _mm_set1_epi32(ArcCosTable::kSteps);
  const double* arcCos = &h.common.arcCos.Entries()[ArcCosTable::kSteps].c;
  const Minute* latTab = h.LatTable();
  const Minute* lonTab = h.LonTable();
  static_assert(sizeof(Minute) == 3 * sizeof(double));
  const __m128i three = _mm_set1_epi32(3);
  const __m128i latMax = _mm_set1_epi32(kLatMinutes), negLatMax = _mm_set1_epi32(-kLatMinutes);
  const __m128i lonMax = _mm_set1_epi32(kLonMinutes), negLonMax = _mm_set1_epi32(-kLonMinutes);

  // A block at a time in two passes, the table look-ups and k first: each
  // pass's chain of operations is short enough for several groups of four
  // to overlap.
  constexpr size_t kBlock = 64;
  alignas(32) double kBuf[kBlock], sinBuf[kBlock], dSinBuf[kBlock];
  size_t i = 0;
  while (i + 4 <= n) {
    const size_t len = std::min(kBlock, (n - i) & ~size_t{3});
    for (size_t g = 0; g < len; g += 4) {
      const size_t i0 = i + g;
      // The table entries of four points; one out of the tables takes the
      // single call's way for all four.
      const __m128i la = _mm_loadu_si128(reinterpret_cast<const __m128i*>(latMin + i0));
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lonMin + i0));
      const __m128i outside = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(la, latMax), _mm_cmpgt_epi32(negLatMax, la)),
                                           _mm_or_si128(_mm_cmpgt_epi32(lo, lonMax), _mm_cmpgt_epi32(negLonMax, lo)));
      __m256d phiSin, phiCos, dLonSin, dLonCos;
      if (_mm_testz_si128(outside, outside)) [[likely]] {
        const __m128i at = _mm_mullo_epi32(la, three), bt = _mm_mullo_epi32(lo, three);
        phiSin = _mm256_mask_i32gather_pd(zero, &latTab->sc.sin, at, all, 8);
        phiCos = _mm256_mask_i32gather_pd(zero, &latTab->sc.cos, at, all, 8);
        dLonSin = _mm256_mask_i32gather_pd(zero, &lonTab->sc.sin, bt, all, 8);
        dLonCos = _mm256_mask_i32gather_pd(zero, &lonTab->sc.cos, bt, all, 8);
      } else {
        SinCos a[4], b[4];
        for (int l = 0; l < 4; ++l) a[l] = h.LatMinute(latMin[i0 + l]), b[l] = h.LonMinute(lonMin[i0 + l]);
        phiSin = _mm256_setr_pd(a[0].sin, a[1].sin, a[2].sin, a[3].sin);
        phiCos = _mm256_setr_pd(a[0].cos, a[1].cos, a[2].cos, a[3].cos);
        dLonSin = _mm256_setr_pd(b[0].sin, b[1].sin, b[2].sin, b[3].sin);
        dLonCos = _mm256_setr_pd(b[0].cos, b[1].cos, b[2].cos, b[3].cos);
      }

      const __m256d k0 =
          _mm256_add_pd(_mm256_mul_pd(sinLat, phiSin), _mm256_mul_pd(_mm256_mul_pd(cosLat, phiCos), dLonCos));
      const __m256d kd = _mm256_cvtps_pd(_mm256_cvtpd_ps(k0));
      _mm256_store_pd(kBuf + g, kd);
      _mm256_store_pd(sinBuf + g, phiSin);
      _mm256_store_pd(dSinBuf + g, dLonSin);
    }
    for (size_t g = 0; g < len; g += 4) {
      const size_t i0 = i + g;
      const __m256d kd = _mm256_load_pd(kBuf + g), phiSin = _mm256_load_pd(sinBuf + g);
      const __m256d dLonSin = _mm256_load_pd(dSinBuf + g);
      const __m256d atHome = _mm256_cmp_pd(kd, atHomeK, _CMP_GT_OQ);
      const __m256d lifts =
          _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(kd, cosLim, _CMP_LT_OQ), _mm256_cmp_pd(kd, minusOne, _CMP_NGT_UQ)),
                       _mm256_cmp_pd(kd, maxK, _CMP_LT_OQ));

      const __m256d sinC = _mm256_sqrt_pd(_mm256_sub_pd(one, _mm256_mul_pd(kd, kd)));
      // ArcCosTable::operator(): the nearest table step, rounded half away
      // from zero and truncated as the scalar cast does; kept within the
      // table for points that are not drawn.
      const __m256d xs = _mm256_mul_pd(kd, steps);
      __m128i j = _mm256_cvttpd_epi32(_mm256_add_pd(xs, _mm256_or_pd(_mm256_and_pd(xs, signBit), half)));
      j = _mm_min_epi32(_mm_max_epi32(j, jMin), jMax);
      const __m128i at = _mm_slli_epi32(j, 1);  // two doubles an entry
      const __m256d cj = _mm256_mask_i32gather_pd(zero, arcCos, at, all, 8);
      const __m256d sinCj = _mm256_mask_i32gather_pd(zero, arcCos + 1, at, all, 8);
      const __m256d kj = _mm256_mul_pd(_mm256_cvtepi32_pd(j), perStep);
      const __m256d delta = _mm256_sub_pd(_mm256_mul_pd(sinCj, kd), _mm256_mul_pd(kj, sinC));
      const __m256d z = _mm256_mul_pd(delta, delta);
      const __m256d poly = _mm256_add_pd(
          s1, _mm256_mul_pd(z, _mm256_add_pd(s3, _mm256_mul_pd(z, _mm256_add_pd(s5, _mm256_mul_pd(z, s7))))));
      const __m256d series = _mm256_add_pd(delta, _mm256_mul_pd(_mm256_mul_pd(delta, z), poly));
      const __m256d d = _mm256_mul_pd(_mm256_sub_pd(cj, series), radius);

      const __m256d perSinC = _mm256_div_pd(one, sinC);
      const __m256d q =
          _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(phiSin, _mm256_mul_pd(sinLat, kd)), perSinC), perCosLat);
      const __m256d north = _mm256_cmp_pd(q, dueNS, _CMP_GT_OQ), south = _mm256_cmp_pd(q, minusDueNS, _CMP_LT_OQ);
      const __m256d pole = _mm256_or_pd(north, south);
      const __m256d cosA = _mm256_blendv_pd(_mm256_blendv_pd(q, minusOne, south), one, north);
      __m256d sinA = _mm256_andnot_pd(pole, _mm256_sqrt_pd(_mm256_sub_pd(one, _mm256_mul_pd(q, q))));
      const __m256d west = _mm256_cmp_pd(dLonSin, zero, _CMP_LT_OQ);
      sinA = _mm256_xor_pd(sinA, _mm256_and_pd(west, signBit));

      // Points not drawn keep x = y = 0, as the single call leaves them.
      const __m256d drawn = _mm256_andnot_pd(_mm256_or_pd(atHome, lifts), all);
      _mm256_storeu_pd(y + i0, _mm256_and_pd(drawn, _mm256_mul_pd(cosA, d)));
      _mm256_storeu_pd(x + i0, _mm256_and_pd(drawn, _mm256_mul_pd(sinA, d)));
      const int home = _mm256_movemask_pd(atHome), lift = _mm256_movemask_pd(lifts);
      for (int l = 0; l < 4; ++l)
        fate[i0 + l] = (home >> l & 1)   ? Projection::Fate::Hidden
                       : (lift >> l & 1) ? Projection::Fate::Lifts
                                         : Projection::Fate::Drawn;
    }
    i += len;
  }
  // The last few points one at a time.
  BatchScalar(h, latMin + i, lonMin + i, n - i, x + i, y + i, fate + i, cosLimit, maxDistK, 0, 0);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
bool HasAvx2() { return false; }
#endif

}  // namespace

bool Projection::BatchVectorized() { return HasAvx2(); }

void Projection::ProjectMinutes(const int32_t* latMin, const int32_t* lonMin, size_t n, double* x, double* y,
                                Fate* fate, BatchPath path) const {
  const Tables& h = Table();
#ifdef VORNEL_X86
  if (path == BatchPath::Best && h.pole == 0 && HasAvx2()) {
    BatchAvx2(h, latMin, lonMin, n, x, y, fate, cosLimit_, maxDistK_);
    return;
  }
#endif
  BatchScalar(h, latMin, lonMin, n, x, y, fate, cosLimit_, maxDistK_, rangeK_, range_);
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
  r.BearingDeg =
      Bearing(h, std::sin(phi), c, std::sin(lambda - h.homeLon), std::cos(lambda - h.homeLon)) * DegPerRad;
  return r;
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
