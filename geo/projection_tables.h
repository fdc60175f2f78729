#pragma once
// The projection's tables and its scalar formulas, shared by the plain code
// (projection.cpp) and the vector loop (projection_avx2.cpp). Private to
// the projection.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <future>
#include <system_error>
#include <vector>

#include "geo/constants.h"
#include "geo/projection.h"

namespace vornel {

namespace projection_internal {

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

constexpr int kLatMinutes = 90 * 60;
// Samples run a little past the date line (a parallel closes at 181).
constexpr int kLonMinutes = 181 * 60;

// The entry of deg when it is m / 60 for a whole m within the limit (the
// minute the entry was filled for, to the bit).
inline const SinCos* WholeMinute(const std::vector<SinCos>& table, double deg, int limit) {
  const double x = deg * 60.0;
  if (!(std::fabs(x) <= limit)) return nullptr;  // NaN too
  const int m = static_cast<int>(x + std::copysign(0.5, x));
  return m / 60.0 == deg ? &table[m + limit] : nullptr;
}

// What does not depend on home: built once, never changed.
struct CommonTables {
  CommonTables() : lat(2 * kLatMinutes + 1) {
    // The sine is odd and the cosine even, in the library as in
    // mathematics: the southern minutes mirror the northern ones to the bit
    // (the tests check every entry), for half the library calls.
    lat[kLatMinutes] = Direct(0);
    for (int m = 1; m <= kLatMinutes; ++m) {
      const SinCos e = Direct(m / 60.0 * RadPerDeg);
      lat[kLatMinutes + m] = e;
      lat[kLatMinutes - m] = {-e.sin, e.cos};
    }
  }
  std::vector<SinCos> lat;
  ArcCosTable arcCos;
};


const CommonTables& Common();

}  // namespace projection_internal

using namespace projection_internal;

// The home's trigonometry and the per-minute longitude table. The table
// (and, the first time, the latitudes) may be filled on a thread of its
// own while the caller does other work; Wait() before reading them.
struct Projection::Tables {
  Tables(float homeLatRad, float homeLonRad, bool background) {
    const double lat = homeLatRad;
    sinLat = std::sin(lat);
    cosLat = std::cos(lat);
    perCosLat = 1 / cosLat;
    if (std::fabs(cosLat) < kPoleCos) pole = sinLat > 0 ? 1 : -1;
    homeLon = homeLonRad;
    if (background) {
      try {
        filling_ = std::async(std::launch::async, [this] { Fill(); }).share();
        return;
      } catch (const std::system_error&) {  // no thread to be had: filled here
      }
    }
    Fill();
    ready_.store(true, std::memory_order_relaxed);
  }
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  void Wait() const {
    if (ready_.load(std::memory_order_acquire)) [[likely]] return;
    filling_.get();  // rethrows what the filling threw
    ready_.store(true, std::memory_order_release);
  }

  // sin and cos of latitude, and of longitude minus home's: from the tables
  // for whole minutes, else directly.
  SinCos Lat(double deg) const {
    const SinCos* e = WholeMinute(common->lat, deg, kLatMinutes);
    return e ? *e : Direct(deg * RadPerDeg);
  }
  SinCos DLon(double deg) const {
    const SinCos* e = WholeMinute(lon, deg, kLonMinutes);
    return e ? *e : Direct(deg * RadPerDeg - homeLon);
  }
  const SinCos* LatTable() const { return common->lat.data() + kLatMinutes; }
  const SinCos* LonTable() const { return lon.data() + kLonMinutes; }
  SinCos LatMinute(int m) const {
    return m >= -kLatMinutes && m <= kLatMinutes ? common->lat[m + kLatMinutes] : Direct(m / 60.0 * RadPerDeg);
  }
  SinCos LonMinute(int m) const {
    return m >= -kLonMinutes && m <= kLonMinutes ? lon[m + kLonMinutes] : Direct(m / 60.0 * RadPerDeg - homeLon);
  }

  const CommonTables* common = nullptr;
  std::vector<SinCos> lon;
  double sinLat = 0, cosLat = 1, perCosLat = 1, homeLon = 0;
  // 1 at the north pole, -1 at the south pole, else 0. From a pole every
  // bearing is measured from the home meridian: A = 180 - dLon in the
  // north, A = dLon in the south.
  int pole = 0;

 private:
  void Fill() {
    common = &Common();
    lon.reserve(2 * kLonMinutes + 1);
    for (int m = -kLonMinutes; m <= kLonMinutes; ++m) lon.push_back(Direct(m / 60.0 * RadPerDeg - homeLon));
  }
  mutable std::atomic<bool> ready_{false};
  // Last, so that it is gone (the filling waited for) before the table.
  std::shared_future<void> filling_;
};

namespace projection_internal {

// The batch one point at a time: the single call's own code.
void BatchScalar(const Projection::Tables& h, const int32_t* latMin, const int32_t* lonMin, size_t n, double* x,
                 double* y, Projection::Fate* fate, double cosLimit, float maxDistK, float rangeK, double rangeKm);

// Where a line batch stands: the vertices written, the fates, the pens.
struct LineState {
  LineVertex* first;
  LineVertex* next;
  bool pen, lifted;
  // Every point is written at the next place and kept only when drawn, so
  // the loop has no branch on its fate.
  [[gnu::always_inline]] void Vertex(double x, double y, bool lifts, bool drawn) {
    const bool up = pen | lifts;
    *next = {x, y, up};
    next += drawn;
    pen = up & !drawn;
    lifted |= lifts;
  }
};

void RecordsScalar(const Projection::Tables& h, const int16_t* records, size_t n, int minCode, int startCode,
                   Projection::Fate* fate, bool* starts, LineState& line, double cosLimit, float maxDistK);

#if defined(__x86_64__) || defined(__i386__)
// Whether the processor has AVX2, and the batch four points at a time with
// it (homes at a pole take the scalar loop).
bool HasAvx2();
void BatchAvx2(const Projection::Tables& h, const int32_t* latMin, const int32_t* lonMin, size_t n, double* x,
               double* y, Projection::Fate* fate, double cosLimit, float maxDistK);
void RecordsAvx2(const Projection::Tables& h, const int16_t* records, size_t n, int minCode, int startCode,
                 Projection::Fate* fate, bool* starts, LineState& line, double cosLimit, float maxDistK);
#endif

}  // namespace projection_internal

}  // namespace vornel
