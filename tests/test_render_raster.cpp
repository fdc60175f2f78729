// The raster surface's own rules (the rules every surface keeps are in
// test_render_surfaces): line weight, joins, clipping, text, the drawing
// thread.
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "render/draw_run.h"
#include "render/raster_surface.h"
#include "settings/record.h"
#include "tests/picture_checks.h"

using namespace vornel;
using vornel::test::Painted;
using vornel::test::PixelScale;

namespace {

QImage View(RasterSurface& s) { return test::PictureImage(s); }
std::vector<uint32_t> Copy(std::span<const uint32_t> px) { return {px.begin(), px.end()}; }

}  // namespace

class TestRenderRaster : public QObject {
  Q_OBJECT
 private slots:



  // Points far outside (or not numbers at all) are clipped or skipped, and
  // the polyline protocol lifts the pen at a point that does not fit.
  void plotRunDropsWhatDoesNotFit() {
    RasterSurface p;
    PixelScale(p);
    p.SetForeColor(0);
    const PlotPoint pts[] = {{100, 100, true}, {900, 100, false}, {40000, 500, false},
                             {100, 300, false}, {900, 300, false}, {std::nan(""), 0, false}};
    bool penUp = true;
    p.PlotRun(pts, 6, penUp);
    QVERIFY(penUp);
    const QImage img = View(p);
    QCOMPARE(Painted(img, 100, 0, 1000), 801);
    QCOMPARE(Painted(img, 300, 0, 1000), 801);
    QCOMPARE(Painted(img, 200, 0, 1000), 0);  // no line to or from the dropped point
    p.MoveTo(-30000, -30000);
    p.LineTo(30000, 30000);  // clipped to the picture
    p.Line(HUGE_VAL, 0, 10, 10);
    p.Circle(500, 500, 1e12);
    QVERIFY(p.Pixel(500, 500) != 0xFFFFFFFFu);
  }

  // Blended lines keep one pixel's weight: a line on a pixel row is exact,
  // a line between two rows shares its ink between them.
  void lineWeight_data() {
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("ink");
    QTest::newRow("on a row") << 500.0 << 1 << 1.0;
    QTest::newRow("between rows") << 500.5 << 2 << 1.0;
  }
  void lineWeight() {
    QFETCH(double, y);
    QFETCH(int, rows);
    QFETCH(double, ink);
    RasterSurface p;
    PixelScale(p);
    p.SetForeColor(0);
    p.Line(100, y, 900, y);
    const QImage img = View(p);
    int n = 0;
    double sum = 0;
    for (int r = 490; r < 510; ++r)
      if (img.pixel(500, r) != qRgb(255, 255, 255)) ++n, sum += (255 - qGray(img.pixel(500, r))) / 255.0;
    QCOMPARE(n, rows);
    QVERIFY(std::abs(sum - ink) < 0.02);
  }



  // A polyline's segments meet without a doubled pixel: a straight line
  // drawn in many pieces is as even as one drawn at once.
  void piecesJoinEvenly() {
    RasterSurface p;
    PixelScale(p);
    p.SetForeColor(Rgb(0, 0, 200));
    p.SetVertexMerging(false);
    p.MoveTo(100, 100.3);
    for (int x = 110; x <= 900; x += 10) p.LineTo(x + 0.37, 100.3 + (x - 100) * 0.2);
    const QImage img = View(p);
    for (int x = 120; x < 880; ++x) {
      double ink = 0;
      for (int y = 90; y < 280; ++y) ink += (255 - qRed(img.pixel(x, y))) / 255.0;
      QVERIFY2(ink > 0.95 && ink < 1.1, qPrintable(QString("column %1: %2").arg(x).arg(ink)));
    }
  }



  // Sizes, widths and heights as the window's toolkit measures Arial.
  void textMetricsMatchTheToolkit_data() {
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("text");
    QTest::newRow("legend") << 8.0 << false << "Range = 20000 km";
    QTest::newRow("labels") << 6.0 << false << "JP 83 120";
    QTest::newRow("bold") << 10.0 << true << "Center = 63.27 N / 17.46 E";
    QTest::newRow("odd size") << 7.5 << false << "AVWAY";
    // Accented letters are composite glyphs, measured without loading them.
    QTest::newRow("accents") << 9.0 << false << QString::fromUtf8("Ærø, Ålesund, São Tomé, Zürich");
  }
  void textMetricsMatchTheToolkit() {
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(QString, text);
    RasterSurface p;
    p.SetScale(-1200, 1200, 1200, -1200);  // 2.4 km a pixel, y up
    p.SetFont("Arial", points, bold);
    QImage ref(10, 10, QImage::Format_RGB32);
    ref.setDotsPerMeterX(3780);
    ref.setDotsPerMeterY(3780);
    QFont f("Arial");
    f.setPointSizeF(points);
    f.setBold(bold);
    const QFontMetricsF m(f, &ref);
    const std::string utf8 = text.toStdString();
    QVERIFY(p.FontError().empty());
    QCOMPARE(p.TextWidth(utf8) / 2.4, m.horizontalAdvance(text));
    QCOMPARE(-p.TextHeight(utf8) / 2.4, m.height());
  }

  void printMovesDownOneLine() {
    RasterSurface p, plain;
    for (RasterSurface* s : {&p, &plain}) {
      s->SetScale(-1200, 1200, 1200, -1200);
      s->SetFont("Arial", 8, false);
    }
    // Text made ready ahead (here and a fraction of a pixel off) draws
    // nothing, and prints as without it.
    const std::vector<uint32_t> blank = Copy(p.Pixels());
    p.PrepareText(-1000, "Range");
    p.PrepareText(-999.3, "Range");
    QVERIFY(Copy(p.Pixels()) == blank);
    const double h = p.TextHeight("Range");
    QVERIFY(h < 0);
    p.MoveTo(-1000, -900);
    p.Print("Range");
    plain.MoveTo(-1000, -900);
    plain.Print("Range");
    QVERIFY(Copy(p.Pixels()) == Copy(plain.Pixels()));
    QCOMPARE(p.CurrentX(), -1000.0);
    QCOMPARE(p.CurrentY(), -900.0 + h);
    // The letters are there, below and right of the start.
    const QImage img = View(p);
    const int x0 = int(p.DeviceX(-1000)), y0 = int(p.DeviceY(-900));
    int inked = 0;
    for (int y = y0; y < y0 + 12; ++y) inked += Painted(img, y, x0, x0 + 40);
    QVERIFY(inked > 30);
    QCOMPARE(Painted(img, y0 - 1, x0 - 5, x0 + 40) + Painted(img, y0 + 14, x0 - 5, x0 + 40), 0);
  }


  // Without its font files text measures nothing and draws nothing, and
  // says why; lines still draw.
  void missingFontIsReported() {
    RasterSurface p(96, "no-such-font-folder");
    PixelScale(p);
    p.SetFont("Arial", 8, false);
    QCOMPARE(p.TextWidth("Range"), 0.0);
    p.MoveTo(10, 10);
    p.Print("Range");
    QVERIFY(QString::fromStdString(p.FontError()).contains("fonts-liberation"));
    p.SetForeColor(0);
    p.Line(0, 50, 100, 50);
    QCOMPARE(p.Pixel(50, 50), 0xFF000000u);
  }

  void utf8Decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<uint>>("codes");
    QTest::newRow("ascii") << QByteArray("A1") << QList<uint>{'A', '1'};
    QTest::newRow("degree sign") << QByteArray("\xC2\xB0N") << QList<uint>{0xB0, 'N'};
    QTest::newRow("cut sequence") << QByteArray("\xE2\x82") << QList<uint>{0xFFFD, 0xFFFD};
    QTest::newRow("stray continuation") << QByteArray("\x80x") << QList<uint>{0xFFFD, 'x'};
  }
  void utf8Decoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<uint>, codes);
    const std::vector<uint32_t> got = RasterFonts::Decode(bytes.toStdString());
    QCOMPARE(QList<uint>(got.begin(), got.end()), codes);
  }

  // Runs traced ahead on another thread draw what the caller's own tracing
  // draws, whether or not each goes on from the run the tracer traced
  // before it: runs cut inside lines, lifts, points off the device, many
  // vertices to a pixel, and the dotted pen's travel.
  void tracedAheadDrawsAsTracedHere_data() {
    QTest::addColumn<bool>("dotted");
    QTest::addColumn<int>("traceEvery");  // every n-th run is traced ahead
    QTest::addColumn<int>("elsewhere");   // runs of another walk the tracer traces first
    QTest::newRow("each run after the last") << false << 1 << 0;
    QTest::newRow("every other run traced here") << false << 2 << 0;
    QTest::newRow("tracer started elsewhere") << false << 1 << 3;
    QTest::newRow("dotted, each run after the last") << true << 1 << 0;
    QTest::newRow("dotted, every third run traced here") << true << 3 << 2;
  }
  void tracedAheadDrawsAsTracedHere() {
    QFETCH(bool, dotted);
    QFETCH(int, traceEvery);
    QFETCH(int, elsewhere);
    auto walk = [](double phase) {
      std::vector<PlotPoint> w;
      for (int i = 0; i < 12 * 1024; ++i) {
        const double t = i + phase;
        w.push_back({500 + 350 * std::sin(t * 0.0021) + 2 * std::sin(t * 0.9),
                     500 + 350 * std::sin(t * 0.0013 + 1) + 2 * std::cos(t * 0.7), i % 677 == 0});
        if (i % 1499 == 1498) w.back().x = 1e7;  // beyond the device's range
      }
      return w;
    };
    const std::vector<PlotPoint> points = walk(0), other = walk(5000);
    // Runs of 1 to 1024 points.
    std::vector<std::pair<size_t, size_t>> runs;
    const size_t lengths[] = {1024, 700, 1, 64, 65, 1000, 3, 1024, 129};
    for (size_t at = 0, k = 0; at < points.size(); ++k) {
      const size_t n = std::min(lengths[k % std::size(lengths)], points.size() - at);
      runs.push_back({at, n});
      at += n;
    }
    std::vector<uint32_t> pictures[2];
    for (bool ahead : {false, true}) {
      RasterSurface p;
      p.SetThreaded(true);
      PixelScale(p);
      p.SetForeColor(0x203040);
      if (dotted) p.SetPenStyle(PenStyle::Dot);
      std::vector<std::unique_ptr<TracedRun>> traced(runs.size());
      if (ahead) {
        std::unique_ptr<RunTracer> tracer = p.NewTracer();
        QVERIFY(tracer);
        std::thread thread([&] {
          const std::unique_ptr<TracedRun> scratch = tracer->NewRun();
          bool pen = true;
          for (int k = 0; k < elsewhere; ++k) pen = tracer->Trace(other.data() + 1024 * k, 1024, pen, *scratch);
          for (size_t k = 0; k < runs.size(); k += size_t(traceEvery)) {
            traced[k] = tracer->NewRun();
            pen = tracer->Trace(points.data() + runs[k].first, runs[k].second, pen, *traced[k]);
          }
        });
        thread.join();
      }
      bool penUp = true;
      for (size_t k = 0; k < runs.size(); ++k) {
        const PlotPoint* run = points.data() + runs[k].first;
        if (traced[k]) {
          QVERIFY(p.PlotRunTraced(run, runs[k].second, *traced[k], penUp));
        } else {
          p.PlotRun(run, runs[k].second, penUp);
        }
      }
      pictures[ahead] = Copy(p.Pixels());
    }
    const auto white = std::count(pictures[0].begin(), pictures[0].end(), 0xFFFFFFFFu);
    QVERIFY(white < std::ptrdiff_t(pictures[0].size()) - 5000);  // the walk is drawn
    QVERIFY(pictures[0] == pictures[1]);
  }

  // A tracer that reached the caller's anchor and tip with a vertex left
  // out between them that the caller kept out of its polyline: from there
  // on the two would merge differently, so the caller traces the run itself.
  void tracedAheadKeepsTheCallersMerging() {
    std::vector<uint32_t> pictures[2];
    for (bool ahead : {false, true}) {
      RasterSurface p;
      p.SetThreaded(true);
      PixelScale(p);
      p.SetForeColor(0);
      const PlotPoint drawn[] = {{100, 100, true}, {110, 100, false}};
      // (105, 100.09) lies within 0.1 px of the line to (110, 100) and
      // not of the line to (120, 99.9), which passes (110, 100) closely.
      const PlotPoint traced[] = {{100, 100, true}, {105, 100.09, false}, {110, 100, false}};
      const PlotPoint next[] = {{120, 99.9, false}, {140, 110, false}};
      bool penUp = true;
      if (ahead) {
        std::unique_ptr<RunTracer> tracer = p.NewTracer();
        QVERIFY(tracer);
        const std::unique_ptr<TracedRun> first = tracer->NewRun(), other = tracer->NewRun(), run = tracer->NewRun();
        // The first run is traced here (nothing queued yet), and lent to
        // no drawing thread.
        tracer->Trace(drawn, 2, true, *first);
        QVERIFY(p.PlotRunTraced(drawn, 2, *first, penUp));
        const bool pen = tracer->Trace(traced, 3, true, *other);
        tracer->Trace(next, 2, pen, *run);
        QVERIFY(p.PlotRunTraced(next, 2, *run, penUp));
      } else {
        p.PlotRun(drawn, 2, penUp);
        p.PlotRun(next, 2, penUp);
      }
      pictures[ahead] = Copy(p.Pixels());
    }
    QVERIFY(pictures[0] == pictures[1]);
  }

  // Points drawn on the second thread give the very same picture, with
  // every other operation in between in its place.
  void drawingThreadChangesNothing() {
    if (!QFile::exists(VORNEL_BUILD_DIR "/mapper.pnt")) QSKIP("no map data in the build folder");
    std::vector<uint32_t> pictures[2];
    for (bool threaded : {false, true}) {
      SettingsRecord set;
      set.LinesFieldsSquares = kTrue;
      set.SquareFigures = 1;
      RasterSurface picture(96);
      picture.SetThreaded(threaded);
      MapPainter painter(picture);
      RunState run;
      RunObserver observer;
      DrawContext ctx(set, painter, run, observer, RunOptions{}, VORNEL_BUILD_DIR);
      RunDrawing(ctx);
      // Queued points, then a line from the current point.
      const PlotPoint pts[] = {{0, 0, true}, {5000, 3000, false}, {7000, -2000, false}};
      bool penUp = true;
      picture.PlotRun(pts, 3, penUp);
      picture.LineTo(-9000, -9000);
      QCOMPARE(picture.CurrentX(), -9000.0);
      // A font chosen in the middle of a polyline ends it there, and text
      // lies over the lines queued before it.
      picture.LineTo(-3000, 6000);
      picture.SetFont("Arial", 14, true);
      picture.LineTo(-2000, -6000);
      picture.MoveTo(-6000, 2000);
      picture.Print("Vornel 59");
      pictures[threaded] = Copy(picture.Pixels());
    }
    QVERIFY(pictures[0] == pictures[1]);
  }

  // Readying pages and glyphs ahead of a drawing keeps the font in use:
  // the picture is the one drawn without it.
  void preparingChangesNothing() {
    std::vector<uint32_t> pictures[2];
    for (bool prepared : {false, true}) {
      RasterSurface p;
      PixelScale(p);
      p.SetForeColor(0);
      p.SetFont("Arial", 14, true);
      p.MoveTo(100, 100);
      p.Print("Vornel 59");
      if (prepared) {
        p.PrepareDrawing();
        p.PrepareGlyphs("Arial", 8, false, "0123456789 Vornel\u00B0");
      }
      p.MoveTo(100, 300);
      p.Print("Vornel 59");
      p.LineTo(900, 900);
      pictures[prepared] = Copy(p.Pixels());
    }
    QVERIFY(pictures[0] == pictures[1]);
  }

  // A look while the drawing thread draws shows every colour laid so far,
  // not the one still being drawn, and inverted pixels at once; the
  // picture drawn after it is the one drawn without looks.
  void lookShowsWhatIsLaid() {
    std::vector<uint32_t> pictures[2];
    for (bool looks : {false, true}) {
      RasterSurface p;
      PixelScale(p);
      p.SetThreaded(true);
      auto row = [&p](double y) {
        PlotPoint pts[200];
        for (int i = 0; i < 200; ++i) pts[i] = {100 + 4.0 * i, y, i == 0};
        bool penUp = true;
        p.PlotRun(pts, 200, penUp);
      };
      auto look = [&p] {
        const std::span<const uint32_t> px = p.DrawnPixels();
        const int w = p.DeviceWidth(), h = p.DeviceHeight();
        return QImage(reinterpret_cast<const uchar*>(px.data()), w, h, w * 4, QImage::Format_RGB32).copy();
      };
      p.SetForeColor(0x0000FF);
      row(100);
      p.SetForeColor(0x00FF00);  // the red goes onto the pixels in turn
      row(300);
      if (looks) {
        const QImage seen = look();
        QCOMPARE(Painted(seen, 100, 0, 1000), 797);
        QCOMPARE(Painted(seen, 300, 0, 1000), 0);
      }
      p.SetDrawMode(DrawMode::Invert);
      row(500);
      if (looks) {
        const QImage seen = look();
        QCOMPARE(Painted(seen, 300, 0, 1000), 797);
        QVERIFY(Painted(seen, 500, 0, 1000) > 700);  // all but the segment that waits for the next point
      }
      p.SetDrawMode(DrawMode::Copy);
      row(700);
      pictures[looks] = Copy(p.Pixels());
    }
    QVERIFY(pictures[0] == pictures[1]);
  }

};

QTEST_MAIN(TestRenderRaster)
#include "test_render_raster.moc"
