// Surface set-up and the plotting primitives: pens, the 16-bit rule, the
// printer clip bounds and the printer label box.
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "recording_surface.h"
#include "render/primitives.h"
#include "render/qt_surface.h"

using namespace vornel;
using test::Op;
using test::RecordingSurface;

namespace {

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

void Plot(DrawContext& ctx, double x, double y) {
  ctx.s.ProjX = x, ctx.s.ProjY = y;
  PlotScreen(ctx);
  if (ctx.s.PrintToo == 1) PlotPrinter(ctx);
}

// PlotScreen point by point, as the layers plotted before PlotRun: a
// point's lift is a projection that lifted the pen before it.
int PlotOneByOne(DrawContext& ctx, const std::vector<PlotPoint>& points, int penUp) {
  ctx.s.PenUp = penUp;
  for (const PlotPoint& p : points) {
    if (p.lift) ctx.s.PenUp = 1;
    ctx.s.ProjX = p.x, ctx.s.ProjY = p.y;
    PlotScreen(ctx);
  }
  return ctx.s.PenUp;
}

// Points in km on a 1000 km map (1000 x 1000 pixels: 2.4 km a pixel).
std::vector<PlotPoint> RunCase(const char* name) {
  const double nan = std::nan("");
  const std::string n = name;
  if (n == "line after a lift") return {{10, 10, true}, {20, 30, false}, {1300, 0, false}, {-40, -50, false}};
  if (n == "overflow inside") return {{0, 0, true}, {10, 10, false}, {200000, 0, false}, {20, 20, false}, {30, 30, false}};
  if (n == "lifts inside") return {{0, 0, true}, {10, 10, false}, {20, 20, true}, {30, 30, false}, {40, 45, true}};
  if (n == "continues the pen") return {{5, 5, false}, {60, 70, false}, {90, -70, false}};
  if (n == "ends on an overflow") return {{5, 5, true}, {60, 70, false}, {0, 1e7, false}, {nan, 0, false}};
  // Steps of a fraction of a pixel, which the picture merges.
  std::vector<PlotPoint> fine;
  for (int i = 0; i < 400; ++i) fine.push_back({-500 + i * 0.7, 300 * std::sin(i * 0.05), i == 0 || i == 250});
  return fine;
}

void RunCases() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("penUp");
  for (const char* name : {"line after a lift", "overflow inside", "lifts inside", "continues the pen",
                           "ends on an overflow", "sub-pixel steps"})
    for (int pen : {0, 1}) QTest::newRow(qPrintable(QString("%1, pen %2").arg(name).arg(pen))) << QString(name) << pen;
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

class TestRenderPrimitives : public QObject {
  Q_OBJECT
 private slots:
  void clipBoundsOnA4_data() {
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("shortBound");
    QTest::addColumn<int>("longBound");
    QTest::newRow("portrait 20000") << false << 20000 << 28800 << 32000;
    QTest::newRow("landscape 20000") << true << 20000 << 28800 << 32000;
    // 0: below the 16-bit cap, 1.44 R x PageAspect rounded.
    QTest::newRow("portrait 1000") << false << 1000 << 1440 << 0;
    QTest::newRow("landscape 5000") << true << 5000 << 7200 << 0;
  }
  void clipBoundsOnA4() {
    QFETCH(bool, landscape);
    QFETCH(int, range);
    QFETCH(int, shortBound);
    QFETCH(int, longBound);
    PdfPage pdf(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    MapState s;
    s.Settings.RangeKm = int16_t(range);
    s.PrintToo = 1;
    RecordingSurface screen;
    RunHooks hooks;
    DrawContext ctx(s, screen, pdf.page.get(), hooks, "");
    SetUpSurfaces(ctx);
    // A4 in whole points is 842 / 595.
    QVERIFY(std::abs(s.PageAspect - 297.0 / 210) < 0.002);
    if (longBound == 0) {
      longBound = int(std::lround(1.44 * range * s.PageAspect));
      QVERIFY(longBound < 32000 && longBound > 1.414 * shortBound);
    }
    const int xBound = landscape ? longBound : shortBound, yBound = landscape ? shortBound : longBound;
    QCOMPARE(int(s.ClipXMax), xBound);
    QCOMPARE(int(s.ClipXMin), -xBound);
    QCOMPARE(int(s.ClipYMax), yBound);
    QCOMPARE(int(s.ClipYMin), -yBound);
    // The page is scaled to +-1.2 R across its shorter side, home in the middle.
    const double S = 1.2 * range;
    const QPointF topLeft = pdf.page->ToDevice(landscape ? -S * s.PageAspect : -S, landscape ? S : S * s.PageAspect);
    QVERIFY(std::abs(topLeft.x()) < 1e-6 && std::abs(topLeft.y()) < 1e-6);
    const QPointF centre = pdf.page->ToDevice(0, 0);
    QVERIFY(std::abs(centre.x() - pdf.page->DeviceWidth() / 2.0) < 1e-6);
    QVERIFY(std::abs(centre.y() - pdf.page->DeviceHeight() / 2.0) < 1e-6);
    QCOMPARE(s.MapRadius, double(range));
    QCOMPARE(s.MaxDist, std::sqrt(2 * S * S) * 1.1);
  }

  void pageAspectIsTheSameBothWays() {
    double aspect[2];
    for (int landscape : {0, 1}) {
      PdfPage pdf(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
      MapState s;
      s.PrintToo = 1;
      RecordingSurface screen;
      RunHooks hooks;
      DrawContext ctx(s, screen, pdf.page.get(), hooks, "");
      SetUpSurfaces(ctx);
      aspect[landscape] = s.PageAspect;
    }
    QCOMPARE(aspect[0], aspect[1]);
    QVERIFY(aspect[0] > 1);
  }

  void screenPenProtocol() {
    MapState s;
    s.Settings.RangeKm = 1000;
    RecordingSurface screen;
    RunHooks hooks;
    DrawContext ctx(s, screen, nullptr, hooks, "");
    SetUpSurfaces(ctx);
    StartLine(s);
    Plot(ctx, 10, 10);
    Plot(ctx, 20, 30);
    Plot(ctx, 1300, 0);  // outside the picture, still on the device: drawn
    QCOMPARE(screen.ops.size(), size_t(3));
    QCOMPARE(screen.ops[0].kind, Op::Dot);
    QCOMPARE(screen.ops[1].kind, Op::Line);
    QCOMPARE(screen.ops[1].x1, 10.0);
    QCOMPARE(screen.ops[1].y2, 30.0);
    QCOMPARE(screen.ops[2].x2, 1300.0);
    // Far beyond the 16-bit device range: dropped, and the pen lifts.
    Plot(ctx, 200000, 0);
    QCOMPARE(s.PenUp, 1);
    QCOMPARE(screen.ops.size(), size_t(3));
    Plot(ctx, 40, 40);
    QCOMPARE(screen.ops.back().kind, Op::Dot);
    QCOMPARE(s.PenUp, 0);
  }

  // PlotRun is PlotScreen for each point: the same calls, the same pen.
  void plotRunMatchesPlotScreen_data() { RunCases(); }
  void plotRunMatchesPlotScreen() {
    QFETCH(QString, name);
    QFETCH(int, penUp);
    const std::vector<PlotPoint> points = RunCase(qPrintable(name));
    MapState s;
    s.Settings.RangeKm = 1000;
    RunHooks hooks;
    RecordingSurface single, run;
    DrawContext one(s, single, nullptr, hooks, ""), batch(s, run, nullptr, hooks, "");
    SetUpSurfaces(one);
    SetUpSurfaces(batch);
    single.MoveTo(1, 2);
    run.MoveTo(1, 2);
    const int expected = PlotOneByOne(one, points, penUp);
    int pen = penUp;
    run.PlotRun(points.data(), points.size(), pen);
    QCOMPARE(pen, expected);
    QVERIFY(!single.ops.empty());
    QVERIFY(SameOps(run.ops, single.ops));
  }

  // The picture's own PlotRun draws what its Dot and LineTo calls would.
  void pictureRunMatchesPlotScreen_data() { RunCases(); }
  void pictureRunMatchesPlotScreen() {
    QFETCH(QString, name);
    QFETCH(int, penUp);
    const std::vector<PlotPoint> points = RunCase(qPrintable(name));
    MapState s;
    s.Settings.RangeKm = 1000;
    RunHooks hooks;
    MapPicture single, run;
    DrawContext one(s, single, nullptr, hooks, ""), batch(s, run, nullptr, hooks, "");
    SetUpSurfaces(one);
    SetUpSurfaces(batch);
    for (MapPicture* p : {&single, &run}) {
      p->SetBackColor(0xFFFFFF);
      p->SetForeColor(0x800000);
      p->MoveTo(1, 2);
    }
    const int expected = PlotOneByOne(one, points, penUp);
    int pen = penUp;
    run.PlotRun(points.data(), points.size(), pen);
    QCOMPARE(pen, expected);
    QCOMPARE(run.CurrentX(), single.CurrentX());
    QCOMPARE(run.CurrentY(), single.CurrentY());
    QVERIFY(single.Image() != QImage(single.Image().size(), single.Image().format()));
    QCOMPARE(run.Image(), single.Image());
  }

  void printerPointOutsideClipLiftsOnlyThePrinterPen() {
    MapState s;
    s.Settings.RangeKm = 1000;
    s.PrintToo = 1;
    RecordingSurface screen, page(1000, 1414);
    RunHooks hooks;
    DrawContext ctx(s, screen, &page, hooks, "");
    SetUpSurfaces(ctx);
    QCOMPARE(s.ClipXMax, int16_t(1440));
    StartLine(s);
    Plot(ctx, 0, 0);
    Plot(ctx, 1500, 0);  // beyond ClipXMax
    QCOMPARE(s.PrnPenUp, 1);
    QCOMPARE(s.PenUp, 0);
    Plot(ctx, 100, 100);
    QCOMPARE(screen.Of(Op::Line).size(), size_t(2));
    QCOMPARE(page.Of(Op::Dot).size(), size_t(2));
    QCOMPARE(page.Of(Op::Line).size(), size_t(0));
  }

  void centredTextOnPageOnlyInsideLabelBox_data() {
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("onPage");
    QTest::newRow("portrait centre") << false << 0.0 << 0.0 << true;
    QTest::newRow("portrait above the rim") << false << 0.0 << 1100.0 << true;
    QTest::newRow("portrait beside the rim") << false << 1100.0 << 0.0 << false;
    QTest::newRow("portrait on the box edge") << false << 1000.0 << 0.0 << false;
    QTest::newRow("landscape beside the rim") << true << 1100.0 << 0.0 << true;
    QTest::newRow("landscape above the rim") << true << 0.0 << 1100.0 << false;
  }
  void centredTextOnPageOnlyInsideLabelBox() {
    QFETCH(bool, landscape);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, onPage);
    MapState s;
    s.Settings.RangeKm = 1000;
    s.PrintToo = 1;
    RecordingSurface screen, page(landscape ? 1414 : 1000, landscape ? 1000 : 1414);
    RunHooks hooks;
    DrawContext ctx(s, screen, &page, hooks, "");
    SetUpSurfaces(ctx);
    s.ProjX = x, s.ProjY = y;
    DrawCentredText(ctx, "JP");
    QCOMPARE(screen.Texts().size(), size_t(1));
    QCOMPARE(page.Texts().size(), size_t(onPage ? 1 : 0));
    // Centred across, its top half a (negative) text height below the point.
    const Op& t = screen.ops.back();
    QCOMPARE(t.x1, x - screen.TextWidth("JP") / 2);
    QCOMPARE(t.y1, y + screen.TextHeight("JP") / 2);
    QVERIFY(t.y1 < y);
  }
};

QTEST_MAIN(TestRenderPrimitives)
#include "test_render_primitives.moc"
