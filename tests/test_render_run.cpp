// The drawing run: its order of steps, the limits it sets, the legend and
// the scale bar, stopping, and repeatability.
#include <QTest>
#include <cmath>

#include "recording_surface.h"
#include "render/draw_run.h"
#include "render/qt_surface.h"

using namespace vornel;
using test::Op;
using test::RecordingSurface;

namespace {

// Records what the run asks of the window, and the limits in force when
// each step begins.
struct LogHooks : RunHooks {
  MapState* s = nullptr;
  std::vector<std::string> log;
  std::string stopAt;  // a step at whose start "&Stop" is pressed
  double cosLimitAtOutlines = 0, maxDistAtOutlines = 0;

  void SetStatus(const std::string& t) override { log.push_back("status:" + t); }
  void CommandEvent(CmdEvent e) override {
    log.push_back(e == CmdEvent::RunStarts ? "commands off" : e == CmdEvent::RunEnds ? "commands on" : "other");
  }
  void SetStartCaption(bool running) override { log.push_back(running ? "&Stop" : "&Start"); }
  void LayoutStep() override { log.push_back("layout"); }
  void ClearDxTexts() override { log.push_back("clear dx"); }
  void PrintCompletion() override { log.push_back("print completion"); }
  void Phase(const char* name) override {
    log.push_back(std::string("phase:") + name);
    if (std::string(name) == "Outlines") cosLimitAtOutlines = s->CosLimit, maxDistAtOutlines = s->MaxDist;
    if (name == stopAt) s->StopDraw = true;
  }
  int Index(const std::string& entry) const {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i] == entry) return int(i);
    return -1;
  }
};

struct Run {
  MapState s;
  RecordingSurface screen;
  RecordingSurface page{1000, 1414};
  LogHooks hooks;
  // Layers off and no outline files, so what is drawn is the run's own.
  Run() {
    hooks.s = &s;
    s.Settings.BeamHeadings = 0;
    s.Settings.HeadingLines = 0;
    s.Settings.LinesMeridians = kFalse;
    s.Settings.LinesNone = kTrue;
  }
  void Go(bool print = false) {
    s.PrintToo = print ? 1 : 0;
    DrawContext ctx(s, screen, &page, hooks, "no-outline-files-here");
    RunDrawing(ctx);
  }
};

QImage Draw(MapState& s, MapPicture& picture) {
  RunHooks hooks;
  DrawContext ctx(s, picture, nullptr, hooks, "");
  RunDrawing(ctx);
  return picture.Image().copy();
}

}  // namespace

class TestRenderRun : public QObject {
  Q_OBJECT
 private slots:
  void scaleBarChoice_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("km");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("length");
    QTest::newRow("20000 km") << 20000 << true << "1000 km" << 1000.0;
    QTest::newRow("5001 km") << 5001 << true << "1000 km" << 1000.0;
    QTest::newRow("5000 km: none") << 5000 << true << "" << 0.0;
    QTest::newRow("4999 km") << 4999 << true << "100 km" << 100.0;
    QTest::newRow("501 km") << 501 << true << "100 km" << 100.0;
    QTest::newRow("500 km: none") << 500 << true << "" << 0.0;
    QTest::newRow("100 km: none") << 100 << true << "" << 0.0;
    QTest::newRow("20000 miles") << 20000 << false << "1000 miles" << 1604.3;
    QTest::newRow("1000 miles") << 1000 << false << "100 miles" << 160.43;
    QTest::newRow("5000 miles: none") << 5000 << false << "" << 0.0;
  }
  void scaleBarChoice() {
    QFETCH(int, range);
    QFETCH(bool, km);
    QFETCH(QString, label);
    QFETCH(double, length);
    const ScaleBar bar = ChooseScaleBar(range, km);
    QCOMPARE(QString::fromStdString(bar.label), label);
    if (!label.isEmpty()) QCOMPARE(bar.lengthKm, length);
  }

  void legendTexts_data() {
    QTest::addColumn<float>("lat");
    QTest::addColumn<float>("lon");
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("km");
    QTest::addColumn<QString>("rangeText");
    QTest::addColumn<QString>("centerText");
    QTest::newRow("default") << 63.27f << 17.46f << 20000 << true << "Range = 20000 km"
                             << "Center = 63.27 N / 17.46 E";
    QTest::newRow("miles") << 63.27f << 17.46f << 20000 << false << "Range = 12466 miles"
                           << "Center = 63.27 N / 17.46 E";
    QTest::newRow("zero is south and west") << 0.0f << 0.0f << 100 << true << "Range = 100 km"
                                            << "Center = 0.00 S / 0.00 W";
    QTest::newRow("south west") << -33.5f << -70.25f << 5000 << true << "Range = 5000 km"
                                << "Center = 33.50 S / 70.25 W";
    QTest::newRow("whole degrees") << 5.0f << 180.0f << 1000 << false << "Range = 623 miles"
                                   << "Center = 5.00 N / 180.00 E";
  }
  void legendTexts() {
    QFETCH(float, lat);
    QFETCH(float, lon);
    QFETCH(int, range);
    QFETCH(bool, km);
    QFETCH(QString, rangeText);
    QFETCH(QString, centerText);
    QCOMPARE(QString::fromStdString(RangeLegend(range, km)), rangeText);
    QCOMPARE(QString::fromStdString(CenterLegend(lat, lon)), centerText);
  }

  void legendAndScaleBarOnThePicture() {
    for (bool km : {true, false}) {
      Run r;
      r.s.Settings.RangeInKm = km ? kTrue : kFalse;
      r.Go();
      const double R = 20000;
      const std::vector<std::string> texts = r.screen.Texts();
      QCOMPARE(texts.size(), size_t(4));
      QCOMPARE(texts[0], std::string(km ? "Range = 20000 km" : "Range = 12466 miles"));
      QCOMPARE(texts[1], std::string("Center = 63.27 N / 17.46 E"));
      QCOMPARE(texts[2], std::string("Locator = JP83RG"));
      QCOMPARE(texts[3], std::string(km ? "1000 km" : "1000 miles"));
      const std::vector<Op> t = r.screen.Of(Op::Text);
      const double line = r.screen.TextHeight("x");
      for (int i = 0; i < 3; ++i) {
        QCOMPARE(t[i].x1, -R);
        QCOMPARE(t[i].y1, -0.98 * R + i * line);
        QCOMPARE(t[i].font, std::string("Arial"));
        QCOMPARE(t[i].fontSize, 8.0);
        QVERIFY(!t[i].transparent);
        QCOMPARE(t[i].color, r.s.Settings.CoastColor);
      }
      QCOMPARE(t[3].x1, -R);
      QCOMPARE(t[3].y1, -0.91 * R);
      // The bar label still has the legend's filled background; texts after
      // the run are transparent again.
      QVERIFY(!t[3].transparent);
      r.screen.Print("after");
      QVERIFY(r.screen.ops.back().transparent);
      const double L = km ? 1000 : 1604.3;
      const std::vector<Op> lines = r.screen.Of(Op::Line);
      QCOMPARE(lines.size(), size_t(3));
      QCOMPARE(lines[0].x1, -R);
      QCOMPARE(lines[0].x2, -R + L);
      QCOMPARE(lines[0].y1, -0.97 * R);
      QCOMPARE(lines[0].y2, -0.97 * R);
      for (int i = 1; i < 3; ++i) {
        QCOMPARE(lines[i].x1, lines[i].x2);
        QCOMPARE(lines[i].y1, -0.97 * R);
        QCOMPARE(lines[i].y2, -0.965 * R);
      }
      QCOMPARE(lines[2].x1, -R + L);
      for (const Op& l : lines) QCOMPARE(l.penWidth, 2);
    }
  }

  void noBarAtExactly5000() {
    Run r;
    r.s.Settings.RangeKm = 5000;
    r.s.Settings.BeamHeadings = 0;
    r.Go();
    QCOMPARE(r.screen.Texts().size(), size_t(3));
    QVERIFY(r.screen.Of(Op::Line).empty());
  }

  void homeMarkerAfterTheWipe() {
    Run r;
    r.s.Settings.RangeKm = 4000;
    r.s.Settings.BackgroundColor = Rgb(1, 2, 3);
    r.Go();
    QCOMPARE(r.screen.backColor, Rgb(1, 2, 3));
    QCOMPARE(r.screen.resizedTo, 15000);
    const Op& marker = r.screen.ops.front();  // the wipe cleared all before it
    QCOMPARE(marker.kind, Op::Circle);
    QCOMPARE(marker.x1, 0.0);
    QCOMPARE(marker.x2, 0.005 * 4000);
    QCOMPARE(marker.color, r.s.Settings.CoastColor);
  }

  void stepsAndLimits_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("rim");
    QTest::addColumn<double>("maxDist");
    QTest::newRow("world, rim") << 20000 << 1 << 0.97 * 20000;
    QTest::newRow("1000 km, no rim") << 1000 << 0 << std::sqrt(2 * 1200.0 * 1200.0) * 1.1;
  }
  void stepsAndLimits() {
    QFETCH(int, range);
    QFETCH(int, rim);
    QFETCH(double, maxDist);
    Run r;
    r.s.Settings.RangeKm = int16_t(range);
    r.s.Settings.BeamHeadings = int16_t(rim);
    r.s.Settings.HeadingLines = 1;
    r.s.Settings.LinesMeridians = kTrue;
    r.s.Settings.LinesNone = kFalse;
    r.s.RangeChanged = 1;
    r.s.PenUp = 0;
    r.Go();
    QCOMPARE(r.hooks.cosLimitAtOutlines, (20001.0 - range) / 100000 - 0.99);
    QCOMPARE(r.hooks.maxDistAtOutlines, maxDist);
    QCOMPARE(r.hooks.Index("phase:Rim") >= 0, rim == 1);
    // Left for the interactive phase.
    QCOMPARE(r.s.MaxDist, 32000.0);
    QCOMPARE(r.s.CosLimit, -0.9999);
    QCOMPARE(r.s.PenUp, 1);
    QCOMPARE(r.s.RangeChanged, 0);
    QVERIFY(r.s.StopDraw);
    QCOMPARE(r.s.MapRadius, double(range));
    QCOMPARE(r.s.HomeLat, float(63.27f * (3.14159265358979323846 / 180)));
    // The window's side, in order.
    const auto& h = r.hooks;
    QCOMPARE(h.log.front(), std::string("commands off"));
    QVERIFY(h.Index("clear dx") < h.Index("status:"));
    QVERIFY(h.Index("status:") < h.Index("&Stop"));
    QVERIFY(h.Index("&Stop") < h.Index("layout"));
    QVERIFY(h.Index("layout") < h.Index("phase:Outlines"));
    QVERIFY(h.Index("phase:Meridians") < h.Index("phase:Heading lines"));
    QVERIFY(h.Index("phase:Heading lines") < h.Index("phase:Outlines"));
    QVERIFY(h.Index("phase:Outlines") < h.Index("phase:Legend"));
    QVERIFY(h.Index("phase:Legend") < h.Index("&Start"));
    QVERIFY(h.Index("&Start") < h.Index("commands on"));
    QCOMPARE(h.log[h.log.size() - 2], std::string("status:"));
    QCOMPARE(h.Index("print completion"), -1);
    QCOMPARE(h.Index("phase:Locator lines"), -1);
  }

  void gridSettingsCallTheGridLayers() {
    Run r;
    r.s.Settings.LinesMeridians = kFalse;
    r.s.Settings.LinesFields = kTrue;
    r.s.Settings.FieldLetters = 0;
    r.s.Settings.SquareFigures = 1;  // figures need "Fields and squares"...
    r.Go();
    QVERIFY(r.hooks.Index("phase:Locator lines") >= 0);
    QCOMPARE(r.hooks.Index("phase:Meridians"), -1);
    // ...but the labels layer is still called and decides for itself.
    QVERIFY(r.hooks.Index("phase:Locator labels") > r.hooks.Index("phase:Outlines"));
    Run none;
    none.s.Settings.LinesFieldsSquares = kTrue;
    none.s.Settings.LinesMeridians = kFalse;
    none.s.Settings.FieldLetters = 0;
    none.s.Settings.SquareFigures = 2;  // grey is not on
    none.Go();
    QCOMPARE(none.hooks.Index("phase:Locator labels"), -1);
  }

  void printingSetsUpThePage() {
    Run r;
    r.Go(true);
    QCOMPARE(r.page.ops.size(), size_t(1));
    const Op& home = r.page.ops[0];
    QCOMPARE(home.kind, Op::Circle);
    QCOMPARE(home.x2, 0.002 * 20000);
    QCOMPARE(home.color, r.s.Settings.CoastColor);
    QCOMPARE(home.fontSize, 6.0);
    QVERIFY(!home.transparent);
    QCOMPARE(home.style, PenStyle::Solid);
    const int completion = r.hooks.Index("print completion");
    QVERIFY(completion > r.hooks.Index("phase:Outlines"));
    QVERIFY(completion < r.hooks.Index("phase:Legend"));
    QVERIFY(r.page.Texts().empty());  // the legend is for the screen
  }

  void stoppedRunStillEndsProperly() {
    Run r;
    r.hooks.stopAt = "Rim";
    r.Go();
    QCOMPARE(r.screen.Texts().size(), size_t(4));  // legend and bar label
    QCOMPARE(r.screen.Of(Op::Line).size(), size_t(3));
    QCOMPARE(r.hooks.log.back(), std::string("phase:"));
    QVERIFY(r.hooks.Index("commands on") > 0);
    QVERIFY(r.hooks.Index("&Start") > 0);
    QVERIFY(r.s.StopDraw);
    QCOMPARE(r.s.MaxDist, 32000.0);
  }

  void runsRepeatExactly() {
    MapState s;
    s.Settings.LinesMeridians = kFalse;
    s.Settings.LinesFieldsSquares = kTrue;
    s.Settings.SquareFigures = 1;
    MapPicture picture;
    const QImage first = Draw(s, picture);
    const QImage second = Draw(s, picture);
    QCOMPARE(first.size(), QSize(1000, 1000));
    QVERIFY(first == second);
    // A loaded bitmap is gone after the next run, and so is a DX line
    // drawn in inverting mode with the mode left on.
    QImage red(1000, 1000, QImage::Format_RGB32);
    red.fill(Qt::red);
    picture.LoadPicture(red);
    picture.SetDrawMode(DrawMode::Invert);
    picture.Line(0, 0, 5000, 5000);
    QVERIFY(Draw(s, picture) == first);
    // A smaller map window gives a smaller picture.
    s.Settings.MapWindowSize = 9000;
    QCOMPARE(Draw(s, picture).size(), QSize(600, 600));
  }

  void legendLooksRightOnThePicture() {
    MapState s;
    MapPicture picture;
    const QImage img = Draw(s, picture);
    // Dark text on the white map in the lower-left corner, where the legend
    // sits: from 0.98 R below home (at 1000 px: y 908) downwards, x from 83.
    int dark = 0;
    for (int y = 905; y < 960; ++y)
      for (int x = 80; x < 250; ++x) dark += qGray(img.pixel(x, y)) < 128;
    QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
    for (int y = 0; y < 1000; y += 7) QCOMPARE(img.pixel(990, y), qRgb(255, 255, 255));
  }
};

QTEST_MAIN(TestRenderRun)
#include "test_render_run.moc"
