// The projection keeps tables and takes algebraic short cuts; against the
// projection written out step by step it must take every decision the same
// way (drawn or not, Flag, pen lifts, decided on a float k) and place points
// the same up to floating rounding.
#include <QTest>
#include <bit>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "geo/constants.h"
#include "geo/projection.h"
#include "geo/projection_tables.h"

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
  // How far rounding alone may move the direction: a few ulp of the terms
  // beside sin c.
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
  // The limits are decided on the literal distance of the float k.
  const double literal = AcosByAtan(kd) * EarthRadiusKm;
  bool clamped = false;
  if (Flag == -1) {
    clamped = literal > s.Range();
  } else if (literal > s.MaxDist()) {
    r.penUp = r.prnPenUp = 1;
    r.flag = 999;
    return r;
  }
  // The place: distance and bearing in double precision, from terms that
  // do not cancel near home or the antipode.
  const double dl = lambda - homeLon;
  const double east = Cos(phi) * Sin(dl);
  const double north = Cos(homeLat) * Sin(phi) - Sin(homeLat) * Cos(phi) * Cos(dl);
  const double sinC = std::hypot(east, north);
  const double cosC = Sin(homeLat) * Sin(phi) + Cos(homeLat) * Cos(phi) * Cos(dl);
  const double d = clamped ? s.Range() : std::atan2(sinC, cosC) * EarthRadiusKm;
  const double a = std::atan2(east, north);
  r.x = std::sin(a) * d;
  r.y = std::cos(a) * d;
  // The azimuth as the projection reports it: from cos A, due north or
  // south within 0.999999.
  const double q = north / sinC;
  double az;
  if (q > 0.999999) az = 0;
  else if (q < -0.999999) az = Pi;
  else az = AcosByAtan(q);
  r.azimuth = Sin(dl) < 0 ? 2 * Pi - az : az;
  // Rounding alone: a few ulp of the terms beside sin c.
  r.dq = 1e-15 / sinC;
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

// The tables of such a home, built ahead for the next projection of it.
void PrefetchHome(double lat, double lon) {
  Projection::PrefetchTables(static_cast<float>(static_cast<float>(lat) * RadPerDeg),
                             static_cast<float>(static_cast<float>(lon) * RadPerDeg));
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
        // Spelt out only for a failure: formatting it for every point took
        // most of the test's time.
        const auto where = [&, la = la, lo = lo] {
          return QString("at %1, %2 (mode %3)").arg(la, 0, 'g', 17).arg(lo, 0, 'g', 17).arg(mode);
        };
        if (got.flag != ref.flag || got.penUp != ref.penUp || got.prnPenUp != ref.prnPenUp)
          QFAIL(qPrintable("decision differs " + where()));
        if (ref.flag >= 900) continue;
        ++drawn;
        // Within 1e-9 km and 1e-12 rad and what rounding allows; the
        // azimuth, from its cosine, also where that is ill-conditioned
        // (cos A near +-1, sin A small).
        const double d = std::hypot(ref.x, ref.y), sinA = std::max(std::fabs(ref.x) / d, 1e-3);
        const double tol = 1e-9 + d * (1e-12 + ref.dq), tolA = 1e-12 + ref.dq / sinA;
        if (std::fabs(got.x - ref.x) > tol || std::fabs(got.y - ref.y) > tol)
          QFAIL(qPrintable(QString("position differs %1: x %2 / %3, y %4 / %5")
                               .arg(where()).arg(got.x, 0, 'g', 17).arg(ref.x, 0, 'g', 17)
                               .arg(got.y, 0, 'g', 17).arg(ref.y, 0, 'g', 17)));
        if (AngleApart(got.azimuth, ref.azimuth) > tolA)
          QFAIL(qPrintable(QString("azimuth differs %1: %2 / %3")
                               .arg(where()).arg(got.azimuth, 0, 'g', 17).arg(ref.azimuth, 0, 'g', 17)));
        worstKm = std::max({worstKm, std::fabs(got.x - ref.x), std::fabs(got.y - ref.y)});
      }
    }
    qInfo("%d points drawn, largest position difference %.3g km", drawn, worstKm);
    QVERIFY(drawn > 1000);
  }

  // Every drawn point lies where its distance and bearing put it, within
  // half a pixel of the 1000-pixel picture at every range, also close to
  // home and to the antipode, where a float k alone misplaces it by many
  // pixels.
  void drawnWhereDistanceAndBearingPutIt_data() {
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::addColumn<int>("range");
    for (auto [name, lat, lon] : {std::tuple{"default home", 63.27, 17.46}, {"Spain", 39.03, -5.53},
                                  {"south west", -33.5, -70.25}, {"equator", 0.0, 0.0}})
      for (int range : {100, 300, 1000, 3000, 10000, 20000})
        QTest::addRow("%s, %d km", name, range) << lat << lon << range;
  }
  void drawnWhereDistanceAndBearingPutIt() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(int, range);
    Projection s = Home(homeLat, homeLon);
    s.SetRange(range);
    s.SetCosLimit(-1);
    const double corner = std::sqrt(2.0) * 1.2 * range * 1.1;
    s.SetMaxDist(corner);
    const double halfPixel = 0.5 * 2 * 1.2 * range / 1000;
    const double antipode = Pi * EarthRadiusKm;
    std::vector<double> distances;
    for (double km = 1.5; km < std::min(corner, antipode); km *= 1.07) distances.push_back(km);
    for (double km : {antipode - 100, antipode - 30, antipode - 10, antipode - 3})
      if (km < corner) distances.push_back(km);
    int drawn = 0;
    double worst = 0;
    for (double km : distances)
      for (int b = 0; b < 360; b += 3)
        for (double bearing : {b * RadPerDeg, (b + 0.05) * RadPerDeg}) {
          const auto [lat, lon] = Destination(s, km, bearing);
          for (bool clamp : {false, true}) {
            const Projected p = s.Project(lat, lon, clamp);
            if (!p.drawn) continue;
            ++drawn;
            const double d = clamp ? std::min(km, double(range)) : km;
            const double off = std::hypot(p.x - d * std::sin(bearing), p.y - d * std::cos(bearing));
            worst = std::max(worst, off / halfPixel);
            if (off > halfPixel)
              QFAIL(qPrintable(QString("%1 km at %2 degrees (clamp %3) drawn %4 pixels off")
                                   .arg(km).arg(bearing * DegPerRad).arg(clamp).arg(off / halfPixel / 2)));
          }
        }
    qInfo("%d points, at most %.2g of half a pixel off", drawn, worst);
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

  // Every latitude minute's entry is the library's sine and cosine of it,
  // bit for bit, the southern ones too.
  void latitudeTableIsTheLibrarys() {
    const projection_internal::SinCos* lat = projection_internal::Common().lat.data() + projection_internal::kLatMinutes;
    for (int m = -projection_internal::kLatMinutes; m <= projection_internal::kLatMinutes; ++m) {
      const double rad = m / 60.0 * RadPerDeg;
      if (std::bit_cast<uint64_t>(lat[m].sin) != std::bit_cast<uint64_t>(std::sin(rad)) ||
          std::bit_cast<uint64_t>(lat[m].cos) != std::bit_cast<uint64_t>(std::cos(rad)))
        QFAIL(qPrintable(QString("minute %1 differs").arg(m)));
    }
  }

  // The longitude tables belong to one home; two homes used in turn (and a
  // copy of one) must each keep their own, and tables built ahead serve
  // their own home only.
  void homeMovesBetweenCalls() {
    PrefetchHome(63.27, -70.25);
    const Projection a = Home(63.27, 17.46), b = Home(63.27, -70.25);
    Projection c = a;
    c = b;
    PrefetchHome(-33.5, 151.2);
    const Projection d = Home(-33.5, 151.2);
    const Projection* homes[] = {&a, &b, &c, &d};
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
