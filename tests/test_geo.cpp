#include <QTest>

#include <cmath>

#include "geo/constants.h"
#include "geo/locator.h"
#include "geo/numbers.h"
#include "geo/projection.h"

using namespace vornel;

namespace {

MapState Home(double lat, double lon) {
  MapState s;
  s.Settings.CenterLat = static_cast<float>(lat);
  s.Settings.CenterLon = static_cast<float>(lon);
  s.SetHomeFromSettings();
  return s;
}

// The place `km` away from home at `bearingDeg`, on the same sphere.
void Destination(const MapState& s, double bearingDeg, double km, double& lat, double& lon) {
  double p1 = s.HomeLat, l1 = s.HomeLon, t = bearingDeg * RadPerDeg, d = km / EarthRadiusKm;
  double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(t));
  double l2 = l1 + std::atan2(std::sin(t) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
  lat = p2 * DegPerRad;
  lon = std::remainder(l2 * DegPerRad, 360.0);
}

}  // namespace

class TestGeo : public QObject {
  Q_OBJECT
 private slots:
  void latLonToLocator_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("locator");
    QTest::newRow("home") << 63.27 << 17.46 << "JP83RG";
    QTest::newRow("origin") << 0.0 << 0.0 << "JJ00AA";
    QTest::newRow("180 wraps to A") << 0.0 << 180.0 << "AJ00AA";
    QTest::newRow("south-west corner") << -90.0 << -180.0 << "AA00AA";
    QTest::newRow("north pole") << 90.0 << 0.0 << "JS00AA";
    QTest::newRow("sub-square centre") << 63.2708333333 << 17.4583333333 << "JP83RG";
    QTest::newRow("southern, western") << -33.9 << -70.6 << "FF46QC";
    // On a sub-square edge: 109.75 degrees east of 180 W is 21 sub-squares
    // into square 4, which repeated multiplication puts a hair short of.
    QTest::newRow("sub-square edge, longitude") << -33.5 << -70.25 << "FF46VM";
    QTest::newRow("sub-square edge, latitude") << 10.125 << 0.0 << "JK00AD";
    QTest::newRow("square edge") << 45.0 << 2.0 << "JN15AA";
  }
  void latLonToLocator() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, locator);
    QCOMPARE(QString::fromStdString(LatLonToLocator(lat, lon)), locator);
  }

  void locatorToLatLon_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("home") << "JP83RG" << false << 63.2708333333 << 17.4583333333;
    QTest::newRow("lower case") << "jp83rg" << false << 63.2708333333 << 17.4583333333;
    QTest::newRow("first") << "AA00AA" << false << -89.9791666667 << -179.9583333333;
    QTest::newRow("last") << "RR99XX" << false << 89.9791666667 << 179.9583333333;
    QTest::newRow("longer text") << "JP83RGXX" << false << 63.2708333333 << 17.4583333333;
    QTest::newRow("field S") << "SP83RG" << true << 0.0 << 0.0;
    QTest::newRow("letter in square") << "JP8ARG" << true << 0.0 << 0.0;
    QTest::newRow("sub-square Y") << "JP83YG" << true << 0.0 << 0.0;
    QTest::newRow("slash") << "JP/3RG" << true << 0.0 << 0.0;
    QTest::newRow("blank") << "JP8 RG" << true << 0.0 << 0.0;
    QTest::newRow("four characters") << "JO65" << true << 0.0 << 0.0;
    QTest::newRow("empty") << "" << true << 0.0 << 0.0;
  }
  void locatorToLatLon() {
    QFETCH(QString, text);
    QFETCH(bool, invalid);
    QFETCH(double, lat);
    QFETCH(double, lon);
    std::string t = text.toStdString();
    double outLat = 123, outLon = 456;
    bool bad = false;
    LocatorToLatLon(outLat, outLon, t, bad);
    QCOMPARE(bad, invalid);
    QCOMPARE(QString::fromStdString(t), text.toUpper());
    if (invalid) {
      QCOMPARE(outLat, 123.0);  // left unchanged
      QCOMPARE(outLon, 456.0);
    } else {
      QVERIFY(std::fabs(outLat - lat) < 1e-9);
      QVERIFY(std::fabs(outLon - lon) < 1e-9);
      QCOMPARE(LatLonToLocator(outLat, outLon), t.substr(0, 6));
    }
  }

  void parseNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("after");
    QTest::newRow("decimal comma") << "63,27" << 63.27 << "63.27";
    QTest::newRow("negative comma") << "-17,5" << -17.5 << "-17.5";
    QTest::newRow("two commas") << "1,234,5" << 1.234 << "1.234.5";
    QTest::newRow("letters") << "abc" << 0.0 << "abc";
    QTest::newRow("empty") << "" << 0.0 << "";
    QTest::newRow("blanks inside") << "  1 2.5 " << 12.5 << "  1 2.5 ";
    QTest::newRow("tab and line feed") << "\t-4\n2" << -42.0 << "\t-4\n2";
    QTest::newRow("trailing text") << "12abc" << 12.0 << "12abc";
    // Only blanks, tabs and line feeds are passed over; a carriage return is not.
    QTest::newRow("carriage return ends it") << "5\r3" << 5.0 << "5\r3";
    QTest::newRow("carriage return first") << "\r5" << 0.0 << "\r5";
    QTest::newRow("plus sign") << "+7" << 7.0 << "+7";
    QTest::newRow("leading point") << "-.5" << -0.5 << "-.5";
    QTest::newRow("exponent E") << "1E3" << 1000.0 << "1E3";
    QTest::newRow("exponent D") << "2.5D-2" << 0.025 << "2.5D-2";
    QTest::newRow("exponent without digits") << "4E" << 4.0 << "4E";
    QTest::newRow("hex") << "&HFF" << 255.0 << "&HFF";
    QTest::newRow("octal") << "&o17" << 15.0 << "&o17";
    QTest::newRow("sign only") << "-" << 0.0 << "-";
  }
  void parseNumber() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, after);
    std::string t = text.toStdString();
    QCOMPARE(ParseNumber(t), value);
    QCOMPARE(QString::fromStdString(t), after);
  }

  void formatNumber_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << 63.27 << "##0.00" << "63.27";
    QTest::newRow("padded decimals") << 5.0 << "##0.00" << "5.00";
    QTest::newRow("zero keeps its digit") << 0.0 << "##0.00" << "0.00";
    QTest::newRow("half away from zero") << 0.125 << "##0.00" << "0.13";
    QTest::newRow("whole half up") << 2.5 << "##0" << "3";
    QTest::newRow("whole half negative") << -2.5 << "##0" << "-3";
    QTest::newRow("bearing 359.6") << 359.6 << "##0" << "360";
    QTest::newRow("no separators") << 1234567.0 << "##0" << "1234567";
    QTest::newRow("small negative is zero") << -0.2 << "##0" << "0";
    QTest::newRow("hashes drop zero") << 0.3 << "#####" << "";
    QTest::newRow("hashes round up") << 0.5 << "#####" << "1";
    QTest::newRow("miles of range") << 20000 / 1.6043 << "#####" << "12466";
    QTest::newRow("literal suffix") << 5000.0 << "##### km/ " << "5000 km/ ";
    QTest::newRow("four decimals") << 63.2708333 << "##0.0000" << "63.2708";
    QTest::newRow("optional decimals") << 12.5 << "####.##" << "12.5";
    QTest::newRow("optional decimals none") << 12.0 << "####.##" << "12";
  }
  void formatNumber() {
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatNumber(value, pattern.toStdString())), text);
  }

  void pointAtHomeIsNotDrawnAndKeepsPens() {
    MapState s = Home(63.27, 17.46);
    double lat, lon;
    for (double km : {0.0, 1.0}) {
      s.PenUp = 0;
      s.PrnPenUp = 0;
      Destination(s, 30, km, lat, lon);
      int flag = 0;
      ProjectPoint(s, lat, lon, flag);
      QCOMPARE(flag, 999);
      QCOMPARE(s.PenUp, 0);
      QCOMPARE(s.PrnPenUp, 0);
    }
    Destination(s, 30, 3, lat, lon);
    int flag = 0;
    ProjectPoint(s, lat, lon, flag);
    QCOMPARE(flag, 0);
    // k is rounded to 32 bits, so distances this close to home come in steps
    // of about a kilometre.
    QVERIFY(std::fabs(std::hypot(s.ProjX, s.ProjY) - 3) < 0.25);
  }

  void directions() {
    MapState s = Home(63.27, 17.46);
    int flag = 0;
    ProjectPoint(s, 70, 17.46, flag);  // due north
    QCOMPARE(flag, 0);
    // The 32-bit k leaves the bearing of a point due north a hair off zero.
    QVERIFY(std::fabs(s.ProjX) < 2);
    QVERIFY(s.ProjY > 700);
    QVERIFY(s.Azimuth() < 3e-3 || s.Azimuth() > 2 * Pi - 3e-3);
    ProjectPoint(s, 80, 17.46, flag);
    QCOMPARE(s.Azimuth(), 0.0);
    ProjectPoint(s, 50, 17.46, flag);  // due south
    QCOMPARE(s.Azimuth(), Pi);
    QVERIFY(s.ProjY < -1400);
    ProjectPoint(s, 63.27, 17.3, flag);  // a little west
    QVERIFY(s.Azimuth() > 3 * Pi / 2 && s.Azimuth() < 2 * Pi);
    QVERIFY(s.ProjX < 0);
    ProjectPoint(s, 70, 60, flag);  // north-east
    QVERIFY(s.Azimuth() > 0 && s.Azimuth() < Pi / 2);
  }

  void limitsLiftBothPens() {
    MapState s = Home(63.27, 17.46);
    double lat, lon;
    // Range 20000 at the start of a run: the cosine limit removes the cap
    // around the antipode before the distance test.
    s.Settings.RangeKm = 20000;
    s.CosLimit = (20001.0 - 20000) / 100000 - 0.99;
    s.MaxDist = 1.1 * std::sqrt(2.0) * 1.2 * 20000;
    Destination(s, 100, 19500, lat, lon);
    int flag = 0;
    s.PenUp = s.PrnPenUp = 0;
    ProjectPoint(s, lat, lon, flag);
    QCOMPARE(flag, 999);
    QCOMPARE(s.PenUp, 1);
    QCOMPARE(s.PrnPenUp, 1);
    Destination(s, 100, 18900, lat, lon);
    flag = 0;
    ProjectPoint(s, lat, lon, flag);
    QCOMPARE(flag, 0);
    // Range 1000 with the rim off: MaxDist is about 1867 km.
    s.Settings.RangeKm = 1000;
    s.CosLimit = (20001.0 - 1000) / 100000 - 0.99;
    s.MaxDist = 1.1 * std::sqrt(2.0) * 1.2 * 1000;
    Destination(s, 200, 2000, lat, lon);
    flag = 0;
    s.PenUp = s.PrnPenUp = 0;
    ProjectPoint(s, lat, lon, flag);
    QCOMPARE(flag, 999);
    QCOMPARE(s.PenUp, 1);
    QCOMPARE(s.PrnPenUp, 1);
    Destination(s, 200, 1850, lat, lon);
    flag = 0;
    ProjectPoint(s, lat, lon, flag);
    QCOMPARE(flag, 0);
    QVERIFY(std::fabs(std::hypot(s.ProjX, s.ProjY) - 1850) < 0.5);
  }

  void clampModePutsFarPointsOnTheRim() {
    MapState s = Home(63.27, 17.46);
    s.Settings.RangeKm = 5000;
    s.MaxDist = 100;  // clamp mode ignores it
    double lat, lon;
    Destination(s, 45, 9000, lat, lon);
    int flag = -1;
    ProjectPoint(s, lat, lon, flag);
    QCOMPARE(flag, -1);
    QVERIFY(std::fabs(s.ProjX - 5000 * std::sin(Pi / 4)) < 0.5);
    QVERIFY(std::fabs(s.ProjY - 5000 * std::cos(Pi / 4)) < 0.5);
    QVERIFY(std::fabs(s.Azimuth() - Pi / 4) < 1e-4);
  }

  void antipodeWithoutCosineLimitIsNotDrawn() {
    MapState s = Home(63.27, 17.46);
    s.CosLimit = -1;
    s.MaxDist = 32000;
    for (int flagIn : {0, -1}) {
      int flag = flagIn;
      s.PenUp = s.PrnPenUp = 0;
      ProjectPoint(s, -63.27, 17.46 - 180, flag);
      QCOMPARE(flag, 999);
      QCOMPARE(s.PenUp, 1);
      QVERIFY(std::isfinite(s.ProjX) && std::isfinite(s.ProjY));
    }
  }

  void distanceAndBearing() {
    MapState s = Home(63.27, 17.46);
    DistBear zero = DistanceBearing(s, 0, 0);
    QCOMPARE(FormatNumber(zero.DistanceKm, "#####"), std::string("7183"));
    QCOMPARE(FormatNumber(zero.BearingDeg, "##0"), std::string("199"));
    DistBear anti = DistanceBearing(s, -63.27, 17.46 - 180);
    QVERIFY(std::fabs(anti.DistanceKm - 20016) < 1);
    QVERIFY(std::isfinite(anti.BearingDeg));
    DistBear home = DistanceBearing(s, s.HomeLat * DegPerRad, s.HomeLon * DegPerRad);
    QCOMPARE(home.DistanceKm, 0.0);
    QCOMPARE(home.BearingDeg, 0.0);
    DistBear west = DistanceBearing(s, 63.27, 10);
    QVERIFY(west.BearingDeg > 180 && west.BearingDeg < 360);
  }
};

QTEST_APPLESS_MAIN(TestGeo)
#include "test_geo.moc"
