// The raster picture's lines stay exactly the same, pixel for pixel, under
// work on its speed: seeded random polylines of every kind are drawn and
// the pixels compared with the checksum of a known-good drawing.
#include <QTest>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "render/raster_surface.h"

using namespace vornel;

namespace {

// FNV-1a over the pixel words.
uint64_t Checksum(std::span<const uint32_t> pixels) {
  uint64_t h = 1469598103934665603ull;
  for (const uint32_t p : pixels) {
    for (int k = 0; k < 4; ++k) h = (h ^ ((p >> (8 * k)) & 0xFFu)) * 1099511628211ull;
  }
  return h;
}

// Draws `lines` polylines of random walks with steps up to `step` pixels,
// starting anywhere in [-margin, 400 + margin] on a 400-pixel picture.
uint64_t Draw(int lines, double step, double margin, int penWidth, PenStyle style, bool threaded, bool merging) {
  RasterSurface s(96);
  s.ResizeTwips(6000);  // 400 pixels
  s.SetScale(0, 0, s.DeviceWidth(), s.DeviceHeight());
  s.SetThreaded(threaded);
  s.SetVertexMerging(merging);
  s.SetBackColor(0xFFFFFF);
  s.SetPenWidth(penWidth);
  s.SetPenStyle(style);
  std::mt19937 rng(7);
  // Doubles from the raw generator: its numbers are fixed by the standard.
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
  std::vector<PlotPoint> run;
  bool penUp = true;
  for (int l = 0; l < lines; ++l) {
    s.SetForeColor(int32_t(rng() & 0xFFFFFF));
    double x = uniform(-margin, 400 + margin), y = uniform(-margin, 400 + margin);
    run.clear();
    const int n = 2 + int(rng() % 60);
    for (int i = 0; i < n; ++i) {
      run.push_back({x, y, i == 0});
      // Now and then a whole-pixel or axis-parallel or diagonal step.
      const unsigned kind = rng() % 8;
      double dx = uniform(-step, step), dy = uniform(-step, step);
      if (kind == 0) dx = std::round(dx), dy = std::round(dy);
      if (kind == 1) dy = 0;
      if (kind == 2) dx = 0;
      if (kind == 3) dy = dx;
      x += dx, y += dy;
    }
    if (l % 3 == 0) {
      s.MoveTo(run[0].x, run[0].y);
      for (size_t i = 1; i < run.size(); ++i) s.LineTo(run[i].x, run[i].y);
    } else {
      s.PlotRun(run.data(), run.size(), penUp);
    }
  }
  return Checksum(s.Pixels());
}

}  // namespace

class TestRenderRasterExactPixels : public QObject {
  Q_OBJECT
 private slots:
  void linesKeepTheirPixels_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("margin");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<bool>("dotted");
    QTest::addColumn<bool>("threaded");
    QTest::addColumn<bool>("merging");
    QTest::addColumn<quint64>("checksum");
    // Checksums of the drawing before any speed work.
    QTest::newRow("thin, dense outline steps") << 400 << 0.7 << 0.0 << 1 << false << true << true << quint64(0x45d455691b4b9cfdull);
    QTest::newRow("thin, long steps") << 300 << 30.0 << 20.0 << 1 << false << false << true << quint64(0x6fe9fa46c572c9daull);
    QTest::newRow("thin, across the edges") << 300 << 200.0 << 300.0 << 1 << false << true << true << quint64(0x288932250edadb6ull);
    QTest::newRow("thin, no merging") << 300 << 2.0 << 5.0 << 1 << false << false << false << quint64(0x9a69f67c5e6b1821ull);
    QTest::newRow("thin, far off the picture") << 100 << 30000.0 << 40000.0 << 1 << false << true << true << quint64(0x27cf88a28700f1e9ull);
    QTest::newRow("dotted") << 200 << 8.0 << 5.0 << 1 << true << true << true << quint64(0x5640c585c02e893ull);
    QTest::newRow("wide") << 150 << 6.0 << 5.0 << 3 << false << true << true << quint64(0xf8bc374163b6d66ull);
  }
  void linesKeepTheirPixels() {
    QFETCH(int, lines);
    QFETCH(double, step);
    QFETCH(double, margin);
    QFETCH(int, penWidth);
    QFETCH(bool, dotted);
    QFETCH(bool, threaded);
    QFETCH(bool, merging);
    QFETCH(quint64, checksum);
    const uint64_t got = Draw(lines, step, margin, penWidth, dotted ? PenStyle::Dot : PenStyle::Solid, threaded, merging);
    qInfo("%s: 0x%llx", QTest::currentDataTag(), (unsigned long long)got);
    QCOMPARE(quint64(got), checksum);
  }
};

QTEST_GUILESS_MAIN(TestRenderRasterExactPixels)
#include "test_render_raster_exact_pixels.moc"
