// Reading outline files: the whole-file read the layers use today against
// the streaming reader, which holds one chunk whatever the file's size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/outline_file.h"

using namespace vornel;

namespace {

std::string g_path;

// About as many records as the default world outline.
constexpr int kRecords = 340000;

void BM_ReadOutlineFile(benchmark::State& state) {
  std::vector<OutlinePoint> points;
  for (auto _ : state) {
    Expected<std::vector<OutlinePoint>> read = ReadOutlineFile(g_path);
    if (!read) state.SkipWithError("cannot read");
    else points = std::move(*read);
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["held_bytes"] = double(points.capacity() * sizeof(OutlinePoint));
}

void BM_OutlineReader(benchmark::State& state) {
  std::vector<OutlinePoint> buf(static_cast<size_t>(state.range(0)));
  size_t held = 0;
  for (auto _ : state) {
    OutlineReader reader;
    if (!reader.Open(g_path)) state.SkipWithError("cannot open");
    long sum = 0;
    while (size_t n = reader.Read(buf.data(), buf.size())) {
      for (size_t i = 0; i < n; ++i) sum += buf[i].LatMin;
      held = reader.BufferBytes();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["held_bytes"] = double(held + buf.size() * sizeof(OutlinePoint));
}

BENCHMARK(BM_ReadOutlineFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineReader)->Arg(1024)->Arg(OutlineReader::kChunkRecords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const auto dir = std::filesystem::temp_directory_path() / "vornel-bench-outline";
  std::filesystem::create_directories(dir);
  g_path = (dir / "mapper.pnt").string();
  std::vector<OutlinePoint> points;
  for (int i = 0; i < kRecords; ++i)
    points.push_back({static_cast<int16_t>(i % 500 == 0 ? 1001 : 1), static_cast<int16_t>(i % 10800 - 5400),
                      static_cast<int16_t>(i % 21600 - 10800)});
  if (!WriteOutlineFile(g_path, points)) {
    std::fprintf(stderr, "cannot write %s\n", g_path.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
