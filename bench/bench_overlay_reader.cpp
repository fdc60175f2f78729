// Reading damaged overlay files: a point file with a label of 250 MB and a
// line file of one number of 255 MB. The files are read a piece at a time
// and fields are cut, so the peak memory grows by little more than a piece
// (the "peak_growth_bytes" counter), not by the file's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/overlay_files.h"

using namespace vornel;

namespace {

std::string g_points, g_lines;

long PeakRssBytes() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss * 1024L;
}

void BM_HugeLabel(benchmark::State& state) {
  const long before = PeakRssBytes();
  size_t labels = 0;
  for (auto _ : state) {
    const PointReadResult r = ReadPointFile(g_points, [&](const PointRecord& p) { labels += p.text.size(); });
    if (!r.status) state.SkipWithError("cannot read");
  }
  benchmark::DoNotOptimize(labels);
  state.counters["peak_growth_bytes"] = double(PeakRssBytes() - before);
}

void BM_OneHugeNumber(benchmark::State& state) {
  const long before = PeakRssBytes();
  int bad = 0;
  for (auto _ : state) {
    const LineReadResult r = ReadLineFile(g_lines, 1, [](const LinePoint&) { return true; });
    if (!r.status) state.SkipWithError("cannot read");
    bad += r.badRecords;
  }
  benchmark::DoNotOptimize(bad);
  state.counters["peak_growth_bytes"] = double(PeakRssBytes() - before);
}

BENCHMARK(BM_HugeLabel)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OneHugeNumber)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  const auto dir = std::filesystem::temp_directory_path() / "vornel-bench-overlays";
  std::filesystem::create_directories(dir);
  g_points = (dir / "label.DAT").string();
  g_lines = (dir / "number.LIN").string();
  {
    std::ofstream out(g_points, std::ios::binary);
    out << "K,";
    out.seekp(250L << 20, std::ios::cur);  // a hole: the label is zero bytes
    out << ",37,-91\nJA,Japan,36,138\n";
  }
  {
    std::ofstream out(g_lines, std::ios::binary);
    const std::string ones(1 << 20, '1');
    for (int i = 0; i < 255; ++i) out << ones;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
