// The layers' own cost: projection, plotting protocol and status texts on a
// surface that draws nothing. Outline files are synthetic lines in a
// temporary folder, sized like a default map.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <random>
#include <string>

#include "geo/constants.h"
#include "render/layers.h"
#include "render/outline_file.h"
#include "render/user_scale.h"

using namespace vornel;

namespace {

class NullSurface : public Surface {
 public:
  NullSurface() { scale_.SetDeviceSize(1000, 1000); }
  void SetScale(double x1, double y1, double x2, double y2) override { scale_.SetCorners(x1, y1, x2, y2); }
  int DeviceWidth() const override { return 1000; }
  int DeviceHeight() const override { return 1000; }
  bool FitsDevice(double x, double y) const override { return scale_.FitsDevice(x, y); }
  void Dot(double x, double y) override { Move(x, y); }
  void Line(double, double, double x, double y) override { Move(x, y); }
  void LineTo(double x, double y) override { Move(x, y); }
  void Circle(double, double, double) override {}
  void MoveTo(double x, double y) override { cx_ = x, cy_ = y; }
  double CurrentX() const override { return cx_; }
  double CurrentY() const override { return cy_; }
  void Print(const std::string&) override {}
  double TextWidth(const std::string& t) const override { return 6.0 * t.size(); }
  double TextHeight(const std::string&) const override { return -10; }
  void SetFont(const std::string&, double, bool) override {}
  void SetForeColor(int32_t) override {}
  void SetBackColor(int32_t) override {}
  void SetFontTransparent(bool) override {}
  void SetPenWidth(int) override {}
  void SetPenStyle(PenStyle) override {}
  void SetDrawMode(DrawMode) override {}
  long plotted = 0;

 private:
  void Move(double x, double y) { cx_ = x, cy_ = y, ++plotted; }
  UserScale scale_;
  double cx_ = 0, cy_ = 0;
};

// Random-walk lines of 50 to 150 points, whole minutes, detail 1 to 5.
std::vector<OutlinePoint> SyntheticOutline(int points, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> lat(-4800, 4800), lon(-10800, 10800), step(-6, 6), len(50, 150),
      detail(1, 5);
  std::vector<OutlinePoint> out;
  while (static_cast<int>(out.size()) < points) {
    int la = lat(rng), lo = lon(rng);
    for (int n = len(rng), i = 0; i < n; ++i) {
      out.push_back({static_cast<int16_t>(i == 0 ? 1001 : detail(rng)), static_cast<int16_t>(la),
                     static_cast<int16_t>(lo)});
      la = std::clamp(la + step(rng), -5400, 5400);
      lo = std::clamp(lo + step(rng), -10800, 10800);
    }
  }
  return out;
}

struct DataFolder {
  std::string path;
  DataFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vornel-bench-XXXXXX").string();
    path = mkdtemp(tmpl.data());
    (void)WriteOutlineFile(path + "/mapper.pnt", SyntheticOutline(200000, 1));
    (void)WriteOutlineFile(path + "/state.pnt", SyntheticOutline(15000, 2));
    (void)WriteOutlineFile(path + "/lake.pnt", SyntheticOutline(20000, 3));
    (void)WriteOutlineFile(path + "/river.pnt", SyntheticOutline(65000, 4));
  }
  ~DataFolder() {
    for (const char* f : {"mapper.pnt", "state.pnt", "lake.pnt", "river.pnt"}) std::remove((path + "/" + f).c_str());
    rmdir(path.c_str());
  }
};

// The map as a run sets it up before its layers (range in km, rim on).
struct Run {
  SettingsRecord set;
  NullSurface screen;
  MapPainter painter{screen};
  RunState run;
  RunObserver observer;
  DrawContext ctx;
  Run(const std::string& folder, int rangeKm = 20000)
      : ctx(set, painter, run, observer, RunOptions{}, folder) {
    set.RangeKm = static_cast<int16_t>(rangeKm);
    painter.SetHome(static_cast<float>(set.CenterLat * RadPerDeg), static_cast<float>(set.CenterLon * RadPerDeg));
    painter.SetUpSurfaces(set.MapWindowSize, rangeKm);
    painter.Proj().SetCosLimit((20001.0 - rangeKm) / 100000 - 0.99);
    painter.Proj().SetMaxDist(kRimMajorTick * rangeKm);
    run.Begin();
  }
};

// The default map's outlines: 300,000 points.
void BM_DefaultOutlines(benchmark::State& state) {
  static DataFolder data;
  Run run(data.path);
  for (auto _ : state) {
    DrawOutlines(run.ctx);
    run.painter.Flush();
  }
  state.counters["points"] = benchmark::Counter(static_cast<double>(run.screen.plotted) / state.iterations());
}
BENCHMARK(BM_DefaultOutlines)->Unit(benchmark::kMillisecond);

void BM_Meridians(benchmark::State& state) {
  Run run(".");
  for (auto _ : state) {
    DrawMeridians(run.ctx);
    run.painter.Flush();
  }
}
BENCHMARK(BM_Meridians)->Unit(benchmark::kMillisecond);

// "Fields and squares" with square figures, range 1000 km.
void BM_FieldsAndSquares(benchmark::State& state) {
  Run run(".", 1000);
  run.set.LinesMeridians = kFalse;
  run.set.LinesFieldsSquares = kTrue;
  run.set.SquareFigures = 1;
  for (auto _ : state) {
    DrawLocatorLines(run.ctx);
    DrawLocatorLabels(run.ctx);
    run.painter.Flush();
  }
}
BENCHMARK(BM_FieldsAndSquares)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
