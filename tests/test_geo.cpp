#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

#include "geo/constants.h"
#include "geo/locator.h"
#include "geo/numbers.h"
#include "geo/projection.h"

using namespace vornel;

namespace {

Projection Home(double lat, double lon) {
  // As the settings record holds home: degrees in 32-bit floats.
  return Projection::FromDegrees(static_cast<float>(lat), static_cast<float>(lon));
}

// The place `km` away from home at `bearingDeg`, on the same sphere.
void Destination(const Projection& p, double bearingDeg, double km, double& lat, double& lon) {
  double p1 = p.HomeLat(), l1 = p.HomeLon(), t = bearingDeg * RadPerDeg, d = km / EarthRadiusKm;
  double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(t));
  double l2 = l1 + std::atan2(std::sin(t) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
  lat = p2 * DegPerRad;
  lon = std::remainder(l2 * DegPerRad, 360.0);
}

// The angle between two bearings in radians, across 0 / 2 pi.
double AngleApart(double a, double b) {
  const double d = std::fabs(std::fmod(a - b, 2 * Pi));
  return std::min(d, 2 * Pi - d);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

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
    QTest::newRow("north pole") << 90.0 << 0.0 << "JR09AX";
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

  void locatorCentre_data() {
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
  void locatorCentre() {
    QFETCH(QString, text);
    QFETCH(bool, invalid);
    QFETCH(double, lat);
    QFETCH(double, lon);
    const std::optional<GeoPoint> centre = LocatorCentre(text.toStdString());
    QCOMPARE(!centre, invalid);
    if (!invalid) {
      QVERIFY(std::fabs(centre->lat - lat) < 1e-9);
      QVERIFY(std::fabs(centre->lon - lon) < 1e-9);
      QCOMPARE(QString::fromStdString(LatLonToLocator(centre->lat, centre->lon)), text.toUpper().left(6));
    }
  }

  // Fields, squares, sub-squares and extended squares give their centres;
  // every centre lies inside its own square.
  void gridSquareCentre_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("field") << "JP" << true << 65.0 << 10.0;
    QTest::newRow("square") << "JP83" << true << 63.5 << 17.0;
    QTest::newRow("sub-square") << "JP83RG" << true << 63.2708333333 << 17.4583333333;
    QTest::newRow("extended square") << "JP83RG47" << true << 63.28125 << 17.4541666667;
    QTest::newRow("lower case") << "fn31pr" << true << 41.7291666667 << -72.7083333333;
    QTest::newRow("south-west corner") << "AA00AA00" << true << -89.9979166667 << -179.9958333333;
    QTest::newRow("north-east corner") << "RR" << true << 85.0 << 170.0;
    QTest::newRow("one") << "J" << false << 0.0 << 0.0;
    QTest::newRow("three") << "JP8" << false << 0.0 << 0.0;
    QTest::newRow("seven") << "JP83RG4" << false << 0.0 << 0.0;
    QTest::newRow("ten") << "JP83RG47AB" << false << 0.0 << 0.0;
    QTest::newRow("field S") << "SP" << false << 0.0 << 0.0;
    QTest::newRow("letter in extension") << "JP83RG4A" << false << 0.0 << 0.0;
    QTest::newRow("sub-square Y") << "JP83YG47" << false << 0.0 << 0.0;
    QTest::newRow("empty") << "" << false << 0.0 << 0.0;
  }
  void gridSquareCentre() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, lat);
    QFETCH(double, lon);
    const std::string t = text.toStdString();
    const std::optional<GeoPoint> c = GridSquareCentre(t);
    QCOMPARE(bool(c), valid);
    if (!valid) return;
    QVERIFY2(std::fabs(c->lat - lat) < 1e-9, qPrintable(QString::number(c->lat, 'f', 10)));
    QVERIFY2(std::fabs(c->lon - lon) < 1e-9, qPrintable(QString::number(c->lon, 'f', 10)));
    const std::string loc = LatLonToLocator(c->lat, c->lon);
    QCOMPARE(QString::fromStdString(loc.substr(0, std::min<size_t>(6, t.size()))), text.left(6).toUpper());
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

  // Points placed at a known distance and bearing from home on the same
  // sphere must come back at that distance and bearing, or be rejected by
  // the limit the row sets. Limits are those a run or the idle map sets:
  // the world run's cosine limit (20001 - 20000) / 100000 - 0.99, the
  // corner limit 1.1 x sqrt(2) x 1.2 x range, the idle -0.9999.
  void projectsAtDistanceAndBearing_data() {
    QTest::addColumn<double>("cosLimit");
    QTest::addColumn<double>("maxDist");
    QTest::addColumn<double>("clampRange");  // 0: normal mode
    QTest::addColumn<double>("bearing");     // degrees
    QTest::addColumn<double>("km");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<bool>("lifts");
    QTest::addColumn<double>("atKm");   // where a drawn point lands
    QTest::addColumn<double>("tolKm");  // for position; k is a 32-bit float
    const double world = -0.98999, corner1000 = 1.1 * std::sqrt(2.0) * 1.2 * 1000;
    const double corner20000 = 1.1 * std::sqrt(2.0) * 1.2 * 20000, antipode = Pi * EarthRadiusKm;
    // Within about 1.56 km of home nothing is drawn and the pens stay down,
    // so a line through home joins its neighbours.
    QTest::newRow("at home") << world << corner20000 << 0.0 << 30.0 << 0.0 << false << false << 0.0 << 0.0;
    QTest::newRow("1 km from home") << world << corner20000 << 0.0 << 30.0 << 1.0 << false << false << 0.0 << 0.0;
    // Distances this close to home come in steps of about a kilometre.
    QTest::newRow("3 km from home") << world << corner20000 << 0.0 << 30.0 << 3.0 << true << false << 3.0 << 0.25;
    QTest::newRow("due north") << world << corner20000 << 0.0 << 0.0 << 748.4 << true << false << 748.4 << 2.0;
    QTest::newRow("due south") << world << corner20000 << 0.0 << 180.0 << 1475.6 << true << false << 1475.6 << 0.01;
    QTest::newRow("just west of north") << world << corner20000 << 0.0 << 359.9 << 1000.0 << true << false << 1000.0 << 2.0;
    QTest::newRow("east") << world << corner20000 << 0.0 << 90.0 << 5000.0 << true << false << 5000.0 << 0.01;
    QTest::newRow("south-west, far") << world << corner20000 << 0.0 << 225.0 << 12000.0 << true << false << 12000.0 << 0.01;
    // The world run's cosine limit removes everything beyond about 19,114 km.
    QTest::newRow("world run, 19500 km: cosine limit") << world << corner20000 << 0.0 << 100.0 << 19500.0 << false
                                                       << true << 0.0 << 0.0;
    QTest::newRow("world run, 18900 km") << world << corner20000 << 0.0 << 100.0 << 18900.0 << true << false
                                         << 18900.0 << 0.05;
    // Range 1000 with the rim off: the limit is about 1867 km.
    QTest::newRow("1000 km, 2000 km: distance limit") << -0.79999 << corner1000 << 0.0 << 200.0 << 2000.0 << false
                                                      << true << 0.0 << 0.0;
    QTest::newRow("1000 km, 1868 km: distance limit") << -0.79999 << corner1000 << 0.0 << 200.0 << 1868.0 << false
                                                      << true << 0.0 << 0.0;
    QTest::newRow("1000 km, 1865 km") << -0.79999 << corner1000 << 0.0 << 200.0 << 1865.0 << true << false << 1865.0
                                      << 0.01;
    // The idle map removes about 90 km around the antipode. There the
    // 32-bit k leaves the bearing ill-conditioned: a kilometre or two.
    QTest::newRow("idle, 100 km short of the antipode") << -0.9999 << 32000.0 << 0.0 << 300.0 << antipode - 100
                                                        << true << false << antipode - 100 << 2.0;
    QTest::newRow("idle, 80 km short of the antipode") << -0.9999 << 32000.0 << 0.0 << 300.0 << antipode - 80
                                                       << false << true << 0.0 << 0.0;
    // Clamp mode ignores the distance limit and puts far points on the rim
    // in their true direction; the cosine limit still holds.
    QTest::newRow("clamp, 9000 km at 45 degrees") << world << 100.0 << 5000.0 << 45.0 << 9000.0 << true << false
                                                  << 5000.0 << 0.01;
    QTest::newRow("clamp, inside the range") << world << 100.0 << 5000.0 << 100.0 << 3000.0 << true << false << 3000.0
                                             << 0.01;
    QTest::newRow("clamp, cosine limit") << world << 100.0 << 5000.0 << 45.0 << 19500.0 << false << true << 0.0 << 0.0;
  }
  void projectsAtDistanceAndBearing() {
    QFETCH(double, cosLimit);
    QFETCH(double, maxDist);
    QFETCH(double, clampRange);
    QFETCH(double, bearing);
    QFETCH(double, km);
    QFETCH(bool, drawn);
    QFETCH(bool, lifts);
    QFETCH(double, atKm);
    QFETCH(double, tolKm);
    Projection p = Home(63.27, 17.46);
    p.SetCosLimit(cosLimit);
    p.SetMaxDist(maxDist);
    if (clampRange > 0) p.SetRange(clampRange);
    double lat, lon;
    Destination(p, bearing, km, lat, lon);
    const Projected r = p.Project(lat, lon, clampRange > 0);
    QCOMPARE(r.drawn, drawn);
    QCOMPARE(r.liftsPens, lifts);
    if (!drawn) return;
    const double b = bearing * RadPerDeg;
    QVERIFY2(std::fabs(r.x - atKm * std::sin(b)) <= tolKm, qPrintable(QString::number(r.x, 'g', 12)));
    QVERIFY2(std::fabs(r.y - atKm * std::cos(b)) <= tolKm, qPrintable(QString::number(r.y, 'g', 12)));
    // Clockwise from north, never negative (2 pi for a hair west of north).
    const double az = r.Azimuth();
    QVERIFY(az >= 0 && az <= 2 * Pi);
    if (atKm >= 100) QVERIFY2(AngleApart(az, b) <= tolKm / atKm + 1e-9, qPrintable(QString::number(az, 'g', 12)));
    if (bearing > 180) QVERIFY(az > Pi);
  }

  // Due north and due south come out exactly, not a rounding off.
  void dueNorthAndSouth() {
    const Projection p = Home(63.27, 17.46);
    QCOMPARE(p.Project(80, 17.46).Azimuth(), 0.0);
    QCOMPARE(p.Project(50, 17.46).Azimuth(), Pi);
  }

  // With the cosine limit -1 (the toolbar's locator entry) the exact
  // antipode has no bearing: it is not drawn, in either mode.
  void antipodeWithoutCosineLimitIsNotDrawn() {
    Projection p = Home(63.27, 17.46);
    p.SetCosLimit(-1);
    p.SetMaxDist(32000);
    p.SetRange(5000);
    for (bool clamp : {false, true}) {
      const Projected r = p.Project(-63.27, 17.46 - 180, clamp);
      QVERIFY(!r.drawn);
      QVERIFY(r.liftsPens);
      QVERIFY(std::isfinite(r.x) && std::isfinite(r.y));
    }
  }

  // A position or a home that is not a finite number is no place: nothing
  // is drawn (a line breaks there), whichever entry point, nothing crashes.
  void unplaceablePositions_data() {
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("NaN latitude") << 63.27 << 17.46 << kNaN << 10.0;
    QTest::newRow("NaN longitude") << 63.27 << 17.46 << 60.0 << kNaN;
    QTest::newRow("infinite latitude") << 63.27 << 17.46 << kInf << 10.0;
    QTest::newRow("infinite longitude") << 63.27 << 17.46 << 60.0 << -kInf;
    QTest::newRow("NaN home") << kNaN << kNaN << 60.0 << 10.0;
    QTest::newRow("NaN home latitude") << kNaN << 17.46 << 60.0 << 10.0;
    QTest::newRow("infinite home longitude") << 63.27 << kInf << 60.0 << 10.0;
  }
  void unplaceablePositions() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(double, lat);
    QFETCH(double, lon);
    Projection p = Home(homeLat, homeLon);
    p.SetRange(5000);
    for (bool clamp : {false, true}) {
      const Projected r = p.Project(lat, lon, clamp);
      QVERIFY(!r.drawn);
      QVERIFY(r.liftsPens);
    }
    if (std::isfinite(lat) && std::isfinite(lon)) {
      const Projected m = p.ProjectMinutes(int(lat * 60), int(lon * 60));
      QVERIFY(!m.drawn);
      QVERIFY(m.liftsPens);
    }
    (void)p.DistanceBearing(lat, lon);
    (void)p.Inverse(100, 100);
  }

  // Against published great-circle figures and an independent formula
  // (haversine and the atan2 bearing) on the 6371.29 km sphere.
  void distanceAndBearing_data() {
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("km");
    QTest::addColumn<double>("deg");  // NaN: any finite bearing
    QTest::newRow("home to 0 N 0 E") << 63.27 << 17.46 << 0.0 << 0.0 << 7182.61 << 199.400;
    QTest::newRow("same parallel, west") << 63.27 << 17.46 << 63.27 << 10.0 << 372.91 << 273.332;
    QTest::newRow("London to New York") << 51.5074 << -0.1278 << 40.7128 << -74.0060 << 5570.48 << 288.330;
    QTest::newRow("to Cape Town, nearly south") << 63.27 << 17.46 << -33.9 << 18.4 << 10805.63 << 179.214;
    QTest::newRow("to Tokyo") << 63.27 << 17.46 << 35.7 << 139.7 << 7890.10 << 46.607;
    QTest::newRow("antipode: pi x 6371.29") << 63.27 << 17.46 << -63.27 << -162.54 << 20016.0 << kNaN;
  }
  void distanceAndBearing() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, km);
    QFETCH(double, deg);
    const DistBear r = Home(homeLat, homeLon).DistanceBearing(lat, lon);
    // Home is held in 32-bit float radians: a few metres.
    QVERIFY2(std::fabs(r.distanceKm - km) < 0.05, qPrintable(QString::number(r.distanceKm, 'g', 10)));
    QVERIFY(r.bearingDeg >= 0 && r.bearingDeg <= 360);
    if (std::isnan(deg)) QVERIFY(std::isfinite(r.bearingDeg));
    else QVERIFY2(std::fabs(r.bearingDeg - deg) < 0.002, qPrintable(QString::number(r.bearingDeg, 'g', 10)));
  }

  void distanceToHomeIsZero() {
    const Projection p = Home(63.27, 17.46);
    const DistBear home = p.DistanceBearing(p.HomeLat() * DegPerRad, p.HomeLon() * DegPerRad);
    QCOMPARE(home.distanceKm, 0.0);
    QCOMPARE(home.bearingDeg, 0.0);
  }

  // The inverse takes a projected point back to its place, up to what the
  // 32-bit k leaves of the bearing (tens of metres).
  void inverseRoundTrip_data() {
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("near") << 63.27 << 17.46 << 59.3 << 18.1;
    QTest::newRow("far south-west") << 63.27 << 17.46 << -33.5 << -70.25;
    QTest::newRow("across the date line") << 60.5 << 179.0 << 60.0 << -170.0;
    QTest::newRow("over the pole") << 63.27 << 17.46 << 80.0 << -160.0;
    QTest::newRow("southern home") << -33.5 << -70.25 << 35.7 << 139.7;
  }
  void inverseRoundTrip() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(double, lat);
    QFETCH(double, lon);
    Projection p = Home(homeLat, homeLon);
    p.SetCosLimit(-0.9999);
    p.SetMaxDist(32000);
    const Projected r = p.Project(lat, lon);
    QVERIFY(r.drawn);
    const GeoPoint back = p.Inverse(r.x, r.y);
    QVERIFY2(std::fabs(back.lat - lat) < 1e-3, qPrintable(QString::number(back.lat, 'g', 12)));
    QVERIFY2(std::fabs(back.lon - lon) < 1e-3, qPrintable(QString::number(back.lon, 'g', 12)));
  }
};

QTEST_APPLESS_MAIN(TestGeo)
#include "test_geo.moc"
