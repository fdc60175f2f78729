#include <QTest>

#include "app/layout.h"

using namespace vornel;

class TestAppLayout : public QObject {
  Q_OBJECT
 private slots:
  // Twips to pixels and back; pixels to twips are clamped to the 16-bit
  // fields of the settings record.
  void twips_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("roundTrip");
    QTest::newRow("window left") << 3840 << 96.0 << 256 << true;
    QTest::newRow("window side") << 5865 << 96.0 << 391 << true;  // 391.0
    QTest::newRow("status box") << 225 << 96.0 << 15 << true;
    QTest::newRow("map at 120 dpi") << 15000 << 120.0 << 1250 << true;
    QTest::newRow("too wide for the record") << 32767 << 96.0 << 5000 << false;
    QTest::newRow("too far left for the record") << -32768 << 96.0 << -5000 << false;
  }
  void twips() {
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QFETCH(bool, roundTrip);
    if (roundTrip) QCOMPARE(TwipsToPixels(twips, dpi), pixels);
    QCOMPARE(PixelsToTwips(pixels, dpi), int16_t(twips));
  }

  // Bars are 16 px; the surface is square unless stated.
  void placement_data() {
    QTest::addColumn<int>("clientW");
    QTest::addColumn<int>("clientH");
    QTest::addColumn<int>("surface");
    QTest::addColumn<QList<int>>("view");   // width, height
    QTest::addColumn<QList<int>>("hbar");   // max, large, small, value, visible
    QTest::addColumn<QList<int>>("vbar");
    QTest::addColumn<QList<int>>("offset");  // surface left, top

    // The default window at 96 dpi, below a menu bar: both bars, centred.
    QTest::newRow("both bars") << 391 << 366 << 1000 << QList<int>{375, 350}
                               << QList<int>{625, 156, 7, 312, 1} << QList<int>{650, 162, 7, 325, 1}
                               << QList<int>{-312, -325};
    // Larger than the map: no bars, negative ranges, map in the middle.
    QTest::newRow("larger than map") << 1400 << 1100 << 1000 << QList<int>{1400, 1100}
                                     << QList<int>{-400, 1, 1, -200, 0} << QList<int>{-100, 1, 1, -50, 0}
                                     << QList<int>{200, 50};
    QTest::newRow("exact fit") << 1000 << 1000 << 1000 << QList<int>{1000, 1000}
                               << QList<int>{0, 1, 1, 0, 0} << QList<int>{0, 1, 1, 0, 0} << QList<int>{0, 0};
    // Too low only; the vertical bar leaves enough width: one bar.
    QTest::newRow("vertical only") << 1100 << 900 << 1000 << QList<int>{1084, 900}
                                   << QList<int>{-84, 1, 1, -42, 0} << QList<int>{100, 25, 2, 50, 1}
                                   << QList<int>{42, -50};
    // Too low, and the vertical bar's room makes it too narrow as well.
    QTest::newRow("one bar brings the other") << 1010 << 900 << 1000 << QList<int>{994, 884}
                                              << QList<int>{6, 1, 1, 3, 1} << QList<int>{116, 29, 2, 58, 1}
                                              << QList<int>{-3, -58};
    // Smaller than the bars: the view is empty, never negative.
    QTest::newRow("tiny window") << 10 << 10 << 1000 << QList<int>{0, 0} << QList<int>{1000, 250, 11, 500, 1}
                                 << QList<int>{1000, 250, 11, 500, 1} << QList<int>{-500, -500};
    // Odd ranges: the middle rounds half to even.
    QTest::newRow("odd ranges") << 1000 << 1000 << 1021 << QList<int>{984, 984} << QList<int>{37, 9, 1, 18, 1}
                                << QList<int>{37, 9, 1, 18, 1} << QList<int>{-18, -18};
    QTest::newRow("big surface") << 816 << 616 << 2000 << QList<int>{800, 600}
                                 << QList<int>{1200, 300, 13, 600, 1} << QList<int>{1400, 350, 15, 700, 1}
                                 << QList<int>{-600, -700};
  }
  void placement() {
    QFETCH(int, clientW);
    QFETCH(int, clientH);
    QFETCH(int, surface);
    QFETCH(QList<int>, view);
    QFETCH(QList<int>, hbar);
    QFETCH(QList<int>, vbar);
    QFETCH(QList<int>, offset);

    LayoutInput in;
    in.clientWidth = clientW;
    in.clientHeight = clientH;
    in.vbarWidth = 16;
    in.hbarHeight = 16;
    in.surfaceWidth = surface;
    in.surfaceHeight = surface;
    in.locator = "JP83RG";
    const LayoutResult r = ComputeLayout(in);

    QVERIFY(r.placed);
    QCOMPARE(QString::fromStdString(r.caption), QString(" Vornel - V2.1 - "));
    QCOMPARE(r.view, (LayoutRect{0, 0, view[0], view[1]}));
    QCOMPARE(r.hbar, (LayoutRect{0, view[1], view[0], 16}));
    QCOMPARE(r.vbar, (LayoutRect{view[0], 0, 16, view[1]}));
    auto check = [](const ScrollLayout& s, const QList<int>& e) {
      QCOMPARE(QList<int>({s.max, s.largeStep, s.smallStep, s.value, int(s.visible)}), e);
    };
    check(r.h, hbar);
    check(r.v, vbar);
    QCOMPARE(QList<int>({r.surfaceLeft, r.surfaceTop}), offset);
  }

  // Scrolled to either end, the surface's edge meets the view's edge.
  void scrollEndsShowSurfaceEdges() {
    LayoutInput in{391, 366, 16, 16, 1000, 1000, false, "JP83RG"};
    const LayoutResult r = ComputeLayout(in);
    QCOMPARE(SurfaceOffset(0), 0);
    QCOMPARE(SurfaceOffset(r.h.max) + in.surfaceWidth, r.view.width);
    QCOMPARE(SurfaceOffset(r.v.max) + in.surfaceHeight, r.view.height);
  }

  void minimizedShowsLocatorOnly() {
    LayoutInput in{391, 366, 16, 16, 1000, 1000, true, "JO59  "};
    const LayoutResult r = ComputeLayout(in);
    QVERIFY(!r.placed);
    QCOMPARE(QString::fromStdString(r.caption), QString("JO59  "));  // as stored, blanks included
  }
};

QTEST_APPLESS_MAIN(TestAppLayout)
#include "test_app_layout.moc"
