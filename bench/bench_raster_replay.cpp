// The raster picture's own work, without the projection: the default map's
// drawing calls are recorded once, then replayed onto a picture with the
// drawing thread off, so the time is that of the rasteriser alone (what
// the drawing thread and Commit do in a real run).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/draw_run.h"
#include "render/raster_surface.h"
#include "settings/settings_file.h"

using namespace vornel;

namespace {

// Draws on a real picture and records each call, so queries (current
// point, text size) answer as the picture does.
class TeeSurface : public Surface {
 public:
  using Call = std::function<void(RasterSurface&)>;
  std::vector<Call> calls;
  RasterSurface& real;
  explicit TeeSurface(RasterSurface& r) : real(r) {}

  void SetScale(double x1, double y1, double x2, double y2) override {
    Add([=](RasterSurface& s) { s.SetScale(x1, y1, x2, y2); });
  }
  void ResizeTwips(int twips) override {
    Add([=](RasterSurface& s) { s.ResizeTwips(twips); });
  }
  int DeviceWidth() const override { return real.DeviceWidth(); }
  int DeviceHeight() const override { return real.DeviceHeight(); }
  bool FitsDevice(double x, double y) const override { return real.FitsDevice(x, y); }
  void Dot(double x, double y) override {
    Add([=](RasterSurface& s) { s.Dot(x, y); });
  }
  void Line(double x1, double y1, double x2, double y2) override {
    Add([=](RasterSurface& s) { s.Line(x1, y1, x2, y2); });
  }
  void LineTo(double x, double y) override {
    Add([=](RasterSurface& s) { s.LineTo(x, y); });
  }
  void Circle(double x, double y, double r) override {
    Add([=](RasterSurface& s) { s.Circle(x, y, r); });
  }
  void MoveTo(double x, double y) override {
    Add([=](RasterSurface& s) { s.MoveTo(x, y); });
  }
  double CurrentX() const override { return real.CurrentX(); }
  double CurrentY() const override { return real.CurrentY(); }
  std::vector<std::vector<PlotPoint>> runs;  // every PlotRun's points
  void PlotRun(const PlotPoint* points, size_t count, bool& penUp) override {
    std::vector<PlotPoint> copy(points, points + count);
    runs.push_back(copy);
    const bool up = penUp;
    calls.push_back([copy, up](RasterSurface& s) {
      bool pen = up;
      s.PlotRun(copy.data(), copy.size(), pen);
    });
    real.PlotRun(points, count, penUp);
  }
  void Print(const std::string& t) override {
    Add([=](RasterSurface& s) { s.Print(t); });
  }
  double TextWidth(const std::string& t) const override { return real.TextWidth(t); }
  double TextHeight(const std::string& t) const override { return real.TextHeight(t); }
  void SetFont(const std::string& name, double size, bool bold) override {
    Add([=](RasterSurface& s) { s.SetFont(name, size, bold); });
  }
  void SetForeColor(int32_t c) override {
    Add([=](RasterSurface& s) { s.SetForeColor(c); });
  }
  void SetBackColor(int32_t c) override {
    Add([=](RasterSurface& s) { s.SetBackColor(c); });
  }
  void SetFontTransparent(bool t) override {
    Add([=](RasterSurface& s) { s.SetFontTransparent(t); });
  }
  void SetPenWidth(int p) override {
    Add([=](RasterSurface& s) { s.SetPenWidth(p); });
  }
  void SetPenStyle(PenStyle st) override {
    Add([=](RasterSurface& s) { s.SetPenStyle(st); });
  }
  void SetDrawMode(DrawMode m) override {
    Add([=](RasterSurface& s) { s.SetDrawMode(m); });
  }

 private:
  void Add(Call c) {
    c(real);
    calls.push_back(std::move(c));
  }
};

std::string g_folder;

TeeSurface& DefaultMap() {
  static RasterSurface picture(96);
  static TeeSurface tee(picture);
  if (tee.calls.empty()) {
    picture.SetThreaded(false);
    MapPainter painter(tee);
    RunState run;
    RunObserver observer;
    const SettingsRecord settings;
    DrawContext ctx(settings, painter, run, observer, RunOptions{}, g_folder);
    RunDrawing(ctx);
    picture.Pixels();
  }
  return tee;
}

const std::vector<TeeSurface::Call>& DefaultMapCalls() { return DefaultMap().calls; }

// `range(0)`: segments drawn with the processor's AVX encoding (1) or the
// plain SSE2 code (0).
void BM_RasterReplayDefaultMap(benchmark::State& state) {
  const std::vector<TeeSurface::Call>& calls = DefaultMapCalls();
  RasterSurface picture(96);
  picture.SetThreaded(false);
  picture.SetVectorEncoding(state.range(0) != 0);
  for (auto _ : state) {
    for (const TeeSurface::Call& c : calls) c(picture);
    benchmark::DoNotOptimize(picture.Pixels().data());
  }
}

// The same calls drawn by `range(0)` drawing threads: the rasteriser's
// pace when the caller hands over points at once.
void BM_RasterReplayThreaded(benchmark::State& state) {
  const std::vector<TeeSurface::Call>& calls = DefaultMapCalls();
  RasterSurface picture(96);
  picture.SetThreaded(true);
  picture.SetDrawingThreads(int(state.range(0)));
  for (auto _ : state) {
    for (const TeeSurface::Call& c : calls) c(picture);
    benchmark::DoNotOptimize(picture.Pixels().data());
  }
}

// The caller's tracing of the default map's points as a thread does it
// ahead (RunTracer::Trace, runs of at most RunTracer::kMaxRun points), on
// one thread, without drawing; items: points.
void BM_TraceAheadDefaultMap(benchmark::State& state) {
  const TeeSurface& tee = DefaultMap();
  RasterSurface picture(96);
  picture.SetThreaded(true);
  for (const TeeSurface::Call& c : tee.calls) c(picture);
  picture.Pixels();
  const std::unique_ptr<RunTracer> tracer = picture.NewTracer();
  const std::unique_ptr<TracedRun> run = tracer->NewRun();
  size_t points = 0;
  for (auto _ : state) {
    bool pen = true;
    for (const std::vector<PlotPoint>& r : tee.runs)
      for (size_t at = 0; at < r.size(); at += RunTracer::kMaxRun) {
        const size_t n = std::min(r.size() - at, RunTracer::kMaxRun);
        pen = tracer->Trace(r.data() + at, n, pen, *run);
        points += n;
      }
    benchmark::DoNotOptimize(pen);
  }
  state.SetItemsProcessed(int64_t(points));
}

}  // namespace

BENCHMARK(BM_TraceAheadDefaultMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterReplayDefaultMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterReplayThreaded)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // The outline files of the program's folder (the build folder).
  QCoreApplication app(argc, argv);
  QDir programDir(QCoreApplication::applicationDirPath());
  programDir.cdUp();
  g_folder = programDir.absolutePath().toStdString();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
