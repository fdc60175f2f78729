// The raster picture's fast paths draw exactly what its plain paths draw:
// the drawing thread what the caller's thread draws, PlotRun what one call
// a point draws, the AVX-encoded code what the plain SSE2 code draws.
// Seeded random drawings of every kind, compared pixel by pixel; a
// difference names the first pixel and how many differ.
#include <QTest>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "render/raster_surface.h"

using namespace vornel;

namespace {

struct Kind {
  int lines;
  double step, margin;  // random-walk steps up to `step` pixels, from anywhere in [-margin, 400 + margin]
  int penWidth;
  bool dotted, merging;
  int ticks;  // short straight lines drawn first, as the rim's ticks are
};

enum class Path { Caller, Thread, PointByPoint };

// A drawing of `k.lines` polylines on a 400-pixel picture, with the other
// operations (colours, pens, modes, text, circles, dots, reads of the
// picture) in between, so the queue is busy whenever one of them comes.
std::vector<uint32_t> Draw(const Kind& k, Path path, int threads = 1, bool vectorEncoding = true) {
  RasterSurface s(96);
  s.ResizeTwips(6000);  // 400 pixels
  s.SetScale(0, 0, s.DeviceWidth(), s.DeviceHeight());
  s.SetThreaded(path == Path::Thread);
  s.SetDrawingThreads(threads);
  s.SetVectorEncoding(vectorEncoding);
  s.SetVertexMerging(k.merging);
  s.SetBackColor(0xFFFFFF);
  s.SetPenWidth(k.penWidth);
  s.SetPenStyle(k.dotted ? PenStyle::Dot : PenStyle::Solid);
  s.SetFont("Arial", 8, false);
  std::mt19937 rng(7);
  // Doubles from the raw generator: its numbers are fixed by the standard.
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
  // Each a polyline of its own, queued from Line alone: the surface's
  // first chunk goes to the drawing threads in the middle of one.
  for (int i = 0; i < k.ticks; ++i) {
    const double x = 20 + (i % 20) * 18.5, y = 15 + (i / 20) * 25.25;
    s.Line(x, y, x + 7.5, y + 3.6);
  }
  std::vector<PlotPoint> run;
  bool penUp = true;
  for (int l = 0; l < k.lines; ++l) {
    switch (rng() % 16) {
      case 0: s.SetForeColor(int32_t(rng() & 0xFFFFFF)); break;
      case 1: s.Circle(uniform(0, 400), uniform(0, 400), uniform(1, 150)); break;
      case 2: s.Dot(uniform(-5, 405), uniform(-5, 405)); break;
      case 3: s.Line(uniform(-50, 450), uniform(-50, 450), uniform(-50, 450), uniform(-50, 450)); break;
      case 4:
        s.MoveTo(uniform(0, 380), uniform(0, 390));
        s.Print("Range 20000 km");
        break;
      case 5: s.Pixel(int(rng() % 400), int(rng() % 400)); break;
      case 6: s.SetPenWidth(rng() % 3 ? k.penWidth : k.penWidth + 1); break;
      case 7: s.LineTo(uniform(-5, 405), uniform(-5, 405)); break;  // on from the last point plotted
      case 8: s.SetDrawMode(rng() % 4 ? DrawMode::Copy : DrawMode::Invert); break;
      case 9: s.SetAntialiasing(rng() % 4 != 0); break;
      default: break;
    }
    double x = uniform(-k.margin, 400 + k.margin), y = uniform(-k.margin, 400 + k.margin);
    run.clear();
    const int n = 2 + int(rng() % 200);
    for (int i = 0; i < n; ++i) {
      run.push_back({x, y, i == 0 || rng() % 50 == 0});
      // Now and then a whole-pixel or axis-parallel or diagonal step.
      const unsigned kind = rng() % 8;
      double dx = uniform(-k.step, k.step), dy = uniform(-k.step, k.step);
      if (kind == 0) dx = std::round(dx), dy = std::round(dy);
      if (kind == 1) dy = 0;
      if (kind == 2) dx = 0;
      if (kind == 3) dy = dx;
      x += dx, y += dy;
    }
    if (l % 3 == 0) {
      s.MoveTo(run[0].x, run[0].y);
      for (size_t i = 1; i < run.size(); ++i) s.LineTo(run[i].x, run[i].y);
    } else if (path == Path::PointByPoint) {
      s.Surface::PlotRun(run.data(), run.size(), penUp);  // FitsDevice, Dot and LineTo a point at a time
    } else {
      s.PlotRun(run.data(), run.size(), penUp);
    }
  }
  const std::span<const uint32_t> px = s.Pixels();
  return {px.begin(), px.end()};
}

// "" when equal, else the first differing pixel and the count.
QString Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return "sizes differ";
  int count = 0;
  size_t first = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && count++ == 0) first = i;
  if (count == 0) return "";
  return QString("%1 pixels differ, the first at %2, %3: %4 against %5")
      .arg(count)
      .arg(first % 400)
      .arg(first / 400)
      .arg(a[first], 8, 16, QChar('0'))
      .arg(b[first], 8, 16, QChar('0'));
}

void Kinds() {
  QTest::addColumn<int>("lines");
  QTest::addColumn<double>("step");
  QTest::addColumn<double>("margin");
  QTest::addColumn<int>("penWidth");
  QTest::addColumn<bool>("dotted");
  QTest::addColumn<bool>("merging");
  QTest::addColumn<int>("ticks");
  QTest::newRow("thin, dense outline steps") << 600 << 0.7 << 0.0 << 1 << false << true << 0;
  QTest::newRow("thin, long steps") << 300 << 30.0 << 20.0 << 1 << false << true << 0;
  QTest::newRow("thin, across the edges") << 300 << 200.0 << 300.0 << 1 << false << true << 0;
  QTest::newRow("thin, no merging") << 300 << 2.0 << 5.0 << 1 << false << false << 0;
  QTest::newRow("thin, far off the picture") << 100 << 30000.0 << 40000.0 << 1 << false << true << 0;
  QTest::newRow("dotted") << 200 << 8.0 << 5.0 << 1 << true << true << 0;
  QTest::newRow("wide") << 150 << 6.0 << 5.0 << 3 << false << true << 0;
  QTest::newRow("thin, straight lines first") << 100 << 2.0 << 5.0 << 1 << false << true << 300;
}

Kind Fetch() {
  QFETCH(int, lines);
  QFETCH(double, step);
  QFETCH(double, margin);
  QFETCH(int, penWidth);
  QFETCH(bool, dotted);
  QFETCH(bool, merging);
  QFETCH(int, ticks);
  return {lines, step, margin, penWidth, dotted, merging, ticks};
}

}  // namespace

class TestRenderRasterExactPixels : public QObject {
  Q_OBJECT
 private slots:
  void drawingThreadsDrawWhatTheCallerDraws_data() { Kinds(); }
  void drawingThreadsDrawWhatTheCallerDraws() {
    const Kind k = Fetch();
    const std::vector<uint32_t> caller = Draw(k, Path::Caller);
    QVERIFY(caller != std::vector<uint32_t>(caller.size(), 0xFFFFFFFFu));
    // Several times: a missing wait shows only when a thread lags. The
    // caller traces, and each thread draws its own stripes of 32 rows of
    // the segments (13 on this picture); the first also traces the
    // polylines lent to them for the others.
    for (int threads : {1, 2, 3, 5})
      for (int round = 0; round < 3; ++round) {
        const QString diff = Difference(Draw(k, Path::Thread, threads), caller);
        QVERIFY2(diff.isEmpty(), qPrintable(QString("%1 threads: %2").arg(threads).arg(diff)));
      }
  }

  void vectorEncodingDrawsWhatThePlainCodeDraws_data() { Kinds(); }
  void vectorEncodingDrawsWhatThePlainCodeDraws() {
    if (!__builtin_cpu_supports("avx")) QSKIP("this processor has no AVX: the plain code draws everything");
    const Kind k = Fetch();
    // The caller's own drawing and the one drawing thread's steps (the
    // lent polylines' merge tests among them).
    for (Path path : {Path::Caller, Path::Thread}) {
      const QString diff = Difference(Draw(k, path), Draw(k, path, 1, false));
      QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
  }

  void plotRunDrawsWhatOneCallAPointDraws_data() { Kinds(); }
  void plotRunDrawsWhatOneCallAPointDraws() {
    const Kind k = Fetch();
    const QString diff = Difference(Draw(k, Path::Caller), Draw(k, Path::PointByPoint));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
  }
};

QTEST_GUILESS_MAIN(TestRenderRasterExactPixels)
#include "test_render_raster_exact_pixels.moc"
