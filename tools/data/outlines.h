#pragma once
// Building the outline files from gmt's multi-segment text dumps of the
// GSHHG shorelines, borders and rivers: stitching the pieces that come cut
// at bin boundaries, arc-minute points, continents versus islands by area,
// and the detail level of every point for the thinning filter.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/outline_file.h"

namespace vornel::data {

struct GeoPoint {
  double Lon = 0;  // degrees, east positive
  double Lat = 0;  // degrees, north positive
  bool operator==(const GeoPoint&) const = default;
};
using GeoLine = std::vector<GeoPoint>;

// Multi-segment text: "lon lat" lines, segments separated by '>' headers,
// '#' comments. Appends the segments to `lines`; fails, naming the line,
// when a point line does not hold two numbers.
Status ParseSegments(std::string_view text, std::vector<GeoLine>& lines);
Status ReadSegmentsFile(const std::string& path, std::vector<GeoLine>& lines);

// The same place: exact match, with 180 W and 180 E one meridian.
bool SamePlace(const GeoPoint& a, const GeoPoint& b);
// First and last point are the same place (and there is more than one point).
bool IsClosed(const GeoLine& line);

// Joins pieces end to end where exactly two piece ends meet (a bin cut),
// turning a piece round where the two ends do not run on. A chain that
// comes back to where it started is closed. Where three or more ends meet
// (borders at a tripoint) nothing is joined. Input order decides the output
// order and the direction of each line, so equal input gives equal output.
std::vector<GeoLine> StitchPieces(const std::vector<GeoLine>& pieces);

// Drops pieces that repeat an earlier one in whole minutes of arc, either
// way round: the border dumps hold many borders twice, a hair apart, and the
// second copy would only be drawn over the first.
void DropRepeatedPieces(std::vector<GeoLine>& pieces);

// Area enclosed by a closed ring on the sphere of EarthRadiusKm, km²: the
// smaller of the two regions it bounds, so a ring round a pole works too.
double RingAreaKm2(const GeoLine& ring);

struct MinutePoint {
  int16_t Lat = 0;  // minutes of arc
  int16_t Lon = 0;
  bool operator==(const MinutePoint&) const = default;
};
using MinuteLine = std::vector<MinutePoint>;

// The same place in whole minutes: 180 W and 180 E, and any longitude at a
// pole, coincide.
bool SamePlace(const MinutePoint& a, const MinutePoint& b);
// Rounds to whole minutes of arc and drops points that repeat the one before.
MinuteLine ToMinutes(const GeoLine& line);

// Rank of every point of a line, minutes of arc: the smallest tolerance at
// which a Douglas-Peucker simplification on the sphere drops the point (a
// point never ranks above the split that made it a candidate). The ends
// rank infinitely high.
std::vector<double> DetailRanks(const MinuteLine& line);

// Detail level of a rank: 5 above the last tolerance, 2 above the first,
// else 1. Level 5 is drawn at every detail setting, 1 only at the finest.
inline constexpr double kDetailToleranceMin[4] = {1.0, 3.0, 8.0, 20.0};  // levels 2..5
int16_t LevelForRank(double rankMin);

// Detail level (1 to 5) of every point of a line, from its rank. A line
// keeps at least three different places at every level when it has them
// (its best ranked points are raised to 5), so no island shrinks to a dash.
// Element 0 belongs to the line's start record.
std::vector<int16_t> DetailLevels(const MinuteLine& line);

// Appends a line: its first point as a start record, the rest with their
// detail levels.
inline constexpr int16_t kStartCode = kLineStartCode + 1;
void AppendLine(std::vector<OutlinePoint>& records, const MinuteLine& line);

// Point in polygon (even-odd over all rings, in the plain lon/lat plane),
// with the rings' edges sorted into bands of latitude for speed.
class PolygonSet {
 public:
  explicit PolygonSet(const std::vector<GeoLine>& rings);
  bool Contains(const GeoPoint& p) const;
  bool Empty() const { return edges_.empty(); }

 private:
  struct Edge {
    double Lon0, Lat0, Lon1, Lat1;
  };
  std::vector<Edge> edges_;
  std::vector<std::vector<uint32_t>> bands_;  // edge indices per degree of latitude
};

// The lines most of whose points (sampled along each line) lie in `area`.
std::vector<GeoLine> KeepInside(const std::vector<GeoLine>& lines, const PolygonSet& area);

// Stitched lines of every layer's sources.
struct OutlineSources {
  std::vector<GeoLine> Shores;   // land/sea shorelines: continents and islands
  std::vector<GeoLine> Lakes;    // lake shores (and shores of islands in lakes)
  std::vector<GeoLine> Borders;  // national borders
  std::vector<GeoLine> States;   // state borders (already limited to the USA)
  std::vector<GeoLine> Rivers;
};

struct OutlineSet {
  std::vector<OutlinePoint> Coast, Island, Country, Mapper, State, Lake, River;
  int OpenShores = 0;  // shorelines that did not close (counted as islands)
};

// A shoreline enclosing at least this much is a continent (coast.pnt):
// Eurasia, Africa, the Americas, Antarctica, Australia; Greenland (2.2
// million km²) and everything smaller is an island.
inline constexpr double kContinentMinKm2 = 5.0e6;

OutlineSet BuildOutlines(const OutlineSources& sources, double continentMinKm2 = kContinentMinKm2);

struct OutlineFileEntry {
  const char* Name;
  const std::vector<OutlinePoint>* Records;
};
// The seven files in a fixed order.
std::vector<OutlineFileEntry> OutlineFiles(const OutlineSet& set);

}  // namespace vornel::data
