
#include "tools/data/outlines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "io/field_reader.h"
#include "geo/constants.h"
#include "io/files.h"
#include "core/text.h"

namespace vornel::data {

// ---------------------------------------------------------------- parsing

namespace {

bool ParseDouble(std::string_view& s, double& v) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == ',')) s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || !std::isfinite(v)) return false;
  s.remove_prefix(static_cast<size_t>(end - s.data()));
  return true;
}

}  // namespace

Status ParseSegments(std::string_view text, std::vector<GeoLine>& lines) {
  GeoLine current;
  auto flush = [&] {
    if (!current.empty()) lines.push_back(std::move(current));
    current.clear();
  };
  size_t lineNo = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = TrimSpace(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++lineNo;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '>') {
      flush();
      continue;
    }
    GeoPoint p;
    std::string_view rest = line;
    if (!ParseDouble(rest, p.Lon) || !ParseDouble(rest, p.Lat) || p.Lat < -90 || p.Lat > 90 ||
        p.Lon < -360 || p.Lon > 360) {
      return Failure("line " + std::to_string(lineNo) + ": not a point: " + std::string(line));
    }
    // Longitudes come in -180..180 from a global dump; anything else is
    // brought into that range.
    if (p.Lon > 180) p.Lon -= 360;
    if (p.Lon < -180) p.Lon += 360;
    current.push_back(p);
  }
  flush();
  return {};
}

Status ReadSegmentsFile(const std::string& path, std::vector<GeoLine>& lines) {
  const Expected<std::string> text = ReadTextFile(path);
  if (!text) return Failure(path + ": cannot be read");
  if (Status s = ParseSegments(*text, lines); !s) return Failure(path + ": " + s.message);
  return {};
}

// -------------------------------------------------------------- stitching

namespace {
using NodeKey = std::pair<double, double>;
NodeKey KeyOf(const GeoPoint& p) { return {p.Lon == -180.0 ? 180.0 : p.Lon, p.Lat}; }
}  // namespace

bool SamePlace(const GeoPoint& a, const GeoPoint& b) { return KeyOf(a) == KeyOf(b); }

bool IsClosed(const GeoLine& line) { return line.size() > 1 && SamePlace(line.front(), line.back()); }

std::vector<GeoLine> StitchPieces(const std::vector<GeoLine>& pieces) {
  struct End {
    size_t piece;
    bool atStart;
  };
  const size_t n = pieces.size();
  std::vector<bool> open(n);
  std::map<NodeKey, std::vector<End>> nodes;
  for (size_t i = 0; i < n; ++i) {
    open[i] = pieces[i].size() > 1 && !IsClosed(pieces[i]);
    if (!open[i]) continue;
    nodes[KeyOf(pieces[i].front())].push_back({i, true});
    nodes[KeyOf(pieces[i].back())].push_back({i, false});
  }
  // The piece end joined to a given end, if exactly two ends meet there.
  auto partner = [&](size_t piece, bool atStart, End& other) {
    const GeoLine& l = pieces[piece];
    const auto& ends = nodes[KeyOf(atStart ? l.front() : l.back())];
    if (ends.size() != 2) return false;
    other = (ends[0].piece == piece && ends[0].atStart == atStart) ? ends[1] : ends[0];
    return true;
  };

  std::vector<GeoLine> out;
  std::vector<bool> used(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (used[i]) continue;
    if (!open[i]) {
      used[i] = true;
      if (!pieces[i].empty()) out.push_back(pieces[i]);
      continue;
    }
    // Walk back to the head of the chain; a chain met again at piece i is a
    // ring and starts with piece i as it is.
    size_t head = i;
    bool headForward = true;  // head runs as stored
    for (;;) {
      End prev;
      // The end through which the chain enters the current head.
      if (!partner(head, headForward, prev)) break;
      if (prev.piece == i) {
        head = i;
        headForward = true;
        break;
      }
      head = prev.piece;
      // The previous piece ends at the joint: when its start touches it,
      // it runs backwards.
      headForward = !prev.atStart;
    }
    GeoLine line;
    size_t cur = head;
    bool forward = headForward;
    for (;;) {
      used[cur] = true;
      const GeoLine& l = pieces[cur];
      if (line.empty()) {
        if (forward) line.insert(line.end(), l.begin(), l.end());
        else line.insert(line.end(), l.rbegin(), l.rend());
      } else {
        // The first point repeats the joint.
        if (forward) line.insert(line.end(), l.begin() + 1, l.end());
        else line.insert(line.end(), l.rbegin() + 1, l.rend());
      }
      End next;
      if (!partner(cur, !forward, next) || used[next.piece]) break;
      cur = next.piece;
      forward = next.atStart;
    }
    out.push_back(std::move(line));
  }
  return out;
}

// ------------------------------------------------------------------- area

double RingAreaKm2(const GeoLine& ring) {
  if (ring.size() < 3) return 0;
  double sum = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    double dLon = (ring[i + 1].Lon - ring[i].Lon) * RadPerDeg;
    if (dLon > Pi) dLon -= 2 * Pi;
    if (dLon < -Pi) dLon += 2 * Pi;
    // The strip between the edge and the south pole.
    sum += dLon * (2 + std::sin(ring[i].Lat * RadPerDeg) + std::sin(ring[i + 1].Lat * RadPerDeg));
  }
  const double sphere = 4 * Pi * EarthRadiusKm * EarthRadiusKm;
  double a = std::fabs(sum / 2) * EarthRadiusKm * EarthRadiusKm;
  a = std::fmod(a, sphere);
  return std::min(a, sphere - a);
}

// ---------------------------------------------------------------- minutes

bool SamePlace(const MinutePoint& a, const MinutePoint& b) {
  if (a.Lat != b.Lat) return false;
  if (a.Lat == 5400 || a.Lat == -5400) return true;
  return a.Lon == b.Lon || (std::abs(a.Lon) == 10800 && std::abs(b.Lon) == 10800);
}

void DropRepeatedPieces(std::vector<GeoLine>& pieces) {
  std::set<std::vector<int32_t>> seen;
  std::vector<GeoLine> kept;
  kept.reserve(pieces.size());
  for (GeoLine& piece : pieces) {
    std::vector<int32_t> key, back;
    for (const GeoPoint& p : piece) {
      MinutePoint m = ToMinutes(GeoLine{p}).front();
      if (std::abs(m.Lon) == 10800) m.Lon = 10800;  // 180 W is 180 E
      key.push_back(m.Lat * 65536 + m.Lon);
    }
    back.assign(key.rbegin(), key.rend());
    if (seen.count(key) || seen.count(back)) continue;
    seen.insert(key);
    kept.push_back(std::move(piece));
  }
  pieces = std::move(kept);
}

MinuteLine ToMinutes(const GeoLine& line) {
  MinuteLine out;
  out.reserve(line.size());
  for (const GeoPoint& p : line) {
    MinutePoint m{static_cast<int16_t>(std::clamp(std::lround(p.Lat * 60), -5400L, 5400L)),
                  static_cast<int16_t>(std::clamp(std::lround(p.Lon * 60), -10800L, 10800L))};
    if (out.empty() || !SamePlace(out.back(), m)) out.push_back(m);
  }
  return out;
}

// ----------------------------------------------------------- detail levels

namespace {

struct Vec3 {
  double x, y, z;
};
Vec3 ToVec(const MinutePoint& p) {
  const double lat = p.Lat / 60.0 * RadPerDeg, lon = p.Lon / 60.0 * RadPerDeg;
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(const Vec3& a) { return std::sqrt(Dot(a, a)); }
double Angle(const Vec3& a, const Vec3& b) { return std::atan2(Norm(Cross(a, b)), Dot(a, b)); }

// Angular distance (radians) of p from the great-circle arc a-b.
double ArcDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
  Vec3 n = Cross(a, b);
  const double len = Norm(n);
  if (len < 1e-12) return Angle(p, a);  // a and b coincide (a closed ring)
  n = {n.x / len, n.y / len, n.z / len};
  const double s = Dot(p, n);
  const Vec3 foot = {p.x - s * n.x, p.y - s * n.y, p.z - s * n.z};
  if (Dot(Cross(a, foot), n) >= 0 && Dot(Cross(foot, b), n) >= 0) return std::asin(std::min(1.0, std::fabs(s)));
  return std::min(Angle(p, a), Angle(p, b));
}

constexpr double kMinPerRad = DegPerRad * 60;

}  // namespace

int16_t LevelForRank(double rankMin) {
  int16_t level = 1;
  for (int i = 0; i < 4; ++i)
    if (rankMin > kDetailToleranceMin[i]) level = static_cast<int16_t>(i + 2);
  return level;
}

std::vector<double> DetailRanks(const MinuteLine& line) {
  const size_t n = line.size();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<double> rank(n, kInf);
  if (n < 3) return rank;
  std::vector<Vec3> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = ToVec(line[i]);
  struct Span {
    size_t first, last;
    double cap;
  };
  std::vector<Span> stack{{0, n - 1, kInf}};
  while (!stack.empty()) {
    Span s = stack.back();
    stack.pop_back();
    if (s.last - s.first < 2) continue;
    size_t best = s.first + 1;
    double bestDist = -1;
    for (size_t k = s.first + 1; k < s.last; ++k) {
      double d = ArcDistance(v[k], v[s.first], v[s.last]);
      if (d > bestDist) {
        bestDist = d;
        best = k;
      }
    }
    rank[best] = std::min(bestDist * kMinPerRad, s.cap);
    stack.push_back({s.first, best, rank[best]});
    stack.push_back({best, s.last, rank[best]});
  }
  return rank;
}

std::vector<int16_t> DetailLevels(const MinuteLine& line) {
  const size_t n = line.size();
  std::vector<int16_t> levels(n, 5);
  if (n < 3) return levels;
  const std::vector<double> rank = DetailRanks(line);
  for (size_t k = 1; k + 1 < n; ++k) levels[k] = LevelForRank(rank[k]);

  // At least three different places at level 5 (or all the line has).
  auto countPlaces = [&](size_t limit) {
    std::vector<MinutePoint> seen;
    for (size_t k = 0; k < n && seen.size() < limit; ++k) {
      if (levels[k] < 5) continue;
      bool known = false;
      for (const auto& q : seen) known = known || SamePlace(q, line[k]);
      if (!known) seen.push_back(line[k]);
    }
    return seen.size();
  };
  std::vector<MinutePoint> places;
  for (const auto& p : line) {
    bool known = false;
    for (const auto& q : places) known = known || SamePlace(q, p);
    if (!known) places.push_back(p);
    if (places.size() >= 3) break;
  }
  const size_t want = places.size();
  if (countPlaces(want) < want) {
    std::vector<size_t> order;
    for (size_t k = 1; k + 1 < n; ++k)
      if (levels[k] < 5) order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank[a] > rank[b]; });
    for (size_t k : order) {
      levels[k] = 5;
      if (countPlaces(want) >= want) break;
    }
  }
  return levels;
}

void AppendLine(std::vector<OutlinePoint>& records, const MinuteLine& line) {
  if (line.empty()) return;
  const std::vector<int16_t> levels = DetailLevels(line);
  records.push_back({kStartCode, line[0].Lat, line[0].Lon});
  for (size_t i = 1; i < line.size(); ++i) records.push_back({levels[i], line[i].Lat, line[i].Lon});
}

// --------------------------------------------------------- point in area

namespace {
int BandOf(double lat) { return std::clamp(static_cast<int>(std::floor(lat + 90)), 0, 179); }
}  // namespace

PolygonSet::PolygonSet(const std::vector<GeoLine>& rings) : bands_(180) {
  for (const GeoLine& r : rings) {
    if (r.size() < 3) continue;
    for (size_t i = 0; i < r.size(); ++i) {
      const GeoPoint& a = r[i];
      const GeoPoint& b = r[(i + 1) % r.size()];  // rings close themselves
      if (a.Lat == b.Lat) continue;             // never crosses a horizontal ray
      const uint32_t index = static_cast<uint32_t>(edges_.size());
      edges_.push_back({a.Lon, a.Lat, b.Lon, b.Lat});
      for (int band = BandOf(std::min(a.Lat, b.Lat)); band <= BandOf(std::max(a.Lat, b.Lat)); ++band)
        bands_[band].push_back(index);
    }
  }
}

bool PolygonSet::Contains(const GeoPoint& p) const {
  bool inside = false;
  for (uint32_t index : bands_[BandOf(p.Lat)]) {
    const Edge& e = edges_[index];
    if ((e.Lat0 > p.Lat) == (e.Lat1 > p.Lat)) continue;
    const double lon = e.Lon0 + (p.Lat - e.Lat0) * (e.Lon1 - e.Lon0) / (e.Lat1 - e.Lat0);
    if (lon > p.Lon) inside = !inside;
  }
  return inside;
}

std::vector<GeoLine> KeepInside(const std::vector<GeoLine>& lines, const PolygonSet& area) {
  constexpr size_t kSamples = 9;
  std::vector<GeoLine> kept;
  for (const GeoLine& line : lines) {
    if (line.empty()) continue;
    const size_t m = std::min(kSamples, line.size());
    size_t in = 0;
    for (size_t s = 0; s < m; ++s) {
      // Evenly spread, ends included only when the line is that short.
      const size_t k = m == line.size() ? s : (s + 1) * (line.size() - 1) / (m + 1);
      if (area.Contains(line[k])) ++in;
    }
    if (2 * in > m) kept.push_back(line);
  }
  return kept;
}

// ----------------------------------------------------------------- layers

namespace {
void AppendAll(std::vector<OutlinePoint>& records, const std::vector<GeoLine>& lines) {
  for (const GeoLine& l : lines) AppendLine(records, ToMinutes(l));
}
}  // namespace

OutlineSet BuildOutlines(const OutlineSources& sources, double continentMinKm2) {
  OutlineSet set;
  for (const GeoLine& ring : sources.Shores) {
    const bool closed = IsClosed(ring);
    if (!closed) ++set.OpenShores;
    AppendLine(closed && RingAreaKm2(ring) >= continentMinKm2 ? set.Coast : set.Island, ToMinutes(ring));
  }
  AppendAll(set.Country, sources.Borders);
  AppendAll(set.State, sources.States);
  AppendAll(set.Lake, sources.Lakes);
  AppendAll(set.River, sources.Rivers);
  set.Mapper = set.Coast;
  set.Mapper.insert(set.Mapper.end(), set.Island.begin(), set.Island.end());
  set.Mapper.insert(set.Mapper.end(), set.Country.begin(), set.Country.end());
  return set;
}

std::vector<OutlineFileEntry> OutlineFiles(const OutlineSet& set) {
  return {{"coast.pnt", &set.Coast},   {"island.pnt", &set.Island}, {"country.pnt", &set.Country},
          {"mapper.pnt", &set.Mapper}, {"state.pnt", &set.State},   {"lake.pnt", &set.Lake},
          {"river.pnt", &set.River}};
}

}  // namespace vornel::data
