// The projection keeps tables and takes algebraic short cuts; against the
// projection written out step by step it must take every decision the same
// way (drawn or not, Flag, pen lifts) and place points the same up to
// floating rounding.
#include <QTest>
#include <cmath>
#include <random>

#include "geo/constants.h"
#include "geo/projection.h"

using namespace vornel;

namespace {

// Called through pointers so the compiler cannot fuse or fold them.
double (*volatile Sin)(double) = std::sin;
double (*volatile Cos)(double) = std::cos;
double (*volatile Atan)(double) = std::atan;

double AcosByAtan(double x) { return Pi / 2 - Atan(x / std::sqrt(1 - x * x)); }

struct Result {
  int flag;
  int penUp, prnPenUp;
  double x, y, azimuth;
  // How far rounding alone may move q, the cosine of the bearing: a few
  // ulp of the terms it is made of, and the rounding of c, which is
  // absolute and so large beside a small sin c (near home, near the
  // antipode).
  double dq = 0;
};

// The projection exactly as written down, one step after the other.
Result ReferenceProject(const Projection& s, double Lat, double Lon, int Flag) {
  Result r{Flag, 0, 0, 0, 0, 0};
  const double phi = Lat * RadPerDeg, lambda = Lon * RadPerDeg;
  const double homeLat = s.HomeLat(), homeLon = s.HomeLon();
  const float k = static_cast<float>(Sin(homeLat) * Sin(phi) + Cos(homeLat) * Cos(phi) * Cos(lambda - homeLon));
  const double kd = k;
  if (kd > 0.99999999) {
    r.flag = 999;
    return r;
  }
  if (kd < s.CosLimit() || kd <= -1.0) {  // -1: the antipode has no bearing
    r.penUp = r.prnPenUp = 1;
    r.flag = 999;
    return r;
  }
  const double c = AcosByAtan(kd);
  double d = c * EarthRadiusKm;
  if (Flag == -1) {
    if (d > s.Range()) d = s.Range();
  } else if (d > s.MaxDist()) {
    r.penUp = r.prnPenUp = 1;
    r.flag = 999;
    return r;
  }
  const double q = (Sin(phi) - Sin(homeLat) * Cos(c)) / (Cos(homeLat) * Sin(c));
  double a;
  if (q > 0.999999) a = 0;
  else if (q < -0.999999) a = Pi;
  else a = AcosByAtan(q);
  if (Sin(lambda - homeLon) < 0) a = 2 * Pi - a;
  r.azimuth = a;
  r.y = Cos(a) * d;
  r.x = Sin(a) * d;
  const double terms = (std::fabs(Sin(phi)) + std::fabs(Sin(homeLat))) / std::fabs(Cos(homeLat) * Sin(c));
  r.dq = 4e-16 * terms + 1e-15 * std::fabs(q) / Sin(c);
  return r;
}

// The projection under test in the terms of the reference: Flag 999 when
// not drawn, the pens lifted (both at once) for a limit.
Result FromProjected(const Projected& p, int Flag) {
  const int lift = p.liftsPens ? 1 : 0;
  return {p.drawn ? Flag : 999, lift, lift, p.x, p.y, p.drawn ? p.Azimuth() : 0};
}

Result FastProject(const Projection& s, double Lat, double Lon, int Flag) {
  return FromProjected(s.Project(Lat, Lon, Flag == -1), Flag);
}

// A home as the settings record holds it: degrees in 32-bit floats.
Projection Home(double lat, double lon) {
  return Projection::FromDegrees(static_cast<float>(lat), static_cast<float>(lon));
}

// Point at distance `km` and bearing `bearing` (radians) from home.
std::pair<double, double> Destination(const Projection& s, double km, double bearing) {
  const double c = km / EarthRadiusKm, h = s.HomeLat();
  const double lat = std::asin(std::sin(h) * std::cos(c) + std::cos(h) * std::sin(c) * std::cos(bearing));
  const double lon = s.HomeLon() + std::atan2(std::sin(bearing) * std::sin(c) * std::cos(h),
                                            std::cos(c) - std::sin(h) * std::sin(lat));
  return {lat * DegPerRad, std::remainder(lon * DegPerRad, 360.0)};
}

// The angle between two bearings, across 0 / 2 pi.
double AngleApart(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 2 * Pi - d);
}

}  // namespace

class TestGeoProjectionExact : public QObject {
  Q_OBJECT
 private slots:
  void matchesLiteralAlgorithm_data() {
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("rim");
    QTest::addColumn<double>("cosLimit");  // NaN: that of the drawing run
    const double run = std::nan("");
    QTest::newRow("default home, world") << 63.27 << 17.46 << 20000 << true << run;
    QTest::newRow("default home, 1000 km, no rim") << 63.27 << 17.46 << 1000 << false << run;
    QTest::newRow("null island") << 0.0 << 0.0 << 20000 << false << run;
    QTest::newRow("south west") << -33.5 << -70.25 << 5000 << true << run;
    QTest::newRow("near the pole") << 89.9 << 179.99 << 15000 << false << run;
    QTest::newRow("date line") << -12.0 << -180.0 << 100 << true << run;
    QTest::newRow("interactive, CosLimit -1") << 48.1 << 11.6 << 20000 << false << -1.0;
    QTest::newRow("after a run") << 35.7 << 139.7 << 3000 << false << -0.9999;
  }
  void matchesLiteralAlgorithm() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(int, range);
    QFETCH(bool, rim);
    QFETCH(double, cosLimit);
    Projection s = Home(homeLat, homeLon);
    s.SetRange(range);
    s.SetCosLimit(std::isnan(cosLimit) ? (20001.0 - range) / 100000 - 0.99 : cosLimit);
    s.SetMaxDist(rim ? 0.97 * range : std::sqrt(2.0) * 1.2 * range * 1.1);

    std::vector<std::pair<double, double>> points;
    std::mt19937 rng(uint32_t(range) * 7 + uint32_t(int32_t(homeLat * 100)));
    std::uniform_int_distribution<int> latMin(-5400, 5400), lonMin(-10860, 10860);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-181, 181), unit(0, 1);
    // Whole minutes (the tables), half minutes and arbitrary values.
    for (int i = 0; i < 60000; ++i) points.push_back({latMin(rng) / 60.0, lonMin(rng) / 60.0});
    for (int i = 0; i < 20000; ++i) points.push_back({lat(rng), lon(rng)});
    for (int i = 0; i < 5000; ++i) points.push_back({(latMin(rng) + 0.5) / 60.0, lonMin(rng) / 60.0});
    // The grid's whole degrees, up to 181 east.
    for (int B = -90; B <= 90; B += 3)
      for (int L = -181; L <= 181; L += 2) points.push_back({B, L});
    // Near home, near the antipode, and at the distance limits: within a
    // few metres of MaxDist and of the range, and of the cosine limit.
    const double antipode = Pi * EarthRadiusKm;
    const double cosLimitKm = std::acos(std::max(-1.0, s.CosLimit())) * EarthRadiusKm;
    for (double km : {0.5, 1.5, 1.6, 2.5, 3.0, 10.0, antipode - 30, antipode - 1, s.MaxDist(), double(range),
                      cosLimitKm}) {
      for (int i = 0; i < 3000; ++i) {
        const double jitter = km > 100 ? (unit(rng) - 0.5) * 0.02 : 0;
        points.push_back(Destination(s, km + jitter, unit(rng) * 2 * Pi));
      }
    }
    // Due north and south, the home meridian and its opposite.
    for (int i = -5400; i <= 5400; i += 7) {
      points.push_back({i / 60.0, homeLon});
      points.push_back({i / 60.0, std::remainder(homeLon + 180, 360.0)});
    }
    points.push_back({homeLat, homeLon});
    points.push_back({-homeLat, homeLon + 180});

    int drawn = 0;
    double worstKm = 0;
    for (int mode : {0, -1}) {
      for (auto [la, lo] : points) {
        const Result ref = ReferenceProject(s, la, lo, mode);
        const Result got = FastProject(s, la, lo, mode);
        const QString where = QString("at %1, %2 (mode %3)").arg(la, 0, 'g', 17).arg(lo, 0, 'g', 17).arg(mode);
        if (got.flag != ref.flag || got.penUp != ref.penUp || got.prnPenUp != ref.prnPenUp)
          QFAIL(qPrintable("decision differs " + where));
        if (ref.flag >= 900) continue;
        ++drawn;
        // Within 1e-9 km and 1e-12 rad, or what the rounding of q allows
        // where the bearing is ill-conditioned (q near +-1, sin A small).
        const double d = std::hypot(ref.x, ref.y), sinA = std::max(std::fabs(ref.x) / d, 1e-3);
        const double tolA = 1e-12 + ref.dq / sinA;
        if (std::fabs(got.x - ref.x) > 1e-9 + d * tolA || std::fabs(got.y - ref.y) > 1e-9 + d * ref.dq)
          QFAIL(qPrintable(QString("position differs %1: x %2 / %3, y %4 / %5")
                               .arg(where).arg(got.x, 0, 'g', 17).arg(ref.x, 0, 'g', 17)
                               .arg(got.y, 0, 'g', 17).arg(ref.y, 0, 'g', 17)));
        if (AngleApart(got.azimuth, ref.azimuth) > tolA)
          QFAIL(qPrintable(QString("azimuth differs %1: %2 / %3")
                               .arg(where).arg(got.azimuth, 0, 'g', 17).arg(ref.azimuth, 0, 'g', 17)));
        worstKm = std::max({worstKm, std::fabs(got.x - ref.x), std::fabs(got.y - ref.y)});
      }
    }
    qInfo("%d points drawn, largest position difference %.3g km", drawn, worstKm);
    QVERIFY(drawn > 1000);
  }

  // The whole-minute entry point is the projection of minutes / 60, bit
  // for bit.
  void minutesEntryIsTheSame() {
    Projection s = Home(-33.5, -70.25);
    s.SetRange(20000);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> latMin(-5500, 5500), lonMin(-11000, 11000);
    for (int i = 0; i < 50000; ++i) {
      const int la = latMin(rng), lo = lonMin(rng);
      for (bool clamp : {false, true}) {
        const Projected a = s.Project(la / 60.0, lo / 60.0, clamp);
        const Projected b = s.ProjectMinutes(la, lo, clamp);
        QCOMPARE(a.drawn, b.drawn);
        QCOMPARE(a.liftsPens, b.liftsPens);
        if (a.drawn) {
          QCOMPARE(a.x, b.x);
          QCOMPARE(a.y, b.y);
        }
      }
    }
  }

  // The longitude tables belong to one home; two homes used in turn (and a
  // copy of one) must each keep their own.
  void homeMovesBetweenCalls() {
    const Projection a = Home(63.27, 17.46), b = Home(63.27, -70.25);
    Projection c = a;
    c = b;
    const Projection* homes[] = {&a, &b, &c};
    for (int i = -10800; i <= 10800; i += 97) {
      for (const Projection* s : homes) {
        const Result ref = ReferenceProject(*s, 1000 / 60.0, i / 60.0, 0);
        const Result got = FastProject(*s, 1000 / 60.0, i / 60.0, 0);
        QCOMPARE(got.flag, ref.flag);
        if (got.flag < 900) QVERIFY(std::fabs(got.x - ref.x) < 1e-6 && std::fabs(got.y - ref.y) < 1e-6);
      }
    }
  }
};

QTEST_APPLESS_MAIN(TestGeoProjectionExact)
#include "test_geo_projection_exact.moc"
