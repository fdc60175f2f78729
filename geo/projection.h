#pragma once
// Azimuthal-equidistant projection on a spherical Earth centred on home,
// with distance and bearing and the inverse. A Projection is a value: it
// holds home, the drawing limits and the per-home tables (shared between
// copies, never changed once built).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "geo/geo_point.h"
#include "geo/line_vertex.h"

namespace vornel {

// Limits a drawing run and the idle map use.
// Cosine of the angular distance below which nothing is drawn when idle
// (start-up) and after a run.
inline constexpr double kStartCosLimit = -0.99;
inline constexpr double kIdleCosLimit = -0.9999;
// Distance limit in km when none applies: beyond half the circumference.
inline constexpr double kNoDistanceLimitKm = 32000;

// Within this distance of home's antipode a place has no direction of its
// own: every heading leads there alike, and a position a kilometre off
// turns the bearing by more than 5 degrees. It gets no DX path line, and
// the readouts say so.
inline constexpr double kAntipodeZoneKm = 10;

// Where a projected point lands.
struct Projected {
  // False: not drawn (at home, beyond a limit, not a finite position).
  bool drawn = false;
  // A point rejected for a limit lifts the pens of a line being drawn; a
  // point at home does not.
  bool liftsPens = false;
  double x = 0, y = 0;  // km from home, x east, y north
  // The bearing as its cosine and side; Azimuth() works it out.
  double bearingCos = 1;
  bool west = false;
  // Radians clockwise from north, 0..2pi.
  double Azimuth() const;
};

struct DistBear {
  double distanceKm;
  double bearingDeg;  // 0..360; 0 for a point at home
};

class Projection {
 public:
  // Home at 0 N 0 E.
  Projection();
  // Home in radians as 32-bit floats, as the settings give it. Background:
  // the per-home tables are built on a thread of their own while the caller
  // goes on; the first projection waits for them.
  enum class TableBuild { Now, Background };
  Projection(float homeLatRad, float homeLonRad, TableBuild build = TableBuild::Now);
  // Home in degrees (rounded to 32-bit float radians).
  static Projection FromDegrees(double latDeg, double lonDeg);
  // Starts building the tables of a home on a thread of its own, for a
  // program that knows its home before it has other work for a second
  // processor (while it sets up its picture): the next projection made for
  // that very home takes them, built or still being built.
  static void PrefetchTables(float homeLatRad, float homeLonRad);

  float HomeLat() const { return homeLat_; }
  float HomeLon() const { return homeLon_; }

  // Points whose cosine of angular distance is below `cosLimit` or whose
  // distance exceeds `maxDistKm` are not drawn; in clamp mode points beyond
  // `rangeKm` land on the rim instead.
  void SetCosLimit(double cosLimit) { cosLimit_ = cosLimit; }
  void SetMaxDist(double maxDistKm);
  void SetRange(double rangeKm);
  double CosLimit() const { return cosLimit_; }
  double MaxDist() const { return maxDist_; }
  double Range() const { return range_; }

  // The point at latitude/longitude in degrees. `clampToRim`: points
  // beyond the range land on the rim in their true direction.
  Projected Project(double lat, double lon, bool clampToRim = false) const;
  // The same for whole minutes of arc (outline records): exactly
  // Project(latMin / 60.0, lonMin / 60.0).
  Projected ProjectMinutes(int latMin, int lonMin, bool clampToRim = false) const;

  // What a line drawing reads of a projected point.
  enum class Fate : uint8_t {
    Hidden,  // not drawn, the pens stay (at home)
    Lifts,   // not drawn, the pens lift (beyond a limit)
    Drawn,
  };
  // Which code path the batch form takes: Best picks the vector loop where
  // the processor has one; Scalar is the plain loop (tests compare both).
  enum class BatchPath { Best, Scalar };
  // ProjectMinutes(latMin[i], lonMin[i]) for i < n, without clamping: its
  // drawn and liftsPens as fate[i], its x and y (0 when not drawn). Every
  // result is bit for bit the single call's.
  void ProjectMinutes(const int32_t* latMin, const int32_t* lonMin, size_t n, double* x, double* y, Fate* fate,
                      BatchPath path = BatchPath::Best) const;
  // Records of three 16-bit integers (a code, latitude and longitude in
  // whole minutes) as one line drawing: a record whose code is below
  // minCode is passed over; one whose code is above startCode lifts the
  // pens before its point; a point off the globe (beyond 90 degrees of
  // latitude or 180 of longitude) lifts them and is not drawn; any other is
  // drawn from the vertex before as a line drawing does it (a point not
  // drawn for a limit lifts the pens, one at home leaves them). The drawn
  // points go to `out` in order, each with whether the pens were lifted
  // since the vertex before; `penUp` is carried in and out; fate[i] as the
  // batch above gives it (Hidden when passed over, Lifts off the globe);
  // starts[i]: record i starts a line. Room for n vertices at `out`.
  struct LineRun {
    size_t vertices;  // written to out
    bool lifted;      // some record lifted the pens
  };
  LineRun ProjectRecords(const int16_t* records, size_t n, int minCode, int startCode, bool& penUp, LineVertex* out,
                         Fate* fate, bool* starts, BatchPath path = BatchPath::Best) const;
  // Whether BatchPath::Best takes the vector loop on this processor.
  static bool BatchVectorized();

  // Same home tables and limits: the same result for every point.
  bool operator==(const Projection& o) const;

  // Great-circle distance and bearing from home.
  DistBear DistanceBearing(double lat, double lon) const;
  // Whether the place has a direction from home: false within
  // kAntipodeZoneKm of the antipode (and for a position that is no place).
  bool HasDirection(double lat, double lon) const;
  // The place at map position (x, y) km from home.
  GeoPoint Inverse(double x, double y) const;

  struct Tables;

 private:
  const Tables& Table() const;

  float homeLat_ = 0, homeLon_ = 0;
  double cosLimit_ = kStartCosLimit;
  double maxDist_ = kNoDistanceLimitKm;
  double range_ = 0;
  float maxDistK_;  // k below which a point lies beyond maxDist_
  float rangeK_;    // k below which a point lies beyond the range
  std::shared_ptr<const Tables> tables_;  // none: home at 0 N 0 E
};

}  // namespace vornel
