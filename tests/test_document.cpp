// The mouse readout and the map document: real drawing runs on a temporary
// folder with a tiny outline file.
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>

#include "document/map_document.h"
#include "document/readout.h"
#include "geo/projection.h"
#include "io/files.h"
#include "render/outline_file.h"
#include "tests/qimage_bitmaps.h"
#include "tests/app_fixtures.h"

using namespace vornel;
using namespace vornel::test;

namespace {

// Home as the idle map has it: no distance limit, the idle cosine limit.
Projection Home(double lat, double lon) {
  Projection p = Projection::FromDegrees(lat, lon);
  p.SetMaxDist(32000);
  p.SetCosLimit(-0.9999);
  return p;
}

QString Text(const std::optional<std::string>& t) { return QString::fromStdString(t.value_or("<none>")); }
QString FirstLine(const std::optional<std::string>& t) { return Text(t).split('\n').first(); }

// Angle difference in degrees, across the date line.
double LonDiff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }


// Watches a run and writes down what reaches it, with the document's busy
// state at each milestone.
class LogObserver : public RunObserver {
 public:
  explicit LogObserver(MapDocument& doc) : doc_(doc) {}
  QStringList log;
  std::function<void()> onEvents;  // runs inside each event pass

  void SetStatus(const std::string& utf8) override { log << "status " + QString::fromStdString(utf8); }
  void ProcessEvents() override {
    log << Busy("events");
    if (onEvents) onEvents();
  }
  void Phase(const char* name) override { log << "phase " + QString::fromUtf8(name); }
  void RunStarting() override { log << Busy("starting"); }
  void RunStarted() override { log << Busy("started"); }
  void PageComplete() override { log << Busy("page"); }
  void RunEnded() override { log << Busy("ended"); }

  QStringList Starting(const QString& prefix) const {
    QStringList s;
    for (const QString& l : log)
      if (l.startsWith(prefix)) s << l;
    return s;
  }

 private:
  QString Busy(const char* what) const { return QString(what) + (doc_.Busy() ? " busy" : " idle"); }
  MapDocument& doc_;
};

// A document on its own folder: the settings file created with the
// defaults, then a 2500 km map without meridians, so that the state
// outline is the first layer with a checkpoint. 1000 pixels for +-3000 km.
struct Fixture {
  QTemporaryDir dir;
  MapDocument doc{dir.path().toStdString(), 96};
  explicit Fixture(bool withOutline = true) {
    if (withOutline) QVERIFY(WriteOutlineFile(JoinPath(dir.path().toStdString(), "state.pnt"), StateFixture()));
    QVERIFY(doc.OpenSettingsFile());
    doc.Settings().RangeKm = 2500;
    doc.Settings().LinesMeridians = kFalse;
  }
  bool Run(RunObserver& o) { return doc.RunDrawing(o, RunOptions{}); }
};

// Pixel (800, 100) of a 1000-pixel picture is 300 right of and 400 above
// the centre: 3000 km at 37 degrees on a +-3000 km map.
constexpr double kPx = 800, kPy = 100;

}  // namespace

class TestDocument : public QObject {
  Q_OBJECT
 private slots:
  // ---- the readout text ----

  void readoutFirstLine_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("miles");
    QTest::addColumn<QString>("first");  // first line; "<none>" = no change
    QTest::newRow("north-east") << 3000.0 << 4000.0 << false << "Mouse: 5000 km/ 37°";
    QTest::newRow("south-west") << -3000.0 << -4000.0 << false << "Mouse: 5000 km/ 217°";
    QTest::newRow("north-west") << -4000.0 << 3000.0 << false << "Mouse: 5000 km/ 307°";
    QTest::newRow("just below west") << -100.0 << -0.01 << false << "Mouse: 100 km/ 270°";
    QTest::newRow("due south-east") << 100.0 << -100.0 << false << "Mouse: 141 km/ 135°";
    QTest::newRow("below half a km") << 0.3 << 0.3 << false << "Mouse:  km/ 45°";
    QTest::newRow("20000 km") << 12000.0 << 16000.0 << false << "Mouse: 20000 km/ 37°";
    QTest::newRow("past 20001 km") << 12001.0 << 16001.0 << false << "";
    QTest::newRow("map corner") << 24000.0 << 24000.0 << false << "";
    QTest::newRow("on the x axis") << 5000.0 << 0.0 << false << "<none>";
    QTest::newRow("on the y axis") << 0.0 << -5000.0 << false << "<none>";
    QTest::newRow("miles") << 3000.0 << 4000.0 << true << "Mouse: 3107 mi/ 37°";
    QTest::newRow("miles past 20001 km") << 24000.0 << -24000.0 << true << "";
    QTest::newRow("miles on an axis") << 0.0 << 10.0 << true << "<none>";
  }
  void readoutFirstLine() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, miles);
    QFETCH(QString, first);
    const QStringList lines = Text(MouseReadout(Home(63.27, 17.46), !miles, x, y)).split('\n');
    QCOMPARE(lines.first(), first);
    // Kilometres add two lines with the place; miles and empty texts do not.
    const bool placeLines = !miles && !first.isEmpty() && first != "<none>";
    QCOMPARE(lines.size(), placeLines ? 3 : 1);
  }

  // The place lines name the pointed place: projecting it again gives the
  // pressed position back.
  void placeLinesNameThePointedPlace_data() {
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("hemispheres");
    QTest::newRow("home JP83RG") << 63.27 << 17.46 << 3000.0 << 4000.0 << "NE";
    QTest::newRow("south-west home") << -33.5 << -70.25 << -100.0 << -100.0 << "SW";
    QTest::newRow("across the date line") << 10.0 << 179.0 << 500.0 << -300.0 << "NW";
  }
  void placeLinesNameThePointedPlace() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, hemispheres);
    const Projection home = Home(homeLat, homeLon);
    const QStringList lines = Text(MouseReadout(home, true, x, y)).split('\n');
    QCOMPARE(lines.size(), 3);
    static const QRegularExpression lat(R"(^Lat: (\d{1,3}\.\d\d) ([NS])$)"), lon(R"(^Lon: (\d{1,3}\.\d\d) ([EW])$)");
    const auto mLat = lat.match(lines[1]), mLon = lon.match(lines[2]);
    QVERIFY2(mLat.hasMatch(), qPrintable(lines[1]));
    QVERIFY2(mLon.hasMatch(), qPrintable(lines[2]));
    QCOMPARE(mLat.captured(2) + mLon.captured(2), hemispheres);
    const double pLat = mLat.captured(1).toDouble() * (mLat.captured(2) == "N" ? 1 : -1);
    const double pLon = mLon.captured(1).toDouble() * (mLon.captured(2) == "E" ? 1 : -1);
    const Projected p = home.Project(pLat, pLon);
    QVERIFY(p.drawn);
    // Two decimals of a degree are about a kilometre.
    QVERIFY2(std::hypot(p.x - x, p.y - y) < 1.5, qPrintable(QString("%1 %2").arg(p.x).arg(p.y)));
  }

  void inverseUndoesProjection_data() {
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::newRow("JP83RG") << 63.27 << 17.46;
    QTest::newRow("equator, Greenwich") << 0.0 << 0.0;
    QTest::newRow("southern, western") << -33.5 << -70.25;
    QTest::newRow("next to the date line") << -40.0 << 179.5;
    QTest::newRow("near the pole") << 88.0 << -120.0;
  }
  void inverseUndoesProjection() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    const Projection home = Home(homeLat, homeLon);
    int points = 0;
    for (double lat = -80; lat <= 80; lat += 20) {
      for (double lon = -175; lon <= 180; lon += 35) {
        const Projected p = home.Project(lat, lon);
        if (!p.drawn) continue;
        const double d = std::hypot(p.x, p.y);
        // The projection works through 32-bit floats and snaps bearings
        // within a milliradian of due north or south onto the meridian.
        if (d < 50 || d > 19000 || std::fabs(std::sin(p.Azimuth())) < 0.01) continue;
        const GeoPoint g = home.Inverse(p.x, p.y);
        QVERIFY2(
            std::fabs(g.lat - lat) < 2e-3 && LonDiff(g.lon, lon) < 2e-3 / std::max(0.05, std::cos(lat * M_PI / 180)),
            qPrintable(QString("%1,%2 -> %3,%4").arg(lat).arg(lon).arg(g.lat).arg(g.lon)));
        QVERIFY(g.lon > -180 && g.lon <= 180);
        ++points;
      }
    }
    QVERIFY(points > 50);
  }

  void inverseAtKnownPlaces_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    // From the equator at Greenwich, a quarter of the circumference.
    const double quarter = M_PI / 2 * 6371.29;
    QTest::newRow("east: 90 E") << quarter << 0.0 << 0.0 << 90.0;
    QTest::newRow("west: 90 W") << -quarter << 0.0 << 0.0 << -90.0;
    QTest::newRow("north: the pole") << 0.0 << quarter << 90.0 << 0.0;
    QTest::newRow("home itself") << 0.0 << 0.0 << 0.0 << 0.0;
  }
  void inverseAtKnownPlaces() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, lat);
    QFETCH(double, lon);
    const GeoPoint g = Home(0, 0).Inverse(x, y);
    QCOMPARE_LT(std::fabs(g.lat - lat), 1e-6);
    if (std::fabs(lat) < 89) QCOMPARE_LT(std::fabs(g.lon - lon), 1e-6);  // any longitude at the pole
  }

  void pixelsToMapKm_data() {
    QTest::addColumn<double>("px");
    QTest::addColumn<double>("py");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // 1000 px for +-24000 km: 48 km a pixel, y up.
    QTest::newRow("top-left") << 0.0 << 0.0 << -24000.0 << 24000.0;
    QTest::newRow("centre") << 500.0 << 500.0 << 0.0 << 0.0;
    QTest::newRow("bottom-right") << 1000.0 << 1000.0 << 24000.0 << -24000.0;
    QTest::newRow("north-east") << 560.0 << 420.0 << 2880.0 << 3840.0;
  }
  void pixelsToMapKm() {
    QFETCH(double, px);
    QFETCH(double, py);
    QFETCH(double, x);
    QFETCH(double, y);
    const MapPoint p = PixelToMap(RunMapScale(20000), px, py, 1000, 1000);
    QCOMPARE(p.x, x);
    QCOMPARE(p.y, y);
  }

  // ---- the document ----

  // Milestones in order, busy only between the start and the end; the
  // status box cleared at both ends with the layer's progress between; the
  // layers in their fixed order; no page without a printer.
  void runReachesTheObserverInOrder() {
    Fixture f;
    f.doc.SetRangeChanged(true);
    LogObserver o(f.doc);
    QVERIFY(f.Run(o));
    const QStringList milestones = o.log.filter(QRegularExpression("^(starting|started|page|ended) "));
    QCOMPARE(milestones, (QStringList{"starting idle", "started busy", "ended idle"}));
    QCOMPARE(o.Starting("phase "), (QStringList{"phase Set-up", "phase Rim", "phase Heading lines", "phase Outlines",
                                                "phase Legend", "phase "}));
    QVERIFY(!o.Starting("events").isEmpty());
    QCOMPARE(o.Starting("events").filter("idle"), QStringList{});

    const qsizetype started = o.log.indexOf("started busy"), ended = o.log.indexOf("ended idle");
    const QStringList statuses = o.Starting("status ");
    QVERIFY(statuses.size() >= 3);
    QCOMPARE(statuses.first(), QString("status "));
    QCOMPARE(statuses.last(), QString("status "));
    QVERIFY(o.log.indexOf(statuses.first()) < started);
    QCOMPARE(o.log.lastIndexOf("status "), ended - 1);
    for (const QString& s : statuses.mid(1, statuses.size() - 2)) {
      QVERIFY2(QRegularExpression(R"(^status States \d{1,3} %$)").match(s).hasMatch(), qPrintable(s));
      QVERIFY(o.log.indexOf(s) > started && o.log.indexOf(s) < ended);
    }

    QVERIFY(!f.doc.Busy());
    QVERIFY(!f.doc.RangeChanged());
    QVERIFY(RedPixels(test::PictureImage(f.doc.Picture())) > 50);  // the outline is on the map
    // Limits back to the idle map's: nothing beyond the run's rim limit is
    // cut any more, and nearly the whole globe is drawn.
    QCOMPARE(f.doc.Proj().MaxDist(), 32000.0);
    QCOMPARE(f.doc.Proj().CosLimit(), -0.9999);
  }

  // The readout uses the scale of the last run, or of a later bitmap load;
  // a run drops a scale set before it. Before any run it uses the scale a
  // run at the current range would give.
  void readoutScale() {
    Fixture f(false);
    // Pixel (800, 100): 3000 km on +-3000 km, 600 km on +-600 km.
    QCOMPARE(FirstLine(f.doc.ReadoutAt(kPx, kPy)), QString("Mouse: 3000 km/ 37°"));
    f.doc.SetMapScale(RunMapScale(500));
    QCOMPARE(FirstLine(f.doc.ReadoutAt(kPx, kPy)), QString("Mouse: 600 km/ 37°"));

    RunObserver quiet;
    QVERIFY(f.Run(quiet));
    const std::optional<std::string> after = f.doc.ReadoutAt(kPx, kPy);
    QCOMPARE(Text(after).split('\n').size(), 3);
    QCOMPARE(FirstLine(after), QString("Mouse: 3000 km/ 37°"));
    // The place lines are those of the run's home.
    QCOMPARE(Text(after), Text(MouseReadout(Home(63.27, 17.46), true, 1800, 2400)));

    f.doc.SetMapScale(RunMapScale(500));
    QCOMPARE(FirstLine(f.doc.ReadoutAt(kPx, kPy)), QString("Mouse: 600 km/ 37°"));
    f.doc.ClearMapScale();
    QCOMPARE(FirstLine(f.doc.ReadoutAt(kPx, kPy)), QString("Mouse: 3000 km/ 37°"));

    // The run's range, not the settings' newer one, until the next run.
    f.doc.Settings().RangeKm = 5000;
    QCOMPARE(FirstLine(f.doc.ReadoutAt(kPx, kPy)), QString("Mouse: 3000 km/ 37°"));
    f.doc.Settings().RangeInKm = kFalse;
    QCOMPARE(Text(f.doc.ReadoutAt(kPx, kPy)), QString("Mouse: 1864 mi/ 37°"));
  }

  // A loaded picture keeps its own size, whatever size its record names,
  // and is scaled as a run scales a map of its range (without a companion,
  // the range in force, as the message asks the user to set it); a picture
  // that is not square is no map and changes nothing.
  void bitmapTakesItsOwnSize_data() {
    QTest::addColumn<bool>("companion");
    QTest::addColumn<int>("height");
    QTest::newRow("companion names another size") << true << 200;
    QTest::newRow("no companion") << false << 200;
    QTest::newRow("not square") << true << 150;
  }
  void bitmapTakesItsOwnSize() {
    QFETCH(bool, companion);
    QFETCH(int, height);
    Fixture f(false);
    RunObserver quiet;
    QVERIFY(f.Run(quiet));  // 2500 km on 1000 pixels
    SettingsRecord rec = f.doc.Settings();
    rec.RangeKm = 1000;
    rec.MapWindowSize = 9000;  // 600 pixels at 96 dpi
    const QString path = f.dir.filePath("m.bmp");
    QImage img(200, height, QImage::Format_RGB32);
    img.fill(qRgb(200, 30, 30));
    QVERIFY(SaveMapBitmapImage(path.toStdString(), rec, img));
    if (!companion) {
      QVERIFY(QFile::remove(f.dir.filePath("m.VRN")));
      f.doc.Settings().RangeKm = 1000;
    }
    const QImage before = PictureImage(f.doc.Picture());

    const MapDocument::BitmapLoad r = f.doc.LoadBitmap(path.toStdString());
    if (height != 200) {
      QVERIFY(!r.status);
      QVERIFY2(QString::fromStdString(r.status.message).contains("square"), r.status.message.c_str());
      QCOMPARE(PictureImage(f.doc.Picture()), before);
      QCOMPARE(f.doc.Settings().RangeKm, int16_t(2500));
      return;
    }
    QVERIFY2(r.status, r.status.message.c_str());
    QCOMPARE(PictureImage(f.doc.Picture()), img);
    // 12 km a pixel: (150, 50) is 600 km east and 600 km north of home.
    QCOMPARE(FirstLine(f.doc.ReadoutAt(150, 50)), QString("Mouse: 849 km/ 45°"));
  }

  // The DX readouts measure from the home put in force (at the range of the
  // settings) in the unit of the settings.
  void homeForTheDxReadouts() {
    Fixture f(false);
    f.doc.Settings().RangeKm = 2500;
    f.doc.Settings().RangeInKm = kFalse;
    f.doc.SetHome(0.5f, -1.25f);
    const DxHome home = f.doc.Home();
    QCOMPARE(home.homeLat, 0.5f);
    QCOMPARE(home.homeLon, -1.25f);
    QVERIFY(!home.inKm);
    QCOMPARE(f.doc.Proj().Range(), 2500.0);
  }

  void lineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("return") << "a\rb" << "a\nb";
    QTest::newRow("return and feed") << "a\r\nb" << "a\nb";
    QTest::newRow("feed stays") << "a\nb\n" << "a\nb\n";
    QTest::newRow("two returns") << "\r\ra\r" << "\n\na\n";
  }
  void lineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(WithLineBreaks(text.toStdString())), shown);
  }

  // Inside a checkpoint the readout is off, a second run is refused (also
  // after a stop request: the stopped run is still finishing), and the
  // document takes runs again once the first has returned.
  void noNestedRunInsideACheckpoint() {
    Fixture f;
    LogObserver outer(f.doc), inner(f.doc);
    int passes = 0;
    QList<bool> nested;
    outer.onEvents = [&] {
      if (++passes > 1) return;
      QCOMPARE(Text(f.doc.ReadoutAt(kPx, kPy)), QString("<none>"));
      nested << f.Run(inner);
      f.doc.RequestStop();
      nested << f.Run(inner);
    };
    QVERIFY(f.Run(outer));
    QCOMPARE(nested, (QList<bool>{false, false}));
    QCOMPARE(inner.log, QStringList{});
    QCOMPARE(outer.Starting("ended"), QStringList{"ended idle"});

    outer.onEvents = nullptr;
    QVERIFY(f.Run(outer));
    QCOMPARE(outer.Starting("ended").size(), 2);
  }

  // A stop request inside the outline layer's first checkpoint ends the
  // layers there: the picture is that of a map without the outline, legend
  // and scale bar included, and the run ends as a complete one does.
  void stopInsideACheckpointStillGivesTheLegend() {
    Fixture stopped;
    LogObserver o(stopped.doc);
    o.onEvents = [&] { stopped.doc.RequestStop(); };
    QVERIFY(stopped.Run(o));
    QCOMPARE(o.Starting("events").size(), 1);
    QCOMPARE(o.Starting("phase ").mid(3), (QStringList{"phase Outlines", "phase Legend", "phase "}));
    QCOMPARE(o.Starting("status States"), QStringList{});
    QCOMPARE(o.log.mid(o.log.size() - 3), (QStringList{"status ", "ended idle", "phase "}));
    QVERIFY(!stopped.doc.Busy());

    Fixture without(false);
    RunObserver quiet;
    QVERIFY(without.Run(quiet));
    const QImage img = test::PictureImage(stopped.doc.Picture());
    QCOMPARE(RedPixels(img), 0);
    QVERIFY(img == test::PictureImage(without.doc.Picture()));

    // The legend's corner is not empty: "Range = 2500 km" and the bar.
    const QImage corner = img.copy(0, 880, 400, 120);
    int dark = 0;
    for (int y = 0; y < corner.height(); ++y)
      for (int x = 0; x < corner.width(); ++x) dark += qGray(corner.pixel(x, y)) < 128;
    QVERIFY(dark > 50);
    // The "100 km" bar: 2 pixels wide at y = -0.97 R, from x = -R on.
    const QPoint bar(500 - 2500 / 6 + 8, qRound(500 + 0.97 * 2500 / 6));
    QVERIFY2(qGray(img.pixel(bar)) < 128 || qGray(img.pixel(bar + QPoint(0, 1))) < 128 ||
                 qGray(img.pixel(bar - QPoint(0, 1))) < 128,
             "no scale bar");
  }
};

QTEST_MAIN(TestDocument)
#include "test_document.moc"
