// The map frame, the graticule and the locator grid drawn on recording
// surfaces.
#include <QTest>

#include <algorithm>
#include <cmath>
#include <set>

#include "geo/constants.h"
#include "geo/locator.h"
#include "geo/projection.h"
#include "render/layers.h"
#include "tests/layer_fixture.h"

using namespace vornel;
using namespace vornel::test;

using Layer = void (*)(DrawContext&);
Q_DECLARE_METATYPE(Layer)
Q_DECLARE_METATYPE(PenStyle)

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

double Radius(double x, double y) { return std::hypot(x, y); }

// The place at map point (x, y), by the inverse formula: a drawn point is
// checked against the place it stands for without projecting again. The
// 32-bit k of the forward projection allows some metres.
bool IsPlace(const LayerFixture& f, double x, double y, double lat, double lon) {
  const GeoPoint g = f.painter.Proj().Inverse(x, y);
  return std::fabs(g.lat - lat) < 1e-3 && std::fabs(std::remainder(g.lon - lon, 360.0)) < 1e-3;
}

// The centre of a text written centred on its point (left edge half a
// width to the left, top edge half a negative height below).
std::pair<double, double> TextAnchor(const RecordingSurface& sf, const Op& t) {
  return {t.x1 + sf.TextWidth(t.text) / 2, t.y1 - sf.TextHeight(t.text) / 2};
}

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
    f.set.BeamHeadingStep = static_cast<int16_t>(step);
    f.set.FieldFontSize = 9;
    f.Draw(DrawRim);
    const double R = 1000;  // the range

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
        QCOMPARE(t.color, f.set.CoastColor);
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
    f.ctx->options.headingNumbers = false;
    f.Draw(DrawRim);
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
    f.set.HeadingLineStep = static_cast<int16_t>(step);
    f.set.BeamHeadings = rim ? 1 : 0;
    f.Draw(DrawHeadingLines);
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
    f.set.BeamHeadingStep = 0;
    f.set.HeadingLineStep = 0;
    f.Draw(DrawRim);
    f.Draw(DrawHeadingLines);
    QVERIFY(f.screen.Texts().empty());
    QCOMPARE(f.screen.Of(Op::Line).size(), size_t(360));
  }

  void meridiansAndParallels() {
    LayerFixture f(20000, true);
    f.WholeGlobe();
    f.screen.SetPenWidth(3);
    f.Draw(DrawMeridians);
    const int32_t color = f.set.MeridianColor;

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
    QVERIFY(IsPlace(f, dots[0].x1, dots[0].y1, -85, -160));
    const Op& lastOfFirst = f.screen.ops[170];
    QVERIFY(IsPlace(f, lastOfFirst.x2, lastOfFirst.y2, 85, -160));
    QVERIFY(IsPlace(f, dots[17].x1, dots[17].y1, -85, 180));

    // 29 lines counted as 27 steps; the meridian 180 and the first parallel
    // both show 63.
    const auto& st = f.observer.statuses;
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
    f.set.CenterLat = 60.5;
    f.set.CenterLon = 179;
    f.Draw(DrawMeridians);
    CheckPolylines(f.screen.ops, 150);
    // The rim's distance limit, 0.97 of the range.
    for (const Op& o : f.screen.ops) QVERIFY(Radius(o.x2, o.y2) <= 0.97 * 1000 + 1e-6);
    auto dotAt = [&](double lat, double lon) {
      return CountOps(f.screen.ops, [&](const Op& o) { return o.kind == Op::Dot && IsPlace(f, o.x1, o.y1, lat, lon); });
    };
    QCOMPARE(dotAt(60, -180), 1);
    QCOMPARE(dotAt(60, 162), 1);
  }

  // Field lines: 18 north-south (multiples of 20) and 17 east-west
  // (multiples of 10, the equator included); with "Fields and squares" the
  // rest are square lines. Field lines stand out by width on the picture
  // and by a solid line on paper only with squares beside them.
  void gridLines_data() {
    QTest::addColumn<bool>("squares");
    QTest::addColumn<int>("fieldOps");
    QTest::addColumn<int>("squareOps");
    QTest::addColumn<int>("fieldWidth");
    QTest::addColumn<PenStyle>("fieldStyle");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("word");
    QTest::newRow("fields and squares") << true << 18 * 172 + 17 * 361 << 162 * 172 + 154 * 361 << 2
                                        << PenStyle::Solid << 180 + 171 << "Squares ";
    QTest::newRow("fields") << false << 18 * 172 + 17 * 361 << 0 << 1 << PenStyle::Dot << 18 + 17 << "Fields ";
  }
  void gridLines() {
    QFETCH(bool, squares);
    QFETCH(int, fieldOps);
    QFETCH(int, squareOps);
    QFETCH(int, fieldWidth);
    QFETCH(PenStyle, fieldStyle);
    QFETCH(int, lines);
    QFETCH(QString, word);
    LayerFixture f(20000, true);
    f.set.LinesMeridians = kFalse;
    (squares ? f.set.LinesFieldsSquares : f.set.LinesFields) = kTrue;
    f.WholeGlobe();
    f.screen.SetPenWidth(3);
    f.Draw(DrawLocatorLines);
    const auto& set = f.set;
    auto field = [&](const Op& o) { return o.color == set.FieldLineColor; };
    auto square = [&](const Op& o) { return o.color == set.SquareLineColor; };
    QCOMPARE(int(f.screen.ops.size()), fieldOps + squareOps);
    QCOMPARE(int(f.page.ops.size()), fieldOps + squareOps);
    QCOMPARE(CountOps(f.screen.ops, [&](const Op& o) { return field(o) && o.penWidth == fieldWidth; }), fieldOps);
    QCOMPARE(CountOps(f.screen.ops, [&](const Op& o) { return square(o) && o.penWidth == 1; }), squareOps);
    QCOMPARE(CountOps(f.page.ops, [&](const Op& o) { return field(o) && o.style == fieldStyle; }), fieldOps);
    QCOMPARE(CountOps(f.page.ops, [&](const Op& o) { return square(o) && o.style == PenStyle::Dot; }), squareOps);
    QCOMPARE(int(f.screen.Of(Op::Dot).size()), lines);
    CheckPolylines(f.screen.ops);

    const auto& st = f.observer.statuses;
    QCOMPARE(QString::fromStdString(st.front()), word + "0 %");
    QCOMPARE(QString::fromStdString(st[st.size() - 2]), word + "100 %");
    QCOMPARE(st.back(), std::string());
    // Leaves a 1-pixel screen pen and a solid 1-wide page pen.
    f.screen.Dot(0, 0);
    f.page.Dot(0, 0);
    QCOMPARE(f.screen.ops.back().penWidth, 1);
    QCOMPARE(f.page.ops.back().style, PenStyle::Solid);
    QCOMPARE(f.page.ops.back().penWidth, 1);
  }

  void fieldNames() {
    LayerFixture f(20000);
    f.set.LinesMeridians = kFalse;
    f.set.LinesFields = kTrue;
    f.set.FieldFontSize = 9;
    f.WholeGlobe();
    f.Draw(DrawLocatorLabels);
    const auto texts = f.screen.Of(Op::Text);
    QCOMPARE(texts.size(), size_t(18 * 16));
    for (const Op& t : texts) {
      QVERIFY(t.text.size() == 2 && t.text[0] >= 'A' && t.text[0] <= 'R' && t.text[1] >= 'B' && t.text[1] <= 'Q');
      QVERIFY(t.font == "Arial" && t.fontSize == 9.0 && !t.bold && t.color == f.set.FieldFontColor);
      // Every name stands at its field's centre and names the field there.
      const auto [x, y] = TextAnchor(f.screen, t);
      const GeoPoint g = f.painter.Proj().Inverse(x, y);
      QCOMPARE(QString::fromStdString(LatLonToLocator(g.lat, g.lon).substr(0, 2)), QString::fromStdString(t.text));
    }
    // JP holds 17 E 63 N and is written centred on 10 E 65 N.
    const auto jp = std::find_if(texts.begin(), texts.end(), [](const Op& t) { return t.text == "JP"; });
    QVERIFY(jp != texts.end());
    const auto [x, y] = TextAnchor(f.screen, *jp);
    QVERIFY(IsPlace(f, x, y, 65, 10));
    // The divisor 17.5 stops the percentage at 97.
    QCOMPARE(f.observer.statuses.front(), std::string("Fields 0 %"));
    QCOMPARE(f.observer.LastStatus(), std::string("Fields 97 %"));
  }

  void squareFigures() {
    LayerFixture f(20000);
    f.set.LinesMeridians = kFalse;
    f.set.LinesFieldsSquares = kTrue;
    f.set.LinesMeridians = kFalse;
    f.set.FieldLetters = 0;
    f.set.SquareFigures = 1;
    f.set.SquareFontSize = 7;
    f.WholeGlobe();
    f.Draw(DrawLocatorLabels);
    const auto texts = f.screen.Of(Op::Text);
    QCOMPARE(texts.size(), size_t(18 * 17 * 100));
    QCOMPARE(CountOps(texts, [&](const Op& t) { return t.fontSize != 7.0 || t.color != f.set.SquareFontColor; }), 0);
    // Every figure names the square at its centre: the locator's digits.
    // (Not next to the pole, where the bearing's due-north snap moves a
    // point by a few km, degrees of longitude there.)
    QCOMPARE(CountOps(texts, [&](const Op& t) {
               const auto [x, y] = TextAnchor(f.screen, t);
               const GeoPoint g = f.painter.Proj().Inverse(x, y);
               return std::fabs(g.lat) < 89 && LatLonToLocator(g.lat, g.lon).substr(2, 2) != t.text;
             }),
             0);
    // 83: south-west corner 16 E 63 N, written at 17 E 63.5 N.
    QCOMPARE(CountOps(texts, [&](const Op& t) {
               const auto [x, y] = TextAnchor(f.screen, t);
               return t.text == "83" && IsPlace(f, x, y, 63.5, 17);
             }),
             1);
    QCOMPARE(f.observer.statuses.front(), std::string("Squares 0 %"));
    QCOMPARE(f.observer.LastStatus(), std::string("Squares 100 %"));
  }

  void squareFiguresNeedFieldsAndSquares() {
    LayerFixture f(20000);
    f.set.LinesMeridians = kFalse;
    f.set.LinesFields = kTrue;
    f.set.FieldLetters = 0;
    f.set.SquareFigures = 1;
    f.Draw(DrawLocatorLabels);
    QVERIFY(f.screen.ops.empty());
    QVERIFY(f.observer.statuses.empty());
  }

  // A stop asked for in an event pass ends the layer at its next sample,
  // with the status text left at the last percentage shown.
  void stopEndsTheLineLayers_data() {
    QTest::addColumn<Layer>("layer");
    QTest::addColumn<int>("stopAtPass");
    QTest::addColumn<int>("lines");  // polylines drawn
    QTest::addColumn<int>("segments");
    QTest::addColumn<std::vector<std::string>>("statuses");
    // The layers' first event pass comes before the first line.
    QTest::newRow("meridians, after the second line")
        << Layer(DrawMeridians) << 3 << 2 << 2 * 170 << std::vector<std::string>{"Meridians 0 %", "Meridians 4 %"};
    QTest::newRow("locator lines, after the first line")
        << Layer(DrawLocatorLines) << 2 << 1 << 171 << std::vector<std::string>{"Squares 0 %"};
  }
  void stopEndsTheLineLayers() {
    QFETCH(Layer, layer);
    QFETCH(int, stopAtPass);
    QFETCH(int, lines);
    QFETCH(int, segments);
    QFETCH(std::vector<std::string>, statuses);
    LayerFixture f(20000);
    f.set.LinesFieldsSquares = kTrue;
    f.set.LinesMeridians = kFalse;
    f.WholeGlobe();
    f.observer.stopAtPass = stopAtPass;
    f.Draw(layer);
    QCOMPARE(int(f.screen.Of(Op::Dot).size()), lines);
    QCOMPARE(int(f.screen.Of(Op::Line).size()), segments);
    QCOMPARE(f.observer.statuses, statuses);
  }

  // A stop ends the field-name pass and with it the whole operation; the
  // square-name pass, once begun, runs to its end.
  void stopAndTheLabelPasses() {
    LayerFixture f(20000);
    f.set.LinesFieldsSquares = kTrue;
    f.set.LinesMeridians = kFalse;
    f.set.FieldLetters = 1;
    f.set.SquareFigures = 1;
    f.WholeGlobe();
    f.run.Stop();
    f.Draw(DrawLocatorLabels);
    QVERIFY(f.screen.Texts().empty());

    LayerFixture g(20000);
    g.set.LinesFieldsSquares = kTrue;
    g.set.LinesMeridians = kFalse;
    g.set.FieldLetters = 1;
    g.set.SquareFigures = 1;
    g.WholeGlobe();
    g.observer.stopAtPass = 18 + 1;  // after the first column of squares
    g.Draw(DrawLocatorLabels);
    QCOMPARE(g.screen.Texts().size(), size_t(288 + 30600));
    QCOMPARE(g.observer.LastStatus(), std::string("Squares 100 %"));
  }
};

QTEST_APPLESS_MAIN(TestRenderLayers)
#include "test_render_layers.moc"
