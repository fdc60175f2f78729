// Point markers with their labels, and the rubber-band DX path line: where
// labels go on the picture and the page, and that the path line moves
// above the picture, goes, and stays once kept.
#include <QImage>
#include <QTest>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "geo/constants.h"
#include "geo/projection.h"
#include "recording_surface.h"
#include "render/map_painter.h"
#include "render/markers.h"
#include "tests/support/map_picture.h"

using namespace vornel;
using test::Op;
using test::RecordingSurface;

namespace {

// Home 63.27 N 17.46 E, the surfaces set up for `rangeKm` and the limits
// as a finished drawing run leaves them.
void SetUpIdle(MapPainter& painter, int rangeKm) {
  painter.SetHome(static_cast<float>(63.27f * RadPerDeg), static_cast<float>(17.46f * RadPerDeg));
  painter.SetUpSurfaces(15000, rangeKm);
  painter.Proj().SetMaxDist(kNoDistanceLimitKm);
  painter.Proj().SetCosLimit(kIdleCosLimit);
  painter.LiftPens();
}

// The antipode of home: never shown.
constexpr double kAntiLat = -63.27, kAntiLon = -162.54;

// A painter over recording surfaces; `page` open when asked for.
struct Recorded {
  RecordingSurface screen;
  RecordingSurface page;
  MapPainter painter{screen};
  explicit Recorded(int rangeKm, bool printing = false, bool landscape = false)
      : page(landscape ? 1414 : 1000, landscape ? 1000 : 1414) {
    if (printing) painter.OpenPage(page);
    SetUpIdle(painter, rangeKm);
  }
  // The place at map point (x, y) km.
  GeoPoint At(double x, double y) const { return painter.Proj().Inverse(x, y); }
  // Where the projection puts it.
  Projected Where(const GeoPoint& g) const { return painter.Proj().Project(g.lat, g.lon); }
};

// A map picture with a varied drawing on it (blended circles, lines and a
// text) for the path line to cross.
struct Pictured {
  MapPicture picture{96};
  MapPainter painter{picture};
  explicit Pictured(int rangeKm) {
    SetUpIdle(painter, rangeKm);
    picture.SetBackColor(0x00FFFFFF);
    picture.SetForeColor(0x00336699);
    picture.Circle(0, 0, rangeKm);
    picture.Circle(0, 0, rangeKm * 0.4);
    picture.SetForeColor(0x00C0C0C0);
    picture.Line(-rangeKm, -rangeKm * 0.3, rangeKm, rangeKm * 0.45);
    picture.Line(-rangeKm * 0.2, rangeKm, rangeKm * 0.1, -rangeKm);
    picture.SetForeColor(0x000000FF);
    picture.SetFont("Arial", 12, true);
    picture.MoveTo(-rangeKm * 0.1, rangeKm * 0.1);
    picture.Print("Background");
  }
  GeoPoint At(double x, double y) const { return painter.Proj().Inverse(x, y); }
  QImage Image() { return picture.Image().copy(); }
};

// The darkest grey of the pixels around a device point.
int Darkest(const QImage& img, QPointF d) {
  int darkest = 255;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) darkest = std::min(darkest, qGray(img.pixel(int(d.x()) + dx, int(d.y()) + dy)));
  return darkest;
}

// The lines drawn on a recording surface, in order.
std::vector<Op> Lines(const RecordingSurface& s) { return s.Of(Op::Line); }

// The mode the surface draws in now, by drawing a probe dot.
DrawMode ModeNow(RecordingSurface& s) {
  s.Dot(0, 0);
  const DrawMode m = s.ops.back().mode;
  s.ops.pop_back();
  return m;
}

}  // namespace

class TestRenderMarkers : public QObject {
  Q_OBJECT
 private slots:
  // The label of ABC: with Left it ends one "N" width left of the marker,
  // with Right it starts one "N" width right of it, with None it starts
  // at the marker; its top edge half a text height below the point. On
  // the page the same sides, in the page's own metrics.
  void labelSides_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("screenGapN");  // N widths from the marker to the text's near edge
    QTest::addColumn<bool>("textLeft");      // the text lies left of the marker
    QTest::newRow("left") << int(LabelSide::Left) << 1.0 << true;
    QTest::newRow("right") << int(LabelSide::Right) << 1.0 << false;
    QTest::newRow("none") << int(LabelSide::None) << 0.0 << false;
  }
  void labelSides() {
    QFETCH(int, side);
    QFETCH(double, screenGapN);
    QFETCH(bool, textLeft);
    Recorded m(20000, true);
    m.page.charPixels = 4;  // the page's own text metrics
    m.page.linePixels = 7;
    const GeoPoint g = m.At(3000, -2000);
    const Projected p = m.Where(g);
    DrawPointMarker(m.painter, g.lat, g.lon, "ABC", LabelSide(side), 20000);

    const auto check = [&](RecordingSurface& s, double radius, double gapN, bool left) {
      const std::vector<Op> circles = s.Of(Op::Circle), texts = s.Of(Op::Text);
      QCOMPARE(circles.size(), size_t(1));
      QCOMPARE(circles[0].x1, p.x);
      QCOMPARE(circles[0].y1, p.y);
      QCOMPARE(circles[0].x2, radius);
      QCOMPARE(texts.size(), size_t(1));
      QCOMPARE(texts[0].text, std::string("ABC"));
      const double n = s.TextWidth("N");
      const double nearEdge = left ? texts[0].x1 + s.TextWidth("ABC") : texts[0].x1;
      QVERIFY(std::abs(nearEdge - (left ? p.x - gapN * n : p.x + gapN * n)) < 1e-9);
      QVERIFY(std::abs(texts[0].y1 - (p.y + s.TextHeight("ABC") / 2)) < 1e-9);
      QVERIFY(texts[0].y1 < p.y);
    };
    check(m.screen, 0.003 * 20000, screenGapN, textLeft);
    // The page knows only left and right: anything but Right is left.
    check(m.page, 0.002 * m.painter.MapRadius(), 1.0, side != int(LabelSide::Right));
  }

  // The page writes its markers in Arial 6, not bold, whatever font the
  // caller chose; the picture keeps the caller's font. A marker outside
  // the printer label box is drawn on the picture only.
  void printerLabelBox_data() {
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("x");  // in ranges
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("onPage");
    QTest::newRow("portrait, inside") << false << 0.5 << 0.5 << true;
    QTest::newRow("portrait, beyond the rim sideways") << false << 1.1 << 0.0 << false;
    QTest::newRow("portrait, left") << false << -1.1 << 0.3 << false;
    QTest::newRow("portrait, above the rim") << false << 0.2 << 1.15 << true;
    QTest::newRow("landscape, beside the rim") << true << 1.15 << 0.2 << true;
    QTest::newRow("landscape, below the rim") << true << 0.0 << -1.1 << false;
  }
  void printerLabelBox() {
    QFETCH(bool, landscape);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, onPage);
    const int range = 10000;
    Recorded m(range, true, landscape);
    m.painter.SetFont("Courier", 14, true);
    const GeoPoint g = m.At(x * range, y * range);
    DrawPointMarker(m.painter, g.lat, g.lon, "K1AB", LabelSide::Right, range);

    QCOMPARE(m.screen.Of(Op::Circle).size(), size_t(1));
    const std::vector<Op> screenTexts = m.screen.Of(Op::Text);
    QCOMPARE(screenTexts.size(), size_t(1));
    QCOMPARE(screenTexts[0].font, std::string("Courier"));
    QCOMPARE(screenTexts[0].fontSize, 14.0);

    QCOMPARE(m.page.Of(Op::Circle).size(), size_t(onPage));
    const std::vector<Op> pageTexts = m.page.Of(Op::Text);
    QCOMPARE(pageTexts.size(), size_t(onPage));
    // Set for the page even when the marker stays off it.
    m.page.Print("probe");
    const Op& probe = m.page.ops.back();
    QCOMPARE(probe.font, std::string("Arial"));
    QCOMPARE(probe.fontSize, 6.0);
    QVERIFY(!probe.bold);
  }

  // A place the projection does not show gets no marker anywhere.
  void hiddenPlaceDrawsNothing() {
    Recorded m(20000, true);
    DrawPointMarker(m.painter, kAntiLat, kAntiLon, "ABC", LabelSide::Left, 20000);
    QVERIFY(m.screen.ops.empty());
    QVERIFY(m.page.Of(Op::Circle).empty() && m.page.Of(Op::Text).empty());
  }

  // The shown line lies above the picture: picking positions never changes
  // the picture. Keep draws the line into it, and a kept line stays
  // whatever is picked after it, the same position too (the country file
  // gives hundreds of prefixes one position).
  void keptLinesStay_data() {
    QTest::addColumn<bool>("samePlace");
    QTest::newRow("other places") << false;
    QTest::newRow("the same place again") << true;
  }
  void keptLinesStay() {
    QFETCH(bool, samePlace);
    const int range = 20000;
    Pictured m(range);
    const QImage background = m.Image();
    const GeoPoint first = m.At(3000, 4000), other = m.At(-6000, 2500);
    const GeoPoint second = samePlace ? first : other;
    auto inkedAt = [&](const QImage& img, double x, double y) { return Darkest(img, m.picture.ToDevice(x, y)) < 128; };
    QVERIFY(!inkedAt(background, 1500, 2000));
    DxPath path;
    path.Update(m.painter, first.lat, first.lon, false);
    QCOMPARE(m.painter.Path(), PathLine::Shown);
    QVERIFY(m.Image() == background);
    const std::optional<MapPainter::DeviceLine> shown = m.painter.ShownPathOnPicture();
    QVERIFY(shown.has_value());
    const QPointF end = m.picture.ToDevice(3000, 4000);
    QVERIFY(std::abs(shown->x2 - end.x()) < 1e-9 && std::abs(shown->y2 - end.y()) < 1e-9);

    DxPath::Keep(m.painter);
    QCOMPARE(m.painter.Path(), PathLine::None);
    QVERIFY(!m.painter.ShownPathOnPicture());
    const QImage kept = m.Image();
    QVERIFY(inkedAt(kept, 1500, 2000));
    // Picked again (or elsewhere), kept again, moved on, closed: the first
    // line is still there.
    path.Update(m.painter, second.lat, second.lon, false);
    QVERIFY(m.Image() == kept);
    DxPath::Keep(m.painter);
    QVERIFY(inkedAt(m.Image(), 1500, 2000));
    QCOMPARE(inkedAt(m.Image(), -3000, 1250), !samePlace);
    path.Update(m.painter, other.lat, other.lon, false);
    path.Remove(m.painter);
    QVERIFY(inkedAt(m.Image(), 1500, 2000));
    QVERIFY(!m.painter.ShownPathOnPicture());
  }

  // A position that cannot be shown and the toolbar's closing remove the
  // line not kept; the picture keeps what was kept.
  void pathLinesGo_data() {
    QTest::addColumn<bool>("close");  // else a hidden position
    QTest::addColumn<bool>("keepFirst");
    QTest::newRow("hidden position") << false << false;
    QTest::newRow("hidden position, first kept") << false << true;
    QTest::newRow("closed") << true << false;
    QTest::newRow("closed, first kept") << true << true;
  }
  void pathLinesGo() {
    QFETCH(bool, close);
    QFETCH(bool, keepFirst);
    const int range = 20000;
    Pictured m(range);
    const GeoPoint first = m.At(-4000, -3000), second = m.At(5000, 1000);
    DxPath path;
    if (keepFirst) {
      path.Update(m.painter, first.lat, first.lon, false);
      DxPath::Keep(m.painter);
    }
    const QImage before = m.Image();
    path.Update(m.painter, second.lat, second.lon, false);
    QCOMPARE(m.painter.Path(), PathLine::Shown);
    if (close) path.Remove(m.painter);
    else path.Update(m.painter, kAntiLat, kAntiLon, false);
    QCOMPARE(m.painter.Path(), PathLine::None);
    QVERIFY(!m.painter.ShownPathOnPicture());
    QCOMPARE(path.EndX(), 0.0);
    QCOMPARE(path.EndY(), 0.0);
    QVERIFY(m.Image() == before);
  }

  // Range 5000 and a DX station 12000 km away: in rim mode the line ends on
  // the rim circle in the true direction; without it the line runs to the
  // true position beyond the picture's edge.
  void farPositionAndTheRim_data() {
    QTest::addColumn<bool>("clamp");
    QTest::addColumn<double>("endKm");
    QTest::newRow("rim mode") << true << 5000.0;
    QTest::newRow("true position") << false << 12000.0;
  }
  void farPositionAndTheRim() {
    QFETCH(bool, clamp);
    QFETCH(double, endKm);
    Recorded m(5000);
    const double bearing = 0.7;  // radians from north
    const GeoPoint g = m.At(12000 * std::sin(bearing), 12000 * std::cos(bearing));
    DxPath path;
    path.Update(m.painter, g.lat, g.lon, clamp);
    QVERIFY(Lines(m.screen).empty());  // shown above the picture
    DxPath::Keep(m.painter);
    const std::vector<Op> lines = Lines(m.screen);
    QCOMPARE(lines.size(), size_t(1));
    const Op& l = lines[0];
    QCOMPARE(l.mode, DrawMode::Copy);
    QCOMPARE(l.color, m.painter.PathColor());
    QCOMPARE(l.x1, 0.0);
    QCOMPARE(l.y1, 0.0);
    QVERIFY2(std::abs(std::hypot(l.x2, l.y2) - endKm) < 2, qPrintable(QString::number(std::hypot(l.x2, l.y2))));
    QVERIFY(std::abs(std::atan2(l.x2, l.y2) - bearing) < 1e-3);
    QCOMPARE(path.EndX(), l.x2);
    QCOMPARE(path.EndY(), l.y2);
  }

  // On a small map without the rim a far place (beyond the picture's
  // 16-bit device range) still gets its line, cut at the picture's edge.
  void farPlaceOnASmallMapIsCut() {
    const int range = 100;
    Pictured m(range);
    const double bearing = 2.1;
    const GeoPoint far = m.At(16900 * std::sin(bearing), 16900 * std::cos(bearing));
    QVERIFY(!m.picture.FitsDevice(16900 * std::sin(bearing), 16900 * std::cos(bearing)));
    DxPath path;
    path.Update(m.painter, far.lat, far.lon, false);
    const std::optional<MapPainter::DeviceLine> shown = m.painter.ShownPathOnPicture();
    QVERIFY(shown.has_value());
    QVERIFY(std::abs(std::atan2(shown->x2 - shown->x1, shown->y1 - shown->y2) - bearing) < 1e-9);
    QVERIFY(std::hypot(shown->x2 - shown->x1, shown->y2 - shown->y1) > 710);  // past the corners
    DxPath::Keep(m.painter);
    const QImage img = m.Image();
    for (double km : {20.0, 60.0, 110.0}) {
      const QPointF d = m.picture.ToDevice(km * std::sin(bearing), km * std::cos(bearing));
      QVERIFY2(Darkest(img, d) < 128, qPrintable(QString::number(km)));
    }
  }

  // Home's antipode has no direction: neither a typed locator (with the
  // whole globe open) nor a prefix (with the map's idle limit) gets a line
  // there, and both get one a little farther off.
  void antipodeHasNoLine_data() {
    QTest::addColumn<double>("cosLimit");
    QTest::addColumn<double>("fromAntipodeKm");
    QTest::addColumn<bool>("line");
    for (double limit : {-1.0, kIdleCosLimit}) {
      const char* who = limit == -1 ? "locator" : "prefix";
      QTest::addRow("%s at the antipode", who) << limit << 0.0 << false;
      QTest::addRow("%s 3 km off it", who) << limit << 3.0 << false;
      QTest::addRow("%s 30 km off it", who) << limit << 30.0 << true;
    }
  }
  void antipodeHasNoLine() {
    QFETCH(double, cosLimit);
    QFETCH(double, fromAntipodeKm);
    QFETCH(bool, line);
    Recorded m(20000);
    m.painter.Proj().SetCosLimit(cosLimit);
    const GeoPoint g = m.At(0, Pi * EarthRadiusKm - fromAntipodeKm);
    QCOMPARE(m.painter.Proj().HasDirection(g.lat, g.lon), line);
    DxPath path;
    path.Update(m.painter, g.lat, g.lon, true);
    QCOMPARE(m.painter.Path() == PathLine::Shown, line);
  }

  // The page keeps every path line ever drawn on it, whatever happens to
  // them on the picture.
  void pageKeepsEveryLine() {
    Recorded m(20000, true);
    const std::vector<GeoPoint> ends = {m.At(3000, 4000), m.At(-6000, 2500), m.At(1500, -7000)};
    DxPath path;
    for (const GeoPoint& g : ends) path.Update(m.painter, g.lat, g.lon, false);
    path.Update(m.painter, kAntiLat, kAntiLon, false);
    path.Update(m.painter, ends[0].lat, ends[0].lon, false);
    path.Remove(m.painter);

    const std::vector<Op> lines = Lines(m.page);
    QCOMPARE(lines.size(), ends.size() + 1);
    for (size_t i = 0; i < lines.size(); ++i) {
      const Projected p = m.Where(ends[i % ends.size()]);
      QCOMPARE(lines[i].x1, 0.0);
      QCOMPARE(lines[i].y1, 0.0);
      QCOMPARE(lines[i].x2, p.x);
      QCOMPARE(lines[i].y2, p.y);
    }
    // None was kept: the picture got none of them.
    QVERIFY(Lines(m.screen).empty());
  }

  // The long way round: from home along the opposite bearing to the rim,
  // and from the station on to the rim; shown with the line, kept with it
  // (dotted), and on the page.
  void longPathPieces_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<double>("km");  // along the bearing below
    QTest::addColumn<bool>("clamp");
    QTest::addColumn<int>("pieces");
    QTest::newRow("whole globe") << 20000 << 5000.0 << false << 2;
    QTest::newRow("station within a small map") << 5000 << 3000.0 << false << 2;
    QTest::newRow("station beyond the rim") << 5000 << 12000.0 << true << 1;
  }
  void longPathPieces() {
    QFETCH(int, range);
    QFETCH(double, km);
    QFETCH(bool, clamp);
    QFETCH(int, pieces);
    Recorded m(range, true);
    const double bearing = 0.7;  // radians from north
    const double ex = std::sin(bearing), ny = std::cos(bearing);
    const GeoPoint g = m.At(km * ex, km * ny);
    DxPath path;
    path.SetLongPath(m.painter, true);
    path.Update(m.painter, g.lat, g.lon, clamp);
    QCOMPARE(int(m.painter.ShownLongPathOnPicture().size()), pieces);
    DxPath::Keep(m.painter);
    QVERIFY(m.painter.ShownLongPathOnPicture().empty());
    const std::vector<Op> lines = Lines(m.screen);
    QCOMPARE(int(lines.size()), 1 + pieces);
    const double rim = std::min<double>(range, Pi * EarthRadiusKm);
    auto near = [](double a, double b) { return std::abs(a - b) < 2; };
    const Op& back = lines[1];
    QVERIFY(near(back.x1, 0) && near(back.y1, 0) && near(back.x2, -rim * ex) && near(back.y2, -rim * ny));
    if (pieces == 2) {
      const Op& on = lines[2];
      QVERIFY(near(on.x1, km * ex) && near(on.y1, km * ny) && near(on.x2, rim * ex) && near(on.y2, rim * ny));
    }
    QCOMPARE(lines[0].style, PenStyle::Solid);
    for (size_t i = 1; i < lines.size(); ++i) QCOMPARE(lines[i].style, PenStyle::Dot);
    QCOMPARE(int(Lines(m.page).size()), 1 + pieces);
  }

  // The long path comes and goes with the box and with the line, never
  // touching the picture until the line is kept.
  void longPathComesAndGoes() {
    const int range = 20000;
    Pictured m(range);
    const QImage background = m.Image();
    const GeoPoint a = m.At(3000, 4000);
    auto inkedAt = [&](const QImage& img, double x, double y) { return Darkest(img, m.picture.ToDevice(x, y)) < 128; };
    DxPath path;
    path.Update(m.painter, a.lat, a.lon, false);
    QVERIFY(m.painter.ShownLongPathOnPicture().empty());
    path.SetLongPath(m.painter, true);  // the shown line gets it at once
    QCOMPARE(m.painter.ShownLongPathOnPicture().size(), size_t(2));
    path.SetLongPath(m.painter, false);
    QVERIFY(m.painter.ShownLongPathOnPicture().empty());
    path.SetLongPath(m.painter, true);
    path.Update(m.painter, kAntiLat, kAntiLon, false);  // no line, no long path
    QVERIFY(m.painter.ShownLongPathOnPicture().empty());
    path.Update(m.painter, a.lat, a.lon, false);
    QCOMPARE(m.painter.ShownLongPathOnPicture().size(), size_t(2));
    path.Remove(m.painter);
    QVERIFY(m.painter.ShownLongPathOnPicture().empty());
    QVERIFY(m.Image() == background);
    // Kept: the opposite way is in the picture, dotted.
    path.Update(m.painter, a.lat, a.lon, false);
    DxPath::Keep(m.painter);
    int inked = 0;
    for (double t = 0.05; t < 0.95; t += 0.05) inked += inkedAt(m.Image(), -t * 12000, -t * 16000);
    QVERIFY2(inked > 8 && inked < 19, qPrintable(QString::number(inked)));
  }

  // Whatever a call does, the picture is in copy mode afterwards, and only
  // Keep draws on it.
  void copyModeAfterEveryCall() {
    Recorded m(100);
    DxPath path;
    const GeoPoint a = m.At(30, 40), b = m.At(-50, 20), far = m.At(9000, 0);
    const struct {
      const char* what;
      std::function<void()> call;
    } steps[] = {
        {"first position", [&] { path.Update(m.painter, a.lat, a.lon, false); }},
        {"moved", [&] { path.Update(m.painter, b.lat, b.lon, false); }},
        {"far end", [&] { path.Update(m.painter, far.lat, far.lon, false); }},
        {"rim mode", [&] { path.Update(m.painter, far.lat, far.lon, true); }},
        {"hidden", [&] { path.Update(m.painter, kAntiLat, kAntiLon, false); }},
        {"hidden again", [&] { path.Update(m.painter, kAntiLat, kAntiLon, false); }},
        {"shown after hidden", [&] { path.Update(m.painter, a.lat, a.lon, false); }},
        {"kept", [&] { DxPath::Keep(m.painter); }},
        {"removed with none shown", [&] { path.Remove(m.painter); }},
    };
    for (const auto& s : steps) {
      s.call();
      QVERIFY2(ModeNow(m.screen) == DrawMode::Copy, s.what);
    }
    QCOMPARE(Lines(m.screen).size(), size_t(1));
  }
};

QTEST_MAIN(TestRenderMarkers)
#include "test_render_markers.moc"
