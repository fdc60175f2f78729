// The map painter: surface set-up, the pen protocol of its lines, the
// 16-bit rule, the printer clip bounds and the printer label box; and the
// batched plotting of the surfaces it draws with.
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "geo/constants.h"
#include "recording_surface.h"
#include "render/map_painter.h"
#include "tests/support/map_picture.h"

using namespace vornel;
using test::Op;
using test::RecordingSurface;

using Points = std::vector<PlotPoint>;
Q_DECLARE_METATYPE(Points)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct PdfPage {
  QTemporaryDir dir;
  QPdfWriter writer;
  std::unique_ptr<PrinterPage> page;
  explicit PdfPage(QPageLayout::Orientation o) : writer(dir.filePath("p.pdf")) {
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(o);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    page = std::make_unique<PrinterPage>(&writer);
  }
};

// A painter on a recording picture (and page), home at 63.27 N 17.46 E,
// set up as a run does it.
struct Painted {
  RecordingSurface screen;
  RecordingSurface page{1000, 1414};  // A4 portrait
  MapPainter painter{screen};
  Painted(int rangeKm, bool printing = false) {
    if (printing) painter.OpenPage(page);
    painter.SetHome(static_cast<float>(63.27f * RadPerDeg), static_cast<float>(17.46f * RadPerDeg));
    painter.SetUpSurfaces(15000, rangeKm);
  }
  // A line vertex at map point (x, y) km: the place there, by the inverse
  // projection, drawn through the painter. NaN: a place that is no number.
  bool To(double x, double y) {
    const GeoPoint g = painter.Proj().Inverse(x, y);
    return painter.LineTo(g.lat, g.lon);
  }
};

// The kinds of the ops, one letter each: D dot, L line, C circle, T text.
QString Kinds(const std::vector<Op>& ops) {
  QString s;
  for (const Op& o : ops) s += "DLCT"[o.kind];
  return s;
}

// Surface::PlotRun's rule, point by point: a lift or a point beyond the
// 16-bit device range lifts the pen; a point with the pen up is a dot;
// any other a line from the current point.
bool PlotOneByOne(Surface& sf, const Points& points, bool penUp) {
  for (const PlotPoint& p : points) {
    if (p.lift) penUp = true;
    if (!sf.FitsDevice(p.x, p.y)) {
      penUp = true;
    } else if (penUp) {
      penUp = false;
      sf.Dot(p.x, p.y);
    } else {
      sf.LineTo(p.x, p.y);
    }
  }
  return penUp;
}

// Runs of points in km on a 1000 km map (1000 x 1000 pixels: 2.4 km a
// pixel), with the pen up or down before them.
void RunCases() {
  QTest::addColumn<Points>("points");
  QTest::addColumn<bool>("penUp");
  Points fine;  // steps of a fraction of a pixel, which the picture merges
  for (int i = 0; i < 400; ++i) fine.push_back({-500 + i * 0.7, 300 * std::sin(i * 0.05), i == 0 || i == 250});
  const struct {
    const char* name;
    Points points;
  } cases[] = {
      {"line after a lift", {{10, 10, true}, {20, 30, false}, {1300, 0, false}, {-40, -50, false}}},
      {"overflow inside", {{0, 0, true}, {10, 10, false}, {200000, 0, false}, {20, 20, false}, {30, 30, false}}},
      {"lifts inside", {{0, 0, true}, {10, 10, false}, {20, 20, true}, {30, 30, false}, {40, 45, true}}},
      {"continues the pen", {{5, 5, false}, {60, 70, false}, {90, -70, false}}},
      {"ends on an overflow", {{5, 5, true}, {60, 70, false}, {0, 1e7, false}, {kNaN, 0, false}}},
      {"sub-pixel steps", fine},
  };
  for (const auto& c : cases)
    for (bool pen : {false, true})
      QTest::newRow(qPrintable(QString("%1, pen %2").arg(c.name).arg(pen ? "up" : "down"))) << c.points << pen;
}

bool SameOps(const std::vector<Op>& a, const std::vector<Op>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1 || a[i].x2 != b[i].x2 ||
        a[i].y2 != b[i].y2)
      return false;
  return true;
}

}  // namespace

class TestRenderPainter : public QObject {
  Q_OBJECT
 private slots:
  // Clip bounds 1.44 x range across the short side and 1.44 x range x
  // PageAspect along the long one (A4: 297 / 210, up to the rounding of
  // the page to device pixels), capped at 32000.
  void clipBoundsOnA4_data() {
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("shortBound");
    QTest::addColumn<double>("longBound");
    const double a4 = 297.0 / 210;
    QTest::newRow("portrait 20000") << false << 20000 << 28800 << 32000.0;
    QTest::newRow("landscape 20000") << true << 20000 << 28800 << 32000.0;
    QTest::newRow("portrait 1000") << false << 1000 << 1440 << 1440 * a4;
    QTest::newRow("landscape 5000") << true << 5000 << 7200 << 7200 * a4;
  }
  void clipBoundsOnA4() {
    QFETCH(bool, landscape);
    QFETCH(int, range);
    QFETCH(int, shortBound);
    QFETCH(double, longBound);
    PdfPage pdf(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    RecordingSurface screen;
    MapPainter painter(screen);
    painter.OpenPage(*pdf.page);
    painter.SetUpSurfaces(15000, range);
    QCOMPARE(screen.resizedTo, 15000);
    QVERIFY(std::abs(painter.PageAspect() - 297.0 / 210) < 2e-3);
    const PageClip& clip = painter.Clip();
    const int shortMax = landscape ? clip.yMax : clip.xMax, shortMin = landscape ? clip.yMin : clip.xMin;
    const int longMax = landscape ? clip.xMax : clip.yMax, longMin = landscape ? clip.xMin : clip.yMin;
    QCOMPARE(shortMax, shortBound);
    QCOMPARE(shortMin, -shortBound);
    QCOMPARE(longMin, -longMax);
    if (longBound >= 32000) QCOMPARE(longMax, 32000);
    else QVERIFY2(std::abs(longMax - longBound) <= 2e-3 * longBound, qPrintable(QString::number(longMax)));
    // The page is scaled to +-1.2 R across its shorter side, home in the middle.
    const double S = 1.2 * range, A = painter.PageAspect();
    const QPointF topLeft = pdf.page->ToDevice(landscape ? -S * A : -S, landscape ? S : S * A);
    QVERIFY(std::abs(topLeft.x()) < 1e-6 && std::abs(topLeft.y()) < 1e-6);
    const QPointF centre = pdf.page->ToDevice(0, 0);
    QVERIFY(std::abs(centre.x() - pdf.page->DeviceWidth() / 2.0) < 1e-6);
    QVERIFY(std::abs(centre.y() - pdf.page->DeviceHeight() / 2.0) < 1e-6);
    QCOMPARE(painter.MapRadius(), double(range));
    QVERIFY(std::abs(painter.Proj().MaxDist() - 1.1 * std::sqrt(2.0) * 1.2 * range) < 1e-9 * range);
  }

  void pageAspectIsTheSameBothWays() {
    double aspect[2];
    for (int landscape : {0, 1}) {
      PdfPage pdf(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
      RecordingSurface screen;
      MapPainter painter(screen);
      painter.OpenPage(*pdf.page);
      painter.SetUpSurfaces(15000, 20000);
      aspect[landscape] = painter.PageAspect();
    }
    QCOMPARE(aspect[0], aspect[1]);
    QVERIFY(aspect[0] > 1);
  }

  // The picture scaled +-1.2 R, y up: home in the middle, (-1.2 R, 1.2 R)
  // at the top-left pixel.
  void pictureScale() {
    MapPicture picture;
    MapPainter painter(picture);
    painter.SetUpSurfaces(15000, 1000);
    QCOMPARE(picture.Image().size(), QSize(1000, 1000));
    QCOMPARE(picture.ToDevice(0, 0), QPointF(500, 500));
    QCOMPARE(picture.ToDevice(-1200, 1200), QPointF(0, 0));
    QCOMPARE(picture.ToDevice(1200, -1200), QPointF(1000, 1000));
  }

  // Lines of places: a dot after a lift, lines after it; a rejected vertex
  // lifts the pen, one at home does not. Vertices are map points (km)
  // reached through the places there.
  void linePenProtocol_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("idle");  // the limits after a run
    QTest::addColumn<std::vector<QPointF>>("vertices");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<bool>("penUpAfter");
    const double nan = kNaN;
    // Range 1000: the picture spans +-1200 km; the distance limit is about
    // 1867 km.
    QTest::newRow("dot, then lines; past the edge still drawn")
        << 1000 << false << std::vector<QPointF>{{100, 100}, {200, 300}, {1300, 0}} << "DLL" << false;
    QTest::newRow("beyond the distance limit lifts")
        << 1000 << false << std::vector<QPointF>{{0, 100}, {0, 1900}, {0, 200}} << "DD" << false;
    QTest::newRow("at home joins the neighbours")
        << 1000 << false << std::vector<QPointF>{{-100, 0}, {0, 0.5}, {100, 0}} << "DL" << false;
    QTest::newRow("no number lifts") << 1000 << false << std::vector<QPointF>{{100, 100}, {nan, 0}, {200, 200}}
                                     << "DD" << false;
    QTest::newRow("ends rejected") << 1000 << false << std::vector<QPointF>{{100, 100}, {200, 200}, {0, 1900}}
                                   << "DL" << true;
    // Idle, range 100: a point 9000 km away is drawable but far beyond the
    // 16-bit device range of a 0.24 km pixel: dropped, and the pen lifts.
    QTest::newRow("16-bit overflow lifts")
        << 100 << true << std::vector<QPointF>{{50, 50}, {60, 80}, {0, 9000}, {80, 60}} << "DLD" << false;
  }
  void linePenProtocol() {
    QFETCH(int, range);
    QFETCH(bool, idle);
    QFETCH(std::vector<QPointF>, vertices);
    QFETCH(QString, kinds);
    QFETCH(bool, penUpAfter);
    Painted p(range);
    if (idle) {
      p.painter.Proj().SetCosLimit(-0.9999);
      p.painter.Proj().SetMaxDist(32000);
    }
    p.painter.StartLine();
    for (const QPointF& v : vertices) p.To(v.x(), v.y());
    p.painter.Flush();
    QCOMPARE(Kinds(p.screen.ops), kinds);
    QCOMPARE(p.painter.ScreenPenUp(), penUpAfter);
    // Each op ends at one of the vertices (up to the metres of the 32-bit
    // k); a line starts where the one before ended.
    for (size_t i = 0; i < p.screen.ops.size(); ++i) {
      const Op& o = p.screen.ops[i];
      QVERIFY(std::any_of(vertices.begin(), vertices.end(), [&](const QPointF& v) {
        return std::hypot(o.x2 - v.x(), o.y2 - v.y()) < 0.1;
      }));
      if (o.kind == Op::Line) QVERIFY(o.x1 == p.screen.ops[i - 1].x2 && o.y1 == p.screen.ops[i - 1].y2);
    }
  }

  // A single place through the painter: a rejected one lifts both pens; a
  // shown DX path line stays shown.
  void projectPointLiftsOnRejection() {
    Painted p(1000, true);
    p.painter.StartLine();
    p.To(10, 10);
    p.painter.ShowPath(100, 100);
    QVERIFY(!p.painter.ScreenPenUp() && !p.painter.PagePenUp());
    const GeoPoint home = p.painter.Proj().Inverse(0, 0.5), far = p.painter.Proj().Inverse(0, 1900);
    QVERIFY(!p.painter.ProjectPoint(home.lat, home.lon).drawn);
    QVERIFY(!p.painter.ScreenPenUp() && !p.painter.PagePenUp());
    QCOMPARE(p.painter.Path(), PathLine::Shown);
    QVERIFY(!p.painter.ProjectPoint(far.lat, far.lon).drawn);
    QVERIFY(p.painter.ScreenPenUp() && p.painter.PagePenUp());
    QCOMPARE(p.painter.Path(), PathLine::Shown);
    // Clamp mode puts the far point on the rim in its direction.
    const Projected rim = p.painter.ProjectPoint(far.lat, far.lon, true);
    QVERIFY(rim.drawn);
    QVERIFY(std::abs(rim.x) < 0.01 && std::abs(rim.y - 1000) < 0.01);
  }

  // A home that is not a number (a damaged record) draws nothing.
  void nanHomeDrawsNothing() {
    Painted p(1000, true);
    p.painter.SetHome(static_cast<float>(kNaN), static_cast<float>(kNaN));
    p.painter.StartLine();
    for (int lat = -90; lat <= 90; lat += 10) QVERIFY(!p.painter.LineTo(lat, 17));
    for (int m = -5400; m <= 5400; m += 600) QVERIFY(!p.painter.LineToMinutes(m, 600));
    QVERIFY(!p.painter.ProjectPoint(60, 17).drawn);
    p.painter.Flush();
    QVERIFY(p.screen.ops.empty());
    QVERIFY(p.page.ops.empty());
  }

  // Surface::PlotRun is its documented rule applied point by point: the
  // same calls, the same pen.
  void plotRunMatchesOneByOne_data() { RunCases(); }
  void plotRunMatchesOneByOne() {
    QFETCH(Points, points);
    QFETCH(bool, penUp);
    RecordingSurface single, run;
    for (RecordingSurface* sf : {&single, &run}) {
      MapPainter(*sf).SetUpSurfaces(15000, 1000);
      sf->MoveTo(1, 2);
    }
    const bool expected = PlotOneByOne(single, points, penUp);
    bool pen = penUp;
    run.PlotRun(points.data(), points.size(), pen);
    QCOMPARE(pen, expected);
    QVERIFY(!single.ops.empty());
    QVERIFY(SameOps(run.ops, single.ops));
  }

  // The picture's own PlotRun draws what its Dot and LineTo calls would.
  void pictureRunMatchesOneByOne_data() { RunCases(); }
  void pictureRunMatchesOneByOne() {
    QFETCH(Points, points);
    QFETCH(bool, penUp);
    MapPicture single, run;
    for (MapPicture* p : {&single, &run}) {
      MapPainter(*p).SetUpSurfaces(15000, 1000);
      p->SetBackColor(0xFFFFFF);
      p->SetForeColor(0x800000);
      p->MoveTo(1, 2);
    }
    const bool expected = PlotOneByOne(single, points, penUp);
    bool pen = penUp;
    run.PlotRun(points.data(), points.size(), pen);
    QCOMPARE(pen, expected);
    QCOMPARE(run.CurrentX(), single.CurrentX());
    QCOMPARE(run.CurrentY(), single.CurrentY());
    QVERIFY(single.Image() != QImage(single.Image().size(), single.Image().format()));
    QCOMPARE(run.Image(), single.Image());
  }

  // The painter queues the picture's vertices; flushing after every one
  // draws the same.
  void batchedLinesMatchFlushedOnes() {
    Painted batched(100), flushed(100);
    for (Painted* p : {&batched, &flushed}) {
      p->painter.Proj().SetCosLimit(-0.9999);
      p->painter.Proj().SetMaxDist(32000);
      p->painter.StartLine();
      const QPointF vertices[] = {{10, 10}, {20, 20}, {0, 9000}, {30, 30}, {0, 0.5}, {-40, 20}, {kNaN, 0}, {5, 5}};
      for (const QPointF& v : vertices) {
        p->To(v.x(), v.y());
        if (p == &flushed) p->painter.Flush();
      }
      p->painter.StartLine();
      p->To(50, 50);
      p->To(60, 40);
      p->painter.Flush();
    }
    QCOMPARE(Kinds(batched.screen.ops), QString("DLDLDDL"));
    QVERIFY(SameOps(batched.screen.ops, flushed.screen.ops));
  }

  // The batch form of LineToProjected draws what the vertex-by-vertex form
  // with its LiftPens calls draws, on the picture and the page, across
  // several queue flushes, and leaves both pens as that does.
  void projectedBatchMatchesOneByOne_data() {
    QTest::addColumn<bool>("printing");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("penUp");
    QTest::newRow("picture, short") << false << 40 << true;
    QTest::newRow("picture, three queues") << false << 20000 << false;
    QTest::newRow("page, three queues") << true << 20000 << true;
  }
  void projectedBatchMatchesOneByOne() {
    QFETCH(bool, printing);
    QFETCH(int, count);
    QFETCH(bool, penUp);
    using Fate = Projection::Fate;
    // Every mix of fate and lift, in an irregular order.
    std::vector<Fate> fate(count);
    std::vector<double> x(count), y(count);
    std::unique_ptr<bool[]> lift(new bool[count]);
    uint32_t r = 12345;
    for (int i = 0; i < count; ++i) {
      r = r * 1103515245 + 12345;
      const uint32_t v = r >> 16;
      fate[i] = v % 7 == 0 ? Fate::Lifts : v % 11 == 0 ? Fate::Hidden : Fate::Drawn;
      lift[i] = v % 13 == 0;
      x[i] = fate[i] == Fate::Drawn ? static_cast<double>(v % 1000) - 500 : 0;
      y[i] = fate[i] == Fate::Drawn ? static_cast<double>(v % 977) - 480 : 0;
    }
    Painted batched(1000, printing), single(1000, printing);
    for (Painted* p : {&batched, &single}) {
      if (!penUp) p->painter.LineTo(63.27, 17.46 + 1);  // a vertex drawn before: the pens are down
    }
    batched.painter.LineToProjected(fate.data(), x.data(), y.data(), lift.get(), fate.size());
    for (int i = 0; i < count; ++i) {
      if (lift[i]) single.painter.LiftPens();
      single.painter.LineToProjected(fate[i], x[i], y[i]);
    }
    QCOMPARE(batched.painter.ScreenPenUp(), single.painter.ScreenPenUp());
    QCOMPARE(batched.painter.PagePenUp(), single.painter.PagePenUp());
    batched.painter.Flush(), single.painter.Flush();
    QVERIFY(batched.screen.ops.size() > static_cast<size_t>(count) / 2);
    QVERIFY(SameOps(batched.screen.ops, single.screen.ops));
    QVERIFY(SameOps(batched.page.ops, single.page.ops));
  }

  // Range 1000 on A4 portrait: the page's x bounds are +-1440.
  void printerPointOutsideClipLiftsOnlyThePrinterPen() {
    Painted p(1000, true);
    QCOMPARE(p.painter.Clip().xMax, int16_t(1440));
    p.painter.StartLine();
    p.To(0, 10);
    p.To(1500, 0);  // beyond the clip bound, inside the distance limit
    QVERIFY(p.painter.PagePenUp());
    QVERIFY(!p.painter.ScreenPenUp());
    p.To(100, 100);
    p.painter.Flush();
    QCOMPARE(Kinds(p.screen.ops), QString("DLL"));
    QCOMPARE(Kinds(p.page.ops), QString("DD"));
  }

  void centredTextOnPageOnlyInsideLabelBox_data() {
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("onPage");
    // The label box: within the rim across the short side, within R x
    // PageAspect along the long one; its edge is outside.
    QTest::newRow("portrait centre") << false << 0.0 << 0.0 << true;
    QTest::newRow("portrait above the rim") << false << 0.0 << 1100.0 << true;
    QTest::newRow("portrait beside the rim") << false << 1100.0 << 0.0 << false;
    QTest::newRow("portrait on the box edge") << false << 1000.0 << 0.0 << false;
    QTest::newRow("portrait beyond the long side") << false << 0.0 << 1500.0 << false;
    QTest::newRow("landscape beside the rim") << true << 1100.0 << 0.0 << true;
    QTest::newRow("landscape above the rim") << true << 0.0 << 1100.0 << false;
  }
  void centredTextOnPageOnlyInsideLabelBox() {
    QFETCH(bool, landscape);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, onPage);
    RecordingSurface screen, page(landscape ? 1414 : 1000, landscape ? 1000 : 1414);
    MapPainter painter(screen);
    painter.OpenPage(page);
    painter.SetUpSurfaces(15000, 1000);
    QCOMPARE(painter.InPrinterLabelBox(x, y), onPage);
    painter.CentredText(x, y, "JP");
    QCOMPARE(screen.Texts().size(), size_t(1));
    QCOMPARE(page.Texts().size(), size_t(onPage ? 1 : 0));
    // Centred across, its top half a (negative) text height below the point.
    const Op& t = screen.ops.back();
    QCOMPARE(t.x1, x - screen.TextWidth("JP") / 2);
    QCOMPARE(t.y1, y + screen.TextHeight("JP") / 2);
    QVERIFY(t.y1 < y);
  }
};

QTEST_MAIN(TestRenderPainter)
#include "test_render_painter.moc"
