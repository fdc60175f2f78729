// The whole drawing run on the map picture: the default map, and the map
// with every layer on. Uses the outline files of the program's folder (the
// build folder); without any it writes a synthetic 200,000-point outline
// file to a temporary folder and draws that.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "geo/constants.h"
#include "io/files.h"
#include "render/draw_run.h"
#include "render/outline_file.h"
#include "render/png_writer.h"
#include "render/raster_surface.h"
#include "settings/settings_file.h"
#include "tests/support/map_picture.h"

using namespace vornel;

namespace {

std::string g_folder;

// Lines of a few hundred points wandering a few minutes per step, with
// the usual mix of detail levels.
std::vector<OutlinePoint> SyntheticOutline(int points) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> lat(-5000, 5000), lon(-10800, 10800), step(-5, 5), detail(1, 5),
      length(50, 800);
  std::vector<OutlinePoint> out;
  out.reserve(points);
  while (int(out.size()) < points) {
    int la = lat(rng), lo = lon(rng);
    const int n = length(rng);
    for (int i = 0; i < n && int(out.size()) < points; ++i) {
      la = std::clamp(la + step(rng), -5400, 5400);
      lo = std::clamp(lo + step(rng), -10800, 10800);
      out.push_back({int16_t(i == 0 ? 1001 : detail(rng)), int16_t(la), int16_t(lo)});
    }
  }
  return out;
}

SettingsRecord EveryLayer() {
  SettingsRecord set;
  set.OutlineDatabase = 1;  // Mwdb: coast, islands, borders, and the rest
  set.LinesMeridians = kFalse;
  set.LinesFields = kFalse;
  set.LinesFieldsSquares = kTrue;
  set.FieldLetters = 1;
  set.SquareFigures = 1;
  set.BeamHeadings = 1;
  set.HeadingLines = 1;
  set.ShowIslands = set.ShowBorders = set.ShowStates = set.ShowLakes = set.ShowRivers = 1;
  return set;
}

// Times the run's steps, so that the report shows where a run spends it.
class PhaseClock : public RunObserver {
 public:
  using Clock = std::chrono::steady_clock;
  void Phase(const char* name) override {
    const Clock::time_point now = Clock::now();
    if (!current_.empty()) spent_[current_] += std::chrono::duration<double, std::milli>(now - since_).count();
    current_ = name;
    since_ = now;
  }
  // Milliseconds per run in each step, as benchmark counters.
  void Report(benchmark::State& state) const {
    for (const auto& [name, ms] : spent_)
      state.counters[name + "_ms"] = benchmark::Counter(ms / double(state.iterations()));
  }

 private:
  std::string current_;
  Clock::time_point since_;
  std::map<std::string, double> spent_;
};

// Everything drawn is in the pixels.
void Finish(MapPicture& picture) { benchmark::DoNotOptimize(picture.Image().constBits()); }
void Finish(RasterSurface& picture) { benchmark::DoNotOptimize(picture.Pixels().data()); }

// The map on the program's picture (RasterSurface) or on the QPainter one.
template <class Picture>
void RunMap(benchmark::State& state, const SettingsRecord& settings) {
  Picture picture(96);
  MapPainter painter(picture);
  RunState run;
  PhaseClock observer;
  for (auto _ : state) {
    DrawContext ctx(settings, painter, run, observer, RunOptions{}, g_folder);
    RunDrawing(ctx);
    Finish(picture);
  }
  observer.Report(state);
}

void BM_DefaultMap(benchmark::State& state) { RunMap<RasterSurface>(state, SettingsRecord{}); }
void BM_EveryLayerMap(benchmark::State& state) { RunMap<RasterSurface>(state, EveryLayer()); }
void BM_DefaultMapQt(benchmark::State& state) { RunMap<MapPicture>(state, SettingsRecord{}); }

// The picture's share: 200,000 outline points projected and drawn through
// the polyline primitives, blended (1) or not (0).
void BM_OutlineOnPicture(benchmark::State& state) {
  static const std::vector<OutlinePoint> outline = SyntheticOutline(200000);
  const SettingsRecord set;
  MapPicture picture(96);
  picture.SetAntialiasing(state.range(0) != 0);
  // Set up as a run without the rim.
  MapPainter painter(picture);
  painter.SetHome(static_cast<float>(set.CenterLat * RadPerDeg), static_cast<float>(set.CenterLon * RadPerDeg));
  painter.SetUpSurfaces(set.MapWindowSize, set.RangeKm);
  painter.Proj().SetCosLimit((20001.0 - set.RangeKm) / 100000 - 0.99);
  for (auto _ : state) {
    picture.SetBackColor(set.BackgroundColor);
    for (const OutlinePoint& p : outline) {
      if (p.StartsLine()) painter.StartLine();
      painter.LineTo(p.LatMin / 60.0, p.LonMin / 60.0);
    }
    painter.Flush();
    benchmark::DoNotOptimize(picture.Image().constBits());
  }
}

// Writing the default map's picture as a PNG file.
void BM_WritePng(benchmark::State& state) {
  RasterSurface picture(96);
  MapPainter painter(picture);
  RunState run;
  RunObserver observer;
  const SettingsRecord settings;
  DrawContext ctx(settings, painter, run, observer, RunOptions{}, g_folder);
  RunDrawing(ctx);
  const std::span<const uint32_t> px = picture.Pixels();
  QTemporaryDir dir;
  const std::string file = dir.filePath("map.png").toStdString();
  for (auto _ : state) {
    if (!WritePng(file, px.data(), picture.DeviceWidth(), picture.DeviceHeight(), picture.DeviceWidth()))
      state.SkipWithError("cannot write the PNG file");
  }
  state.counters["bytes"] = double(QFileInfo(QString::fromStdString(file)).size());
}

}  // namespace

BENCHMARK(BM_DefaultMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryLayerMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultMapQt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineOnPicture)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  // The benchmarks live in bench/ under the program's folder.
  QDir programDir(QCoreApplication::applicationDirPath());
  programDir.cdUp();
  std::unique_ptr<QTemporaryDir> temp;
  if (programDir.entryList({"*.pnt", "*.PNT"}, QDir::Files).isEmpty()) {
    temp = std::make_unique<QTemporaryDir>();
    g_folder = temp->path().toStdString();
    const std::vector<OutlinePoint> outline = SyntheticOutline(200000);
    for (const char* name : {"mapper.pnt", "coast.pnt"}) (void)WriteOutlineFile(JoinPath(g_folder, name), outline);
    std::printf("No outline files in %s: drawing a synthetic outline of 200000 points\n",
                qPrintable(programDir.path()));
  } else {
    g_folder = programDir.absolutePath().toStdString();
    std::printf("Outline files of %s\n", g_folder.c_str());
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
