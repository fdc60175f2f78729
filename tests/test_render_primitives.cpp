// Surface set-up and the plotting primitives: pens, the 16-bit rule, the
// printer clip bounds and the printer label box.
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "recording_surface.h"
#include "render/primitives.h"
#include "render/qt_surface.h"

using namespace vornel;
using test::Op;
using test::RecordingSurface;

namespace {

// A printer page backed by a real PDF in a temporary folder. The member order matters: the
// writer's path comes from dir, so dir is built before it, and page, writer and dir are destroyed
// in that order. The page is made last, once size, orientation and margins are set.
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

// Hands the point over through ProjX and ProjY, where both plotting calls look for it. The printer
// is reached only when PrintToo is 1, so a context with a null page works for screen-only cases.
void Plot(DrawContext& ctx, double x, double y) {
  ctx.s.ProjX = x, ctx.s.ProjY = y;
  PlotScreen(ctx);
  if (ctx.s.PrintToo == 1) PlotPrinter(ctx);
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
    // The short bound is 1.44 x 20000 = 28800. The long one would be about 28800 x 1.414 = 40700,
    // past what 16 bits hold, so 32000 is expected.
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
    // A zero in the table means the long bound is worked out here, as it depends on the page's
    // measured aspect: range 1000 gives about 1440 x 1.415 = 2038. The check below makes sure that
    // the aspect was applied and the cap was not reached.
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
    // Map y grows upwards, so the device origin is at negative x and positive y. With range 1000
    // in portrait that is x = -1200 and y about 1698.
    const QPointF topLeft = pdf.page->ToDevice(landscape ? -S * s.PageAspect : -S, landscape ? S : S * s.PageAspect);
    QVERIFY(std::abs(topLeft.x()) < 1e-6 && std::abs(topLeft.y()) < 1e-6);
    const QPointF centre = pdf.page->ToDevice(0, 0);
    QVERIFY(std::abs(centre.x() - pdf.page->DeviceWidth() / 2.0) < 1e-6);
    QVERIFY(std::abs(centre.y() - pdf.page->DeviceHeight() / 2.0) < 1e-6);
    QCOMPARE(s.MapRadius, double(range));
    // The diagonal of a square of side S, plus a tenth: range 1000 gives S = 1200 and a distance
    // of about 1867.
    QCOMPARE(s.MaxDist, std::sqrt(2 * S * S) * 1.1);
  }

  // The aspect is the long side over the short one, not width over height, so turning the page
  // must not invert it.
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
    // The pen was lifted, so this point starts a new line with a dot instead of joining up with
    // (1300, 0).
    Plot(ctx, 40, 40);
    QCOMPARE(screen.ops.back().kind, Op::Dot);
    QCOMPARE(s.PenUp, 0);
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
    // The screen joins all three points with two lines. The printer dropped the middle one, so it
    // has a dot for the first point, another for the third and no line.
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
    // The edge itself counts as outside: a point at exactly the range on the short axis gets no
    // label on the page.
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
    // Fails if the text height ever turns positive, which the comparison above would not notice.
    QVERIFY(t.y1 < y);
  }
};

// Supplies main and runs the private slots, calling a test once for each row of its _data slot.
QTEST_MAIN(TestRenderPrimitives)
#include "test_render_primitives.moc"
