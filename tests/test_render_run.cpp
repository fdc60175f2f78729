// The drawing run: its order of steps, the limits it sets, the legend and
// the scale bar, stopping, and repeatability.
#include <QTest>
#include <chrono>
#include <cmath>

#include "recording_surface.h"
#include "render/draw_run.h"
#include "tests/support/map_picture.h"

using namespace vornel;
using test::Op;
using test::RecordingSurface;

namespace {

// Records what the run tells its observer, and the projection in force
// when the outlines begin and when the run has ended.
struct LogObserver : RunObserver {
  MapPainter* painter = nullptr;
  RunState* run = nullptr;
  std::vector<std::string> log;
  std::string stopAt;  // a step at whose start "&Stop" is pressed
  Projection atOutlines, atEnd;
  bool busyWhenStarted = false, busyWhenEnded = true;

  void SetStatus(const std::string& t) override { log.push_back("status:" + t); }
  void RunStarting() override { log.push_back("starting"); }
  void RunStarted() override {
    log.push_back("started");
    busyWhenStarted = run->Busy();
  }
  void PageComplete() override { log.push_back("page complete"); }
  void RunEnded() override {
    log.push_back("ended");
    busyWhenEnded = run->Busy();
    atEnd = painter->Proj();
  }
  void Phase(const char* name) override {
    log.push_back(std::string("phase:") + name);
    if (std::string(name) == "Outlines") atOutlines = painter->Proj();
    if (name == stopAt) run->Stop();
  }
  int Index(const std::string& entry) const {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i] == entry) return int(i);
    return -1;
  }
};

struct Run {
  SettingsRecord set;
  RecordingSurface screen;
  RecordingSurface page{1000, 1414};
  MapPainter painter{screen};
  RunState run;
  LogObserver observer;
  // Layers off and no outline files, so what is drawn is the run's own.
  Run() {
    observer.painter = &painter;
    observer.run = &run;
    set.BeamHeadings = 0;
    set.HeadingLines = 0;
    set.LinesMeridians = kFalse;
    set.LinesNone = kTrue;
  }
  void Go(bool print = false) {
    if (print) painter.OpenPage(page);
    DrawContext ctx(set, painter, run, observer, RunOptions{}, "no-outline-files-here");
    RunDrawing(ctx);
    if (print) painter.ClosePage();
  }
};

// A run as the document makes it: one painter for the picture, kept.
QImage Draw(const SettingsRecord& set, MapPainter& painter, MapPicture& picture) {
  RunState run;
  RunObserver observer;
  DrawContext ctx(set, painter, run, observer, RunOptions{}, "");
  RunDrawing(ctx);
  return picture.Image().copy();
}

// Counts the window's event passes.
struct PassCounter : RunObserver {
  int passes = 0;
  void ProcessEvents() override { ++passes; }
};

// A drawing context whose event passes are counted, on a recording screen,
// with the clock the test sets.
struct PassRig {
  SettingsRecord set;
  RecordingSurface screen;
  MapPainter painter{screen};
  RunState run;
  PassCounter counter;
  DrawContext ctx{set, painter, run, counter, RunOptions{}, ""};
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  PassRig() { painter.SetUpSurfaces(15000, 20000); }
};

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
      r.set.RangeInKm = km ? kTrue : kFalse;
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
        QCOMPARE(t[i].color, r.set.CoastColor);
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
    r.set.RangeKm = 5000;
    r.Go();
    QCOMPARE(r.screen.Texts().size(), size_t(3));
    QVERIFY(r.screen.Of(Op::Line).empty());
  }

  void homeMarkerAfterTheWipe() {
    Run r;
    r.set.RangeKm = 4000;
    r.set.BackgroundColor = Rgb(1, 2, 3);
    r.Go();
    QCOMPARE(r.screen.backColor, Rgb(1, 2, 3));
    QCOMPARE(r.screen.resizedTo, 15000);
    const Op& marker = r.screen.ops.front();  // the wipe cleared all before it
    QCOMPARE(marker.kind, Op::Circle);
    QCOMPARE(marker.x1, 0.0);
    QCOMPARE(marker.x2, 0.005 * 4000);
    QCOMPARE(marker.color, r.set.CoastColor);
  }

  // The limits a run sets: the cosine limit (20001 - range) /
  // 100000 - 0.99 for the layers, the distance limit 0.97 x range with the
  // rim and 1.1 x sqrt(2) x 1.2 x range without; -0.9999 and 32000 after.
  void stepsAndLimits_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("rim");
    QTest::addColumn<double>("cosLimit");
    QTest::addColumn<double>("maxDist");
    QTest::newRow("world, rim") << 20000 << 1 << -0.98999 << 19400.0;
    QTest::newRow("1000 km, no rim") << 1000 << 0 << -0.79999 << 1866.762;
  }
  void stepsAndLimits() {
    QFETCH(int, range);
    QFETCH(int, rim);
    QFETCH(double, cosLimit);
    QFETCH(double, maxDist);
    Run r;
    r.set.RangeKm = int16_t(range);
    r.set.BeamHeadings = int16_t(rim);
    r.set.HeadingLines = 1;
    r.set.LinesMeridians = kTrue;
    r.set.LinesNone = kFalse;
    r.painter.ShowPath(100, 100);  // a DX line on the old map
    r.Go();
    QVERIFY(std::abs(r.observer.atOutlines.CosLimit() - cosLimit) < 1e-12);
    QVERIFY(std::abs(r.observer.atOutlines.MaxDist() - maxDist) < 1e-3);
    QCOMPARE(r.observer.Index("phase:Rim") >= 0, rim == 1);
    // Left for the interactive phase.
    QCOMPARE(r.observer.atEnd.MaxDist(), 32000.0);
    QCOMPARE(r.observer.atEnd.CosLimit(), -0.9999);
    QCOMPARE(r.painter.Proj().MaxDist(), 32000.0);
    QCOMPARE(r.painter.Proj().CosLimit(), -0.9999);
    QVERIFY(r.painter.ScreenPenUp() && r.painter.PagePenUp());
    QCOMPARE(r.painter.Path(), PathLine::None);
    QVERIFY(r.observer.busyWhenStarted);
    QVERIFY(!r.observer.busyWhenEnded);
    QVERIFY(!r.run.Busy());
    QCOMPARE(r.painter.MapRadius(), double(range));
    QCOMPARE(r.painter.Proj().HomeLat(), float(63.27f * (3.14159265358979323846 / 180)));
    QCOMPARE(r.painter.Proj().HomeLon(), float(17.46f * (3.14159265358979323846 / 180)));
    // The milestones and the layers, in order.
    const auto& h = r.observer;
    QCOMPARE(h.log.front(), std::string("starting"));
    QVERIFY(h.Index("starting") < h.Index("status:"));
    QVERIFY(h.Index("status:") < h.Index("started"));
    QVERIFY(h.Index("started") < h.Index("phase:Meridians"));
    QVERIFY(h.Index("phase:Meridians") < h.Index("phase:Heading lines"));
    QVERIFY(h.Index("phase:Heading lines") < h.Index("phase:Outlines"));
    QVERIFY(h.Index("phase:Outlines") < h.Index("phase:Legend"));
    QVERIFY(h.Index("phase:Legend") < h.Index("ended"));
    // The status box is cleared at the end, before the run reports it.
    QCOMPARE(std::vector<std::string>(h.log.end() - 3, h.log.end()),
             (std::vector<std::string>{"status:", "ended", "phase:"}));
    QCOMPARE(h.Index("page complete"), -1);
    QCOMPARE(h.Index("phase:Locator lines"), -1);
  }

  void gridSettingsCallTheGridLayers() {
    Run r;
    r.set.LinesNone = kFalse;
    r.set.LinesFields = kTrue;
    r.set.FieldLetters = 0;
    r.set.SquareFigures = 1;  // figures need "Fields and squares"...
    r.Go();
    QVERIFY(r.observer.Index("phase:Locator lines") >= 0);
    QCOMPARE(r.observer.Index("phase:Meridians"), -1);
    // ...but the labels layer is still called and decides for itself.
    QVERIFY(r.observer.Index("phase:Locator labels") > r.observer.Index("phase:Outlines"));
    Run none;
    none.set.LinesNone = kFalse;
    none.set.LinesFieldsSquares = kTrue;
    none.set.FieldLetters = 0;
    none.set.SquareFigures = 2;  // grey is not on
    none.Go();
    QCOMPARE(none.observer.Index("phase:Locator labels"), -1);
  }

  void printingSetsUpThePage() {
    Run r;
    r.Go(true);
    QCOMPARE(r.page.ops.size(), size_t(1));
    const Op& home = r.page.ops[0];
    QCOMPARE(home.kind, Op::Circle);
    QCOMPARE(home.x2, 0.002 * 20000);
    QCOMPARE(home.color, r.set.CoastColor);
    QCOMPARE(home.fontSize, 6.0);
    QVERIFY(home.transparent);
    QCOMPARE(home.style, PenStyle::Solid);
    const int completion = r.observer.Index("page complete");
    QVERIFY(completion > r.observer.Index("phase:Outlines"));
    QVERIFY(completion < r.observer.Index("phase:Legend"));
    QVERIFY(r.page.Texts().empty());  // the legend is for the screen
  }

  // Labels on the page leave the map under them, as on the screen.
  void pageLabelsAreTransparent() {
    Run r;
    r.set.BeamHeadings = 1;
    r.set.LinesNone = kFalse;
    r.set.LinesFieldsSquares = kTrue;
    r.set.FieldLetters = 1;
    r.set.SquareFigures = 1;
    r.set.RangeKm = 3000;
    r.Go(true);
    const std::vector<Op> texts = r.page.Of(Op::Text);
    QVERIFY(texts.size() > 20);
    for (const Op& t : texts) QVERIFY2(t.transparent, t.text.c_str());
  }

  // A stop at the meridians: the rim (a short pass without a check) is
  // drawn, the meridians and every later layer stop at their first check,
  // and the legend, the scale bar and the end of the run follow.
  void stoppedRunStillEndsProperly() {
    Run r;
    r.set.BeamHeadings = 1;
    r.set.LinesNone = kFalse;
    r.set.LinesMeridians = kTrue;
    r.observer.stopAt = "Meridians";
    r.Go();
    QCOMPARE(r.screen.Texts().size(), size_t(36 + 4));  // heading numbers, legend and bar label
    QCOMPARE(r.screen.Of(Op::Line).size(), size_t(360 + 36 + 3));
    QVERIFY(r.screen.Of(Op::Dot).empty());
    QCOMPARE(r.screen.Texts().back(), std::string("1000 km"));
    QCOMPARE(r.observer.log.back(), std::string("phase:"));
    QVERIFY(r.observer.Index("ended") > r.observer.Index("phase:Legend"));
    QVERIFY(!r.run.Busy());
    QCOMPARE(r.painter.Proj().MaxDist(), 32000.0);
  }

  // A run leaves the run state stopped; the next run on it still draws
  // in full.
  void aSecondRunDrawsInFull() {
    Run r;
    r.set.LinesNone = kFalse;
    r.set.LinesMeridians = kTrue;
    r.Go();
    const size_t dots = r.screen.Of(Op::Dot).size(), ops = r.screen.ops.size();
    QVERIFY(dots >= 18 + 11);  // every meridian and parallel begun
    r.Go();
    QCOMPARE(r.screen.Of(Op::Dot).size(), dots);
    QCOMPARE(r.screen.ops.size(), ops);
  }

  void runsRepeatExactly() {
    SettingsRecord set;
    set.LinesMeridians = kFalse;
    set.LinesFieldsSquares = kTrue;
    set.SquareFigures = 1;
    MapPicture picture;
    MapPainter painter(picture);
    const QImage first = Draw(set, painter, picture);
    const QImage second = Draw(set, painter, picture);
    QCOMPARE(first.size(), QSize(1000, 1000));
    QVERIFY(first == second);
    // A loaded bitmap is gone after the next run, and so is a DX line
    // drawn in inverting mode with the mode left on.
    QImage red(1000, 1000, QImage::Format_RGB32);
    red.fill(Qt::red);
    picture.LoadPicture(red);
    picture.SetDrawMode(DrawMode::Invert);
    picture.Line(0, 0, 5000, 5000);
    QVERIFY(Draw(set, painter, picture) == first);
    // A fresh painter (another home before) draws the same map.
    MapPainter other(picture);
    other.SetHome(0.5f, -1.0f);
    QVERIFY(Draw(set, other, picture) == first);
    // A smaller map window gives a smaller picture.
    set.MapWindowSize = 9000;
    QCOMPARE(Draw(set, painter, picture).size(), QSize(600, 600));
  }

  // The event pass is skipped when the last one was less than 2 ms ago;
  // a pass shows what is drawn so far.
  void eventPassesAreThrottled_data() {
    QTest::addColumn<int>("stepMicroseconds");  // clock advance per reading
    QTest::addColumn<int>("passes");            // of 10 checkpoints
    QTest::newRow("frozen clock") << 0 << 1;
    QTest::newRow("1 ms apart") << 1000 << 5;
    QTest::newRow("1.9 ms apart") << 1900 << 5;
    QTest::newRow("2 ms apart") << 2000 << 10;
    QTest::newRow("5 ms apart") << 5000 << 10;
  }
  void eventPassesAreThrottled() {
    QFETCH(int, stepMicroseconds);
    QFETCH(int, passes);
    PassRig rig;
    auto& [set, screen, painter, run, counter, ctx, now] = rig;
    ctx.clock = [&] { return now += std::chrono::microseconds(stepMicroseconds); };
    for (int i = 0; i < 10; ++i) ctx.ProcessEvents();
    QCOMPARE(counter.passes, passes);
    // A queued line reaches the picture with the next pass, not before.
    painter.StartLine();
    painter.LineTo(60, 20);
    painter.LineTo(61, 21);
    const int before = counter.passes;
    ctx.ProcessEvents();
    QCOMPARE(screen.ops.empty(), counter.passes == before);
  }

  // Checkpoints that come microseconds apart read the clock a few times a
  // pass, not at each, yet every pass comes on time: at the first
  // checkpoint 2 ms after the last, or a few checkpoints later, also when
  // the pace changes.
  void eventPassesReadTheClockSparingly_data() {
    QTest::addColumn<QList<int>>("paces");  // microseconds a checkpoint, 4000 checkpoints each
    QTest::addColumn<int>("maxLate");       // checkpoints a pass may come after its time
    QTest::newRow("steady 1 us") << QList<int>{1} << 2;
    QTest::newRow("steady 10 us") << QList<int>{10} << 2;
    QTest::newRow("fast, then slow") << QList<int>{1, 50} << int(DrawContext::kMaxSkipped);
    QTest::newRow("slow, then fast") << QList<int>{50, 1} << 2;
  }
  void eventPassesReadTheClockSparingly() {
    QFETCH(QList<int>, paces);
    QFETCH(int, maxLate);
    PassRig rig;
    auto& [set, screen, painter, run, counter, ctx, now] = rig;
    int readings = 0;
    ctx.clock = [&] { return ++readings, now; };
    auto last = now;
    int checkpoints = 0, late = 0;
    for (int pace : paces) {
      for (int i = 0; i < 4000; ++i, ++checkpoints) {
        now += std::chrono::microseconds(pace);
        const bool due = now - last >= DrawContext::kEventInterval;
        if (due && late == 0) late = 1;  // the pass is due from here
        const int before = counter.passes;
        ctx.ProcessEvents();
        if (counter.passes == before) {
          if (late > 0) ++late;
          continue;
        }
        QVERIFY2(checkpoints == 0 || due, "a pass before its time");
        QVERIFY2(late <= maxLate + 1, qPrintable(QString("a pass %1 checkpoints late").arg(late - 1)));
        last = now;
        late = 0;
      }
    }
    QVERIFY2(readings < checkpoints / 8, qPrintable(QString("%1 clock readings").arg(readings)));
  }

  void legendLooksRightOnThePicture() {
    MapPicture picture;
    MapPainter painter(picture);
    const QImage img = Draw(SettingsRecord{}, painter, picture);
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
