// The projection over a million points, at the limits of a world map (range
// 20000 km, rim on), reported per point (ns_per_point):
// - GlobeGrid, the main case: whole arc-minutes on a regular grid over the
//   whole globe, visited in scan order, as maps visit points (graticules,
//   grids, outline files running along lines);
// - MinutesRandom: the same kind of points in random order, so that every
//   point misses both per-minute tables and branches unpredictably: the
//   worst case for the tables;
// - MinutesOutline: whole arc-minutes along coast-like walks;
// - Arbitrary: arbitrary doubles, which need the library's sin and cos
//   (two sincos calls a point) and cannot be as fast.
// ProjectMinutes on the same walks is what the outline layers called one
// point at a time; MinutesBatch is its batch form, which they call now.
#include <benchmark/benchmark.h>

#include <memory>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geo/projection.h"

using namespace vornel;

namespace {

struct Point {
  double lat, lon;
};
constexpr int kPoints = 1000000;

// The default home and the limits of a world run with the rim.
Projection WorldMap() {
  Projection p = Projection::FromDegrees(63.27f, 17.46f);
  p.SetCosLimit((20001.0 - 20000) / 100000 - 0.99);
  p.SetMaxDist(0.97 * 20000);
  p.SetRange(20000);
  return p;
}

// Every 12 minutes of latitude by every 18 minutes of longitude, row by
// row: 900 x 1200 points.
std::vector<Point> GlobeGrid() {
  std::vector<Point> p;
  p.reserve(900 * 1200);
  for (int j = 0; j < 900; ++j)
    for (int i = 0; i < 1200; ++i) p.push_back({(-5400 + 12 * j) / 60.0, (-10800 + 18 * i) / 60.0});
  return p;
}

// Whole minutes of arc in random order: outline records, grid samples.
std::vector<Point> RandomMinutes() {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> lat(-5400, 5400), lon(-10800, 10800);
  std::vector<Point> p(kPoints);
  for (Point& q : p) q = {lat(rng) / 60.0, lon(rng) / 60.0};
  return p;
}

// Whole minutes along coast-like walks: neighbours lie a few minutes apart,
// as in an outline file.
std::vector<Point> OutlineWalk() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> lat(-5000, 5000), lon(-10800, 10800), step(-4, 4);
  std::vector<Point> p;
  p.reserve(kPoints);
  while (p.size() < size_t(kPoints)) {
    int la = lat(rng), lo = lon(rng);
    for (int i = 0; i < 500 && p.size() < size_t(kPoints); ++i) {
      la = std::clamp(la + step(rng), -5400, 5400);
      lo = std::clamp(lo + step(rng), -10800, 10800);
      p.push_back({la / 60.0, lo / 60.0});
    }
  }
  return p;
}

// Arbitrary positions (typed or computed), which miss the tables.
std::vector<Point> RandomDoubles() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
  std::vector<Point> p(kPoints);
  for (Point& q : p) q = {lat(rng), lon(rng)};
  return p;
}

void Run(benchmark::State& state, const std::vector<Point>& points) {
  const Projection s = WorldMap();
  for (auto _ : state) {
    for (const Point& p : points) {
      const Projected r = s.Project(p.lat, p.lon);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
  state.counters["ns_per_point"] =
      benchmark::Counter(double(state.iterations()) * double(points.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProjectGlobeGrid(benchmark::State& state) {
  static const std::vector<Point> points = GlobeGrid();
  Run(state, points);
}
void BM_ProjectMinutesRandom(benchmark::State& state) {
  static const std::vector<Point> points = RandomMinutes();
  Run(state, points);
}
void BM_ProjectMinutesOutline(benchmark::State& state) {
  static const std::vector<Point> points = OutlineWalk();
  Run(state, points);
}
void BM_ProjectArbitrary(benchmark::State& state) {
  static const std::vector<Point> points = RandomDoubles();
  Run(state, points);
}
void BM_ProjectMinutesEntry(benchmark::State& state) {
  static const std::vector<Point> points = OutlineWalk();
  static const std::vector<std::pair<int, int>> minutes = [] {
    std::vector<std::pair<int, int>> m;
    for (const Point& p : points) m.push_back({int(std::lround(p.lat * 60)), int(std::lround(p.lon * 60))});
    return m;
  }();
  const Projection s = WorldMap();
  for (auto _ : state) {
    for (auto [la, lo] : minutes) {
      const Projected r = s.ProjectMinutes(la, lo);
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["ns_per_point"] =
      benchmark::Counter(double(state.iterations()) * double(minutes.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The batch form over the same walks, a piece of 1024 points at a time as
// the outline layers call it; range(0) 1 forces the scalar loop.
void BM_ProjectMinutesBatch(benchmark::State& state) {
  static const std::vector<Point> points = OutlineWalk();
  static const auto minutes = [] {
    std::pair<std::vector<int32_t>, std::vector<int32_t>> m;
    for (const Point& p : points) {
      m.first.push_back(int32_t(std::lround(p.lat * 60)));
      m.second.push_back(int32_t(std::lround(p.lon * 60)));
    }
    return m;
  }();
  const auto path = state.range(0) ? Projection::BatchPath::Scalar : Projection::BatchPath::Best;
  constexpr size_t kPiece = 1024;
  std::vector<double> x(kPiece), y(kPiece);
  std::vector<Projection::Fate> fate(kPiece);
  const Projection s = WorldMap();
  const size_t n = minutes.first.size();
  for (auto _ : state) {
    for (size_t i = 0; i < n; i += kPiece) {
      const size_t m = std::min(kPiece, n - i);
      s.ProjectMinutes(minutes.first.data() + i, minutes.second.data() + i, m, x.data(), y.data(), fate.data(), path);
      benchmark::DoNotOptimize(x.data());
      benchmark::DoNotOptimize(y.data());
      benchmark::DoNotOptimize(fate.data());
      benchmark::ClobberMemory();
    }
  }
  state.counters["ns_per_point"] = benchmark::Counter(double(state.iterations()) * double(n),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The record batch over the same walks as outline records (a line start
// every twelve points) and pieces: projection, pens and the drawn points in
// a row, as the outline layers draw the picture.
void BM_ProjectRecords(benchmark::State& state) {
  static const std::vector<Point> points = OutlineWalk();
  std::vector<int16_t> records;
  for (size_t i = 0; i < points.size(); ++i) {
    records.push_back(static_cast<int16_t>(i % 12 == 0 ? 1001 : 1));
    records.push_back(static_cast<int16_t>(std::lround(points[i].lat * 60)));
    records.push_back(static_cast<int16_t>(std::lround(points[i].lon * 60)));
  }
  const auto path = state.range(0) ? Projection::BatchPath::Scalar : Projection::BatchPath::Best;
  constexpr size_t kPiece = 1024;
  std::vector<LineVertex> out(kPiece);
  std::vector<Projection::Fate> fate(kPiece);
  std::unique_ptr<bool[]> starts(new bool[kPiece]);
  const Projection s = WorldMap();
  const size_t n = points.size();
  for (auto _ : state) {
    bool pen = true;
    for (size_t i = 0; i < n; i += kPiece) {
      const size_t m = std::min(kPiece, n - i);
      benchmark::DoNotOptimize(
          s.ProjectRecords(records.data() + 3 * i, m, 1, 1000, pen, out.data(), fate.data(), starts.get(), path));
      benchmark::ClobberMemory();
    }
  }
  state.counters["ns_per_point"] = benchmark::Counter(double(state.iterations()) * double(n),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ProjectGlobeGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectMinutesRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectMinutesOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectArbitrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectMinutesEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectMinutesBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
