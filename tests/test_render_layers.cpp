// The map frame, the graticule and the locator grid drawn on recording
// surfaces.
#include <QTest>

#include <algorithm>
#include <cmath>
#include <set>

#include "geo/constants.h"
#include "geo/projection.h"
#include "render/layers.h"
#include "tests/layer_fixture.h"

using namespace vornel;
using namespace vornel::test;

namespace {

bool Near(double a, double b, double tol = 1e-6) { return std::fabs(a - b) <= tol; }

template <typename Pred>
int CountOps(const std::vector<Op>& ops, Pred pred) {
  return static_cast<int>(std::count_if(ops.begin(), ops.end(), pred));
}

// A polyline layer's ops: every line starts where the previous op ended and
// is no longer than `maxKm`, so a break in a line is always a pen lift.
// (Near the antipode one degree can span thousands of km: no limit there.)
void CheckPolylines(const std::vector<Op>& ops, double maxKm = 1e9) {
  for (size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    if (op.kind != Op::Line) continue;
    QVERIFY2(i > 0, "a line without a starting dot");
    QVERIFY(Near(op.x1, ops[i - 1].x2) && Near(op.y1, ops[i - 1].y2));
    QVERIFY2(std::hypot(op.x2 - op.x1, op.y2 - op.y1) <= maxKm, "a line jumps over a gap");
  }
}

// Map coordinates of a point, as the layers project it.
QPointF Projected(MapState& s, double lat, double lon) {
  int flag = 0;
  ProjectPoint(s, lat, lon, flag);
  return flag < 900 ? QPointF(s.ProjX, s.ProjY) : QPointF(1e9, 1e9);
}

double Radius(double x, double y) { return std::hypot(x, y); }

}  // namespace

class TestRenderLayers : public QObject {
  Q_OBJECT
 private slots:
  void rimScaleAndNumbers_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("numbers");
    QTest::addColumn<int>("last");
    QTest::newRow("every 10") << 10 << 36 << 350;
    QTest::newRow("every 7") << 7 << 52 << 357;
  }
  void rimScaleAndNumbers() {
    QFETCH(int, step);
    QFETCH(int, numbers);
    QFETCH(int, last);
    LayerFixture f(1000, true);
    f.s.Settings.BeamHeadingStep = static_cast<int16_t>(step);
    f.s.Settings.FieldFontSize = 9;
    DrawRim(*f.ctx);
    const double R = f.s.MapRadius;

    for (RecordingSurface* sf : {&f.screen, &f.page}) {
      const auto circles = sf->Of(Op::Circle);
      QCOMPARE(circles.size(), size_t(2));
      QVERIFY(Near(circles[0].x2, 0.98 * R) && Near(circles[1].x2, R));

      const auto texts = sf->Of(Op::Text);
      QCOMPARE(int(texts.size()), numbers);
      QCOMPARE(texts.front().text, std::string(" 0 "));
      QCOMPARE(texts.back().text, std::string(" ").append(std::to_string(last)).append(" "));
      for (const Op& t : texts) {
        QCOMPARE(t.font, std::string("Arial"));
        QCOMPARE(t.fontSize, 9.0);
        QVERIFY(!t.bold);
        QCOMPARE(t.color, f.s.Settings.CoastColor);
      }
      // Centred on the number with its leading blank only, a quarter text
      // height below the anchor at 1.05 R.
      const int h = step;  // the second number
      const std::string number = std::string(" ").append(std::to_string(h));
      const double th = h * RadPerDeg;
      QVERIFY(Near(texts[1].x1, std::sin(th) * 1.05 * R - sf->TextWidth(number) / 2));
      QVERIFY(Near(texts[1].y1, std::cos(th) * 1.05 * R + sf->TextHeight(number) / 4));

      // Per degree a short tick, then the long one on the multiples of N.
      const auto lines = sf->Of(Op::Line);
      QCOMPARE(int(lines.size()), 360 + numbers);
      size_t k = 0;
      for (int i = 0; i <= 359; ++i) {
        const double t = i * RadPerDeg;
        const Op& shortTick = lines[k++];
        QVERIFY(Near(shortTick.x1, std::sin(t) * 0.98 * R) && Near(shortTick.y1, std::cos(t) * 0.98 * R));
        QVERIFY(Near(shortTick.x2, std::sin(t) * R) && Near(shortTick.y2, std::cos(t) * R));
        if (i % step == 0) {
          const Op& longTick = lines[k++];
          QVERIFY(Near(Radius(longTick.x1, longTick.y1), 0.97 * R));
          QVERIFY(Near(longTick.x2, std::sin(t) * R) && Near(longTick.y2, std::cos(t) * R));
        }
      }
    }
  }

  void rimWithoutNumbersWhenTheBoxIsClear() {
    LayerFixture f(1000);
    f.hooks.boxTicked = false;
    DrawRim(*f.ctx);
    QVERIFY(f.screen.Texts().empty());
    QCOMPARE(f.screen.Of(Op::Line).size(), size_t(360 + 36));
  }

  void headingLines_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("rim");
    QTest::addColumn<std::vector<int>>("angles");
    QTest::addColumn<double>("screenHalf");
    QTest::addColumn<double>("pageHalf");
    // Range 1000 km on A4 portrait: clip bounds 1440 across, 2036 along.
    QTest::newRow("M 30 to the rim") << 30 << true << std::vector<int>{0, 30, 60, 90, 120, 150} << 1000.0 << 1000.0;
    QTest::newRow("M 40 to the rim") << 40 << true << std::vector<int>{0, 40, 80, 120, 160} << 1000.0 << 1000.0;
    QTest::newRow("M 30 without rim") << 30 << false << std::vector<int>{0, 30, 60, 90, 120, 150}
                                      << 1000 * std::sqrt(2.0) << 2036.0;
  }
  void headingLines() {
    QFETCH(int, step);
    QFETCH(bool, rim);
    QFETCH(std::vector<int>, angles);
    QFETCH(double, screenHalf);
    QFETCH(double, pageHalf);
    LayerFixture f(1000, true);
    f.s.Settings.HeadingLineStep = static_cast<int16_t>(step);
    f.s.Settings.BeamHeadings = rim ? 1 : 0;
    DrawHeadingLines(*f.ctx);
    for (auto [sf, half] : {std::pair{&f.screen, screenHalf}, std::pair{&f.page, pageHalf}}) {
      const auto lines = sf->Of(Op::Line);
      QCOMPARE(lines.size(), angles.size());
      for (size_t i = 0; i < lines.size(); ++i) {
        const double t = angles[i] * RadPerDeg;
        QVERIFY(Near(lines[i].x1, std::sin(t) * half) && Near(lines[i].y1, std::cos(t) * half));
        QVERIFY(Near(lines[i].x2, -std::sin(t) * half) && Near(lines[i].y2, -std::cos(t) * half));
      }
    }
  }

  // A record holding a step below 1 must not hang the run.
  void framesWithZeroSteps() {
    LayerFixture f(1000);
    f.s.Settings.BeamHeadingStep = 0;
    f.s.Settings.HeadingLineStep = 0;
    DrawRim(*f.ctx);
    DrawHeadingLines(*f.ctx);
    QVERIFY(f.screen.Texts().empty());
    QCOMPARE(f.screen.Of(Op::Line).size(), size_t(360));
  }

  void meridiansAndParallels() {
    LayerFixture f(20000, true);
    f.WholeGlobe();
    f.screen.SetPenWidth(3);
    DrawMeridians(*f.ctx);
    const int32_t color = f.s.Settings.MeridianColor;

    for (RecordingSurface* sf : {&f.screen, &f.page}) {
      QCOMPARE(sf->Of(Op::Dot).size(), size_t(18 + 11));
      QCOMPARE(sf->Of(Op::Line).size(), size_t(18 * 170 + 11 * 361));
      QCOMPARE(CountOps(sf->ops, [&](const Op& o) { return o.color != color; }), 0);
      CheckPolylines(sf->ops);
    }
    // Solid and as wide as before on the screen, dotted on paper; the page
    // gets its solid pen back.
    QCOMPARE(CountOps(f.screen.ops, [](const Op& o) { return o.style != PenStyle::Solid || o.penWidth != 3; }), 0);
    QCOMPARE(CountOps(f.page.ops, [](const Op& o) { return o.style != PenStyle::Dot; }), 0);
    f.page.Dot(0, 0);
    QCOMPARE(f.page.ops.back().style, PenStyle::Solid);

    // Each meridian from 85 S to 85 N; 180 is drawn once, -180 not at all.
    const auto dots = f.screen.Of(Op::Dot);
    std::set<std::pair<double, double>> starts;
    for (int m = 0; m < 18; ++m) starts.insert({dots[m].x1, dots[m].y1});
    QCOMPARE(starts.size(), size_t(18));
    const QPointF first = Projected(f.s, -85, -160), end = Projected(f.s, 85, -160);
    QVERIFY(Near(dots[0].x1, first.x()) && Near(dots[0].y1, first.y()));
    const Op& lastOfFirst = f.screen.ops[170];
    QVERIFY(Near(lastOfFirst.x2, end.x()) && Near(lastOfFirst.y2, end.y()));

    // 29 lines counted as 27 steps; the meridian 180 and the first parallel
    // both show 63.
    const auto& st = f.hooks.statuses;
    QCOMPARE(st.size(), size_t(28));
    QCOMPARE(st.front(), std::string("Meridians 0 %"));
    QCOMPARE(st[17], std::string("Meridians 63 %"));
    QCOMPARE(st[18], std::string("Meridians 67 %"));
    QCOMPARE(st.back(), std::string("Meridians 100 %"));
  }

  // Lines that leave the range break into pieces, each starting with a dot:
  // from home near the date line the parallel 60 leaves the range after
  // 164 W and comes back at 162 E.
  void graticuleBreaksAtTheRange() {
    LayerFixture f(1000);
    f.s.Settings.CenterLat = 60.5;
    f.s.Settings.CenterLon = 179;
    f.s.SetHomeFromSettings();
    DrawMeridians(*f.ctx);
    CheckPolylines(f.screen.ops, 150);
    for (const Op& o : f.screen.ops) QVERIFY(Radius(o.x2, o.y2) <= 0.97 * 1000 + 1e-6);
    const QPointF west = Projected(f.s, 60, -180), east = Projected(f.s, 60, 162);
    auto dotAt = [&](QPointF p) {
      return CountOps(f.screen.ops, [&](const Op& o) { return o.kind == Op::Dot && Near(o.x1, p.x()) && Near(o.y1, p.y()); });
    };
    QCOMPARE(dotAt(west), 1);
    QCOMPARE(dotAt(east), 1);
  }

  void fieldsAndSquaresLines() {
    LayerFixture f(20000, true);
    f.WholeGlobe();
    f.s.Settings.LinesMeridians = kFalse;
    f.s.Settings.LinesFieldsSquares = kTrue;
    DrawLocatorLines(*f.ctx);
    const auto& set = f.s.Settings;
    // Field lines: 18 north-south (multiples of 20) and 17 east-west
    // (multiples of 10, the equator included); the rest are square lines.
    const int fieldOps = 18 * 172 + 17 * 361;
    const int squareOps = 162 * 172 + 154 * 361;
    auto field = [&](const Op& o) { return o.color == set.FieldLineColor; };
    auto square = [&](const Op& o) { return o.color == set.SquareLineColor; };
    QCOMPARE(CountOps(f.screen.ops, [&](const Op& o) { return field(o) && o.penWidth == 2; }), fieldOps);
    QCOMPARE(CountOps(f.screen.ops, [&](const Op& o) { return square(o) && o.penWidth == 1; }), squareOps);
    QCOMPARE(CountOps(f.page.ops, [&](const Op& o) { return field(o) && o.style == PenStyle::Solid; }), fieldOps);
    QCOMPARE(CountOps(f.page.ops, [&](const Op& o) { return square(o) && o.style == PenStyle::Dot; }), squareOps);
    QCOMPARE(int(f.page.ops.size()), fieldOps + squareOps);
    CheckPolylines(f.screen.ops);

    const auto& st = f.hooks.statuses;
    QCOMPARE(st.front(), std::string("Squares 0 %"));
    QCOMPARE(st[st.size() - 2], std::string("Squares 100 %"));
    QCOMPARE(st.back(), std::string());
    // Leaves a 1-pixel screen pen and a solid 1-wide page pen.
    f.screen.Dot(0, 0);
    f.page.Dot(0, 0);
    QCOMPARE(f.screen.ops.back().penWidth, 1);
    QCOMPARE(f.page.ops.back().style, PenStyle::Solid);
    QCOMPARE(f.page.ops.back().penWidth, 1);
  }

  void fieldLines() {
    LayerFixture f(20000, true);
    f.WholeGlobe();
    f.s.Settings.LinesMeridians = kFalse;
    f.s.Settings.LinesFields = kTrue;
    f.screen.SetPenWidth(2);
    DrawLocatorLines(*f.ctx);
    const int32_t color = f.s.Settings.FieldLineColor;
    QCOMPARE(int(f.screen.ops.size()), 18 * 172 + 17 * 361);
    QCOMPARE(CountOps(f.screen.ops, [&](const Op& o) { return o.color != color || o.penWidth != 1; }), 0);
    QCOMPARE(CountOps(f.page.ops, [&](const Op& o) { return o.color != color || o.style != PenStyle::Dot; }), 0);
    QCOMPARE(f.screen.Of(Op::Dot).size(), size_t(35));

    const auto& st = f.hooks.statuses;
    QCOMPARE(st.front(), std::string("Fields 0 %"));
    QCOMPARE(st[st.size() - 2], std::string("Fields 100 %"));
    QCOMPARE(st.back(), std::string());
  }

  void fieldNames() {
    LayerFixture f(20000);
    f.WholeGlobe();
    f.s.Settings.LinesMeridians = kFalse;
    f.s.Settings.LinesFields = kTrue;
    f.s.Settings.FieldFontSize = 9;
    DrawLocatorLabels(*f.ctx);
    const auto texts = f.screen.Of(Op::Text);
    QCOMPARE(texts.size(), size_t(18 * 16));
    for (const Op& t : texts) {
      QVERIFY(t.text.size() == 2 && t.text[0] >= 'A' && t.text[0] <= 'R' && t.text[1] >= 'B' && t.text[1] <= 'Q');
      QVERIFY(t.font == "Arial" && t.fontSize == 9.0 && !t.bold && t.color == f.s.Settings.FieldFontColor);
    }
    // JP holds 17 E 63 N and is written centred on 10 E 65 N.
    const QPointF at = Projected(f.s, 65, 10);
    const auto jp = std::find_if(texts.begin(), texts.end(), [](const Op& t) { return t.text == "JP"; });
    QVERIFY(jp != texts.end());
    QVERIFY(Near(jp->x1, at.x() - f.screen.TextWidth("JP") / 2));
    QVERIFY(Near(jp->y1, at.y() + f.screen.TextHeight("JP") / 2));
    // The divisor 17.5 stops the percentage at 97.
    QCOMPARE(f.hooks.statuses.front(), std::string("Fields 0 %"));
    QCOMPARE(f.hooks.LastStatus(), std::string("Fields 97 %"));
  }

  void squareFigures() {
    LayerFixture f(20000);
    f.WholeGlobe();
    f.s.Settings.LinesMeridians = kFalse;
    f.s.Settings.LinesFieldsSquares = kTrue;
    f.s.Settings.FieldLetters = 0;
    f.s.Settings.SquareFigures = 1;
    f.s.Settings.SquareFontSize = 7;
    DrawLocatorLabels(*f.ctx);
    const auto texts = f.screen.Of(Op::Text);
    QCOMPARE(texts.size(), size_t(18 * 17 * 100));
    QCOMPARE(CountOps(texts, [&](const Op& t) { return t.fontSize != 7.0 || t.color != f.s.Settings.SquareFontColor; }), 0);
    // 83: south-west corner 16 E 63 N, written at 17 E 63.5 N.
    const QPointF at = Projected(f.s, 63.5, 17);
    QVERIFY(std::any_of(texts.begin(), texts.end(), [&](const Op& t) {
      return t.text == "83" && Near(t.x1, at.x() - f.screen.TextWidth("83") / 2);
    }));
    QCOMPARE(f.hooks.statuses.front(), std::string("Squares 0 %"));
    QCOMPARE(f.hooks.LastStatus(), std::string("Squares 100 %"));
  }

  void squareFiguresNeedFieldsAndSquares() {
    LayerFixture f(20000);
    f.s.Settings.LinesMeridians = kFalse;
    f.s.Settings.LinesFields = kTrue;
    f.s.Settings.FieldLetters = 0;
    f.s.Settings.SquareFigures = 1;
    DrawLocatorLabels(*f.ctx);
    QVERIFY(f.screen.ops.empty());
    QVERIFY(f.hooks.statuses.empty());
  }

  // A stop asked for in an event pass ends the layer at its next sample.
  void stopEndsMeridians() {
    LayerFixture f(20000);
    f.WholeGlobe();
    f.hooks.stopAtPass = 3;  // the pass after the second meridian
    DrawMeridians(*f.ctx);
    QCOMPARE(f.screen.Of(Op::Dot).size(), size_t(2));
    QCOMPARE(f.screen.Of(Op::Line).size(), size_t(2 * 170));
    QCOMPARE(f.hooks.statuses, (std::vector<std::string>{"Meridians 0 %", "Meridians 4 %"}));
  }

  void stopEndsLocatorLinesWithoutClearing() {
    LayerFixture f(20000);
    f.WholeGlobe();
    f.s.Settings.LinesFieldsSquares = kTrue;
    f.hooks.stopAtPass = 2;  // after the first line
    DrawLocatorLines(*f.ctx);
    QCOMPARE(f.screen.ops.size(), size_t(172));
    QCOMPARE(f.hooks.statuses, std::vector<std::string>{"Squares 0 %"});
  }

  // A stop ends the field-name pass and with it the whole operation; the
  // square-name pass, once begun, runs to its end.
  void stopAndTheLabelPasses() {
    LayerFixture f(20000);
    f.WholeGlobe();
    f.s.Settings.LinesFieldsSquares = kTrue;
    f.s.Settings.FieldLetters = 1;
    f.s.Settings.SquareFigures = 1;
    f.s.StopDraw = true;
    DrawLocatorLabels(*f.ctx);
    QVERIFY(f.screen.Texts().empty());

    LayerFixture g(20000);
    g.WholeGlobe();
    g.s.Settings.LinesFieldsSquares = kTrue;
    g.s.Settings.FieldLetters = 1;
    g.s.Settings.SquareFigures = 1;
    g.hooks.stopAtPass = 18 + 1;  // after the first column of squares
    DrawLocatorLabels(*g.ctx);
    QCOMPARE(g.screen.Texts().size(), size_t(288 + 30600));
    QCOMPARE(g.hooks.LastStatus(), std::string("Squares 100 %"));
  }
};

QTEST_APPLESS_MAIN(TestRenderLayers)
#include "test_render_layers.moc"
