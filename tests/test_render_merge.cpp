// Leaving out polyline vertices on the picture never loses a drawn feature.
#include <QFile>
#include <QTest>
#include <random>

#include "render/draw_run.h"
#include "render/polyline_merger.h"
#include "render/raster_surface.h"
#include "settings/record.h"
#include "tests/picture_checks.h"
#include "tests/support/map_picture.h"

using namespace vornel;

namespace {

// Pixels that are background in one picture and clearly inked in the other:
// more than antialiasing shades can explain.
int LostInk(const QImage& a, const QImage& b, QRgb background) {
  auto far = [](QRgb p, QRgb q) {
    return std::abs(qRed(p) - qRed(q)) > 96 || std::abs(qGreen(p) - qGreen(q)) > 96 ||
           std::abs(qBlue(p) - qBlue(q)) > 96;
  };
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const QRgb ca = pa[x] | 0xFF000000, cb = pb[x] | 0xFF000000;
      if ((ca == background && far(cb, background)) || (cb == background && far(ca, background))) ++n;
    }
  }
  return n;
}

// The picture of either surface as an image of its own.
QImage Picture(MapPicture& p) { return p.Image().copy(); }
QImage Picture(RasterSurface& p) { return test::PictureImage(p); }

template <class Picture_>
QImage DrawMap(const SettingsRecord& set, bool merge) {
  Picture_ picture(96);
  picture.SetVertexMerging(merge);
  MapPainter painter(picture);
  RunState run;
  RunObserver observer;
  DrawContext ctx(set, painter, run, observer, RunOptions{}, VORNEL_BUILD_DIR);
  RunDrawing(ctx);
  return Picture(picture);
}

template <class Picture_>
QImage DrawSpike(QPointF a, QPointF b, QPointF c, bool plotRun) {
  Picture_ p;
  p.ResizeTwips(15000);
  p.SetScale(0, 0, p.DeviceWidth(), p.DeviceHeight());
  p.SetBackColor(0xFFFFFF);
  p.SetForeColor(0);
  if (plotRun) {
    const PlotPoint pts[] = {{a.x(), a.y(), true}, {b.x(), b.y(), false}, {c.x(), c.y(), false}};
    bool penUp = true;
    p.PlotRun(pts, 3, penUp);
  } else {
    p.Dot(a.x(), a.y());
    p.LineTo(b.x(), b.y());
    p.LineTo(c.x(), c.y());
  }
  return Picture(p);
}

// The merge test in its plainest form: every vertex left out, and the tip,
// within tolerance of the segment from the anchor to the next vertex.
struct PlainMerger {
  double tol2;
  std::vector<Pt> merged;
  bool Absorbs(Pt anchor, Pt tip, Pt next) {
    if (merged.size() >= PolylineMerger::kMaxMerged) return false;
    const double dx = next.x - anchor.x, dy = next.y - anchor.y;
    const double len2 = dx * dx + dy * dy, inv = len2 > 0 ? 1 / len2 : 0;
    auto near = [&](Pt p) {
      const double px = p.x - anchor.x, py = p.y - anchor.y;
      const double t = std::min(std::max((px * dx + py * dy) * inv, 0.0), 1.0);
      const double ex = px - t * dx, ey = py - t * dy;
      return ex * ex + ey * ey <= tol2;
    };
    bool ok = near(tip);
    for (const Pt& p : merged) ok = ok && near(p);
    if (ok) merged.push_back(tip);
    return ok;
  }
};

}  // namespace

class TestRenderMerge : public QObject {
  Q_OBJECT
 private slots:
  // The merger decides as the plain test does, vertex for vertex, on
  // random walks: dense, near the tolerance, far out on the device range
  // and beyond it.
  void mergerDecidesAsThePlainTest_data() {
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("offset");
    QTest::newRow("dense") << 0.02 << 0.0;
    QTest::newRow("tolerance-sized steps") << 0.1 << 0.0;
    QTest::newRow("pixel steps") << 0.7 << 0.0;
    QTest::newRow("dense, far out") << 0.03 << 32000.0;
    QTest::newRow("dense, beyond the device range") << 0.03 << 3e9;
  }
  void mergerDecidesAsThePlainTest() {
    QFETCH(double, step);
    QFETCH(double, offset);
    std::mt19937 rng(11);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    PolylineMerger fast(0.1);
    PlainMerger plain{0.1 * 0.1, {}};
    Pt anchor{offset, offset}, tip{offset + step, offset};
    double heading = 0;
    int absorbed = 0;
    for (int i = 0; i < 200000; ++i) {
      // Mostly straight on, now and then a turn.
      heading += rng() % 8 == 0 ? uniform(-2, 2) : uniform(-0.1, 0.1);
      const Pt next{tip.x + step * std::cos(heading), tip.y + step * std::sin(heading)};
      const bool a = fast.Absorbs(anchor, tip, next), b = plain.Absorbs(anchor, tip, next);
      if (a != b) QFAIL(qPrintable(QString("vertex %1: %2 against %3").arg(i).arg(a).arg(b)));
      absorbed += a;
      if (!a) {
        anchor = tip;
        fast.Reset();
        plain.merged.clear();
      }
      tip = next;
    }
    QVERIFY(absorbed > 1000);
  }

  // Short lines whose middle vertex lies far off the line from the first to
  // the last: merging must keep it.
  void spikesSurvive_data() {
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<QPointF>("c");
    QTest::newRow("46 px spike up") << QPointF(100, 500) << QPointF(100.2, 454) << QPointF(100.4, 500);
    QTest::newRow("out-and-back stub") << QPointF(300, 300) << QPointF(340, 300) << QPointF(300, 300);
    QTest::newRow("narrow V, 3 px") << QPointF(600, 600) << QPointF(600.3, 603) << QPointF(600.6, 600);
  }
  void spikesSurvive() {
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(QPointF, c);
    for (bool plotRun : {false, true}) {
      // The pixel at the tip is inked.
      const int x = int(std::lround(b.x())), y = int(std::lround(b.y()));
      QVERIFY2(qGray(DrawSpike<MapPicture>(a, b, c, plotRun).pixel(x, y)) < 160, plotRun ? "Qt, PlotRun" : "Qt");
      QVERIFY2(qGray(DrawSpike<RasterSurface>(a, b, c, plotRun).pixel(x, y)) < 160, plotRun ? "raster, PlotRun" : "raster");
    }
  }

  void mapKeepsEveryInkedPixel_data() {
    QTest::addColumn<bool>("raster");
    QTest::addColumn<int>("outlineDatabase");
    QTest::addColumn<int>("range");
    for (bool raster : {false, true}) {
      const char* engine = raster ? "raster: " : "Qt: ";
      QTest::addRow("%sdefault map", engine) << raster << 0 << 20000;
      QTest::addRow("%sworld outline, 1000 km", engine) << raster << 1 << 1000;
    }
  }
  void mapKeepsEveryInkedPixel() {
    QFETCH(bool, raster);
    QFETCH(int, outlineDatabase);
    QFETCH(int, range);
    if (!QFile::exists(VORNEL_BUILD_DIR "/mapper.pnt")) QSKIP("no map data in the build folder");
    SettingsRecord set;
    set.OutlineDatabase = int16_t(outlineDatabase);
    set.RangeKm = int16_t(range);
    const QImage merged = raster ? DrawMap<RasterSurface>(set, true) : DrawMap<MapPicture>(set, true);
    const QImage plain = raster ? DrawMap<RasterSurface>(set, false) : DrawMap<MapPicture>(set, false);
    QCOMPARE(merged.size(), plain.size());
    const QRgb background = PainterSurface::ToQColor(set.BackgroundColor).rgb();
    QCOMPARE(LostInk(merged, plain, background), 0);
  }
};

QTEST_MAIN(TestRenderMerge)
#include "test_render_merge.moc"
