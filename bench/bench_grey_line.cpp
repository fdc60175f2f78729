// The grey line and the log reader. BM_NightMask: the shade of every pixel
// of the default 1000 x 1000 whole-globe map (made once a minute);
// BM_ShadeCopy: a refresh with the mask kept (a blend of the copy and the
// sun); BM_AdifLog: a log of 200,000 QSOs read as a stream, with the peak
// memory it adds ("peak_growth_bytes"), which stays far below the file's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geo/constants.h"
#include "geo/sun.h"
#include "log/qso_log.h"
#include "render/grey_line.h"

using namespace vornel;

namespace {

PixelGrid DefaultGrid() {
  PixelGrid g;
  g.width = g.height = 1000;
  g.x0 = -24000, g.y0 = 24000, g.dx = 48, g.dy = -48;
  return g;
}

const Projection& Home() {
  static const Projection p = Projection::FromDegrees(63.27, 17.46);
  return p;
}

void BM_NightMask(benchmark::State& state) {
  const SunPosition sun = SunAt(static_cast<double>(UtcSeconds(2026, 6, 21, 12, 0)));
  for (auto _ : state) benchmark::DoNotOptimize(NightMask(DefaultGrid(), Home(), sun));
}

void BM_ShadeCopy(benchmark::State& state) {
  NightShade night;
  const std::vector<uint32_t> picture(1000 * 1000, 0xFFFFFFFFu);
  std::vector<uint32_t> copy;
  const int64_t t = UtcSeconds(2026, 6, 21, 12, 0);
  night.Mask(DefaultGrid(), Home(), t);
  for (auto _ : state) {
    copy = picture;
    night.Apply(copy.data(), DefaultGrid(), Home(), 20000, t);
    benchmark::DoNotOptimize(copy.data());
  }
}

long PeakRssBytes() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss * 1024L;
}

std::string g_log;

void BM_AdifLog(benchmark::State& state) {
  const long before = PeakRssBytes();
  size_t qsos = 0;
  for (auto _ : state) {
    QsoLogBuilder b(nullptr);
    if (!b.ReadFile(g_log)) state.SkipWithError("cannot read");
    qsos = b.Log().qsos.size();
  }
  state.counters["qsos"] = double(qsos);
  state.counters["peak_growth_bytes"] = double(PeakRssBytes() - before);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(g_log)));
}

}  // namespace

BENCHMARK(BM_NightMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadeCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdifLog)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  g_log = (std::filesystem::temp_directory_path() / ("vornel-bench-log-" + std::to_string(::getpid()) + ".adi")).string();
  {
    std::ofstream f(g_log, std::ios::binary);
    f << "Bench log\n<ADIF_VER:5>3.1.4<EOH>\n";
    const char* grids[] = {"FN42", "JO65HA", "PM95vq", "QF56od47", "KG"};
    for (int i = 0; i < 200000; ++i) {
      const std::string grid = grids[i % 5];
      f << "<CALL:5>K1ABC<QSO_DATE:8>20260301<TIME_ON:4>1200<BAND:3>20M<MODE:2>CW<GRIDSQUARE:" << grid.size() << ">"
        << grid << "<COMMENT:24>a comment of some length<EOR>\n";
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove(g_log);
  return 0;
}
