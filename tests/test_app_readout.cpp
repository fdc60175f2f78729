#include <QRegularExpression>
#include <QTest>
#include <cmath>

#include "app/readout.h"
#include "geo/projection.h"

using namespace vornel;

namespace {

MapState Home(double lat, double lon) {
  MapState s;
  s.Settings.CenterLat = float(lat);
  s.Settings.CenterLon = float(lon);
  s.SetHomeFromSettings();
  s.MaxDist = 32000;
  s.CosLimit = -0.9999;
  return s;
}

QString Text(const std::optional<std::string>& t) { return QString::fromStdString(t.value_or("<none>")); }

// Angle difference in degrees, across the date line.
double LonDiff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

}  // namespace

class TestAppReadout : public QObject {
  Q_OBJECT
 private slots:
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
    MapState s = Home(63.27, 17.46);
    s.Settings.RangeInKm = miles ? kFalse : kTrue;
    const QString text = Text(MouseReadout(s, x, y));
    const QStringList lines = text.split('\n');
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
    MapState s = Home(homeLat, homeLon);
    const QStringList lines = Text(MouseReadout(s, x, y)).split('\n');
    QCOMPARE(lines.size(), 3);
    static const QRegularExpression lat(R"(^Lat: (\d{1,3}\.\d\d) ([NS])$)"), lon(R"(^Lon: (\d{1,3}\.\d\d) ([EW])$)");
    const auto mLat = lat.match(lines[1]), mLon = lon.match(lines[2]);
    QVERIFY2(mLat.hasMatch(), qPrintable(lines[1]));
    QVERIFY2(mLon.hasMatch(), qPrintable(lines[2]));
    QCOMPARE(mLat.captured(2) + mLon.captured(2), hemispheres);
    const double pLat = mLat.captured(1).toDouble() * (mLat.captured(2) == "N" ? 1 : -1);
    const double pLon = mLon.captured(1).toDouble() * (mLon.captured(2) == "E" ? 1 : -1);
    int flag = 0;
    ProjectPoint(s, pLat, pLon, flag);
    QVERIFY(flag < 900);
    // Two decimals of a degree are about a kilometre.
    QVERIFY2(std::hypot(s.ProjX - x, s.ProjY - y) < 1.5, qPrintable(QString("%1 %2").arg(s.ProjX).arg(s.ProjY)));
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
    MapState s = Home(homeLat, homeLon);
    int points = 0;
    for (double lat = -80; lat <= 80; lat += 20) {
      for (double lon = -175; lon <= 180; lon += 35) {
        int flag = 0;
        ProjectPoint(s, lat, lon, flag);
        if (flag >= 900) continue;
        const double d = std::hypot(s.ProjX, s.ProjY);
        // The projection works through 32-bit floats and snaps bearings
        // within a milliradian of due north or south onto the meridian.
        if (d < 50 || d > 19000 || std::fabs(std::sin(s.Azimuth())) < 0.01) continue;
        const GeoPoint g = InverseProject(s, s.ProjX, s.ProjY);
        QVERIFY2(std::fabs(g.lat - lat) < 2e-3 && LonDiff(g.lon, lon) < 2e-3 / std::max(0.05, std::cos(lat * M_PI / 180)),
                 qPrintable(QString("%1,%2 -> %3,%4").arg(lat).arg(lon).arg(g.lat).arg(g.lon)));
        QVERIFY(g.lon > -180 && g.lon <= 180);
        ++points;
      }
    }
    QVERIFY(points > 50);
  }

  void inverseAtKnownPlaces() {
    // From the equator at Greenwich: 1/4 of the circumference east is 90 E.
    MapState s = Home(0, 0);
    const double quarter = M_PI / 2 * 6371.29;
    GeoPoint g = InverseProject(s, quarter, 0);
    QCOMPARE_LT(std::fabs(g.lat), 1e-6);
    QCOMPARE_LT(std::fabs(g.lon - 90), 1e-6);
    g = InverseProject(s, 0, quarter);  // straight north: the pole
    QCOMPARE_LT(std::fabs(g.lat - 90), 1e-6);
    g = InverseProject(s, 0, 0);  // home itself
    QCOMPARE_LT(std::fabs(g.lat) + std::fabs(g.lon), 1e-9);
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
};

QTEST_APPLESS_MAIN(TestAppReadout)
#include "test_app_readout.moc"
