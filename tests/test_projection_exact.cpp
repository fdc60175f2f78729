// ProjectPoint keeps per-minute tables of sines and cosines; its results
// must stay bit for bit those of the plain formulas.
#include <QTest>
#include <cmath>
#include <cstring>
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

// The projection exactly as written down, one step after the other.
void ReferenceProject(MapState& s, double Lat, double Lon, int& Flag) {
  const double phi = Lat * RadPerDeg, lambda = Lon * RadPerDeg;
  const double homeLat = s.HomeLat, homeLon = s.HomeLon;
  const float k = static_cast<float>(Sin(homeLat) * Sin(phi) + Cos(homeLat) * Cos(phi) * Cos(lambda - homeLon));
  const double kd = k;
  if (kd > 0.99999999) {
    Flag = 999;
    return;
  }
  if (kd < s.CosLimit || kd <= -1.0) {
    s.PenUp = s.PrnPenUp = 1;
    Flag = 999;
    return;
  }
  const double c = AcosByAtan(kd);
  double d = c * EarthRadiusKm;
  if (Flag == -1) {
    if (d > s.Settings.RangeKm) d = s.Settings.RangeKm;
  } else if (d > s.MaxDist) {
    s.PenUp = s.PrnPenUp = 1;
    Flag = 999;
    return;
  }
  const double q = (Sin(phi) - Sin(homeLat) * Cos(c)) / (Cos(homeLat) * Sin(c));
  double a;
  if (q > 0.999999) a = 0;
  else if (q < -0.999999) a = Pi;
  else a = AcosByAtan(q);
  if (Sin(lambda - homeLon) < 0) a = 2 * Pi - a;
  s.Azimuth = a;
  s.ProjY = Cos(a) * d;
  s.ProjX = Sin(a) * d;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

class TestProjectionExact : public QObject {
  Q_OBJECT
 private slots:
  void matchesPlainFormulas_data() {
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("rim");
    QTest::newRow("default home, world") << 63.27 << 17.46 << 20000 << true;
    QTest::newRow("default home, 1000 km, no rim") << 63.27 << 17.46 << 1000 << false;
    QTest::newRow("null island") << 0.0 << 0.0 << 20000 << false;
    QTest::newRow("south west") << -33.5 << -70.25 << 5000 << true;
    QTest::newRow("near the pole") << 89.9 << 179.99 << 15000 << false;
    QTest::newRow("date line") << -12.0 << -180.0 << 100 << true;
  }
  void matchesPlainFormulas() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(int, range);
    QFETCH(bool, rim);
    MapState fast, plain;
    for (MapState* s : {&fast, &plain}) {
      s->Settings.CenterLat = float(homeLat);
      s->Settings.CenterLon = float(homeLon);
      s->Settings.RangeKm = int16_t(range);
      s->SetHomeFromSettings();
      s->CosLimit = (20001.0 - range) / 100000 - 0.99;
      s->MaxDist = rim ? 0.97 * range : std::sqrt(2.0) * 1.2 * range * 1.1;
    }
    // Whole minutes (the tables), half minutes and arbitrary values (the
    // direct path), and the grid's whole degrees up to 181 east.
    std::vector<std::pair<double, double>> points;
    std::mt19937 rng(uint32_t(range) * 7 + uint32_t(homeLat * 100));
    std::uniform_int_distribution<int> latMin(-5400, 5400), lonMin(-10860, 10860);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-181, 181);
    for (int i = 0; i < 60000; ++i) points.push_back({latMin(rng) / 60.0, lonMin(rng) / 60.0});
    for (int i = 0; i < 20000; ++i) points.push_back({lat(rng), lon(rng)});
    for (int i = 0; i < 5000; ++i) points.push_back({(latMin(rng) + 0.5) / 60.0, lonMin(rng) / 60.0});
    for (int B = -90; B <= 90; B += 3)
      for (int L = -181; L <= 181; L += 2) points.push_back({B, L});
    points.push_back({homeLat, homeLon});
    points.push_back({-homeLat, homeLon + 180});

    int compared = 0;
    for (int mode : {0, -1}) {
      for (auto [la, lo] : points) {
        int f1 = mode, f2 = mode;
        fast.PenUp = plain.PenUp = 0;
        fast.PrnPenUp = plain.PrnPenUp = 0;
        ProjectPoint(fast, la, lo, f1);
        ReferenceProject(plain, la, lo, f2);
        if (f1 != f2 || fast.PenUp != plain.PenUp || fast.PrnPenUp != plain.PrnPenUp ||
            !SameBits(fast.ProjX, plain.ProjX) || !SameBits(fast.ProjY, plain.ProjY) ||
            !SameBits(fast.Azimuth, plain.Azimuth))
          QFAIL(qPrintable(QString("differs at %1, %2 (mode %3): x %4 / %5, y %6 / %7")
                               .arg(la, 0, 'g', 17).arg(lo, 0, 'g', 17).arg(mode)
                               .arg(fast.ProjX, 0, 'g', 17).arg(plain.ProjX, 0, 'g', 17)
                               .arg(fast.ProjY, 0, 'g', 17).arg(plain.ProjY, 0, 'g', 17)));
        ++compared;
      }
    }
    QVERIFY(compared > 100000);
  }

  // The longitude tables belong to one home; moving home must not reuse them.
  void homeMovesBetweenCalls() {
    MapState a, b, ref;
    a.Settings.CenterLon = 17.46f;
    b.Settings.CenterLon = -70.25f;
    for (MapState* s : {&a, &b, &ref}) s->SetHomeFromSettings();
    for (int i = -10800; i <= 10800; i += 97) {
      for (MapState* s : {&a, &b}) {
        ref.HomeLat = s->HomeLat, ref.HomeLon = s->HomeLon;
        ref.CosLimit = s->CosLimit, ref.MaxDist = s->MaxDist;
        int f1 = 0, f2 = 0;
        ProjectPoint(*s, 1000 / 60.0, i / 60.0, f1);
        ReferenceProject(ref, 1000 / 60.0, i / 60.0, f2);
        QCOMPARE(f1, f2);
        if (f1 < 900) QVERIFY(SameBits(s->ProjX, ref.ProjX) && SameBits(s->ProjY, ref.ProjY));
      }
    }
  }
};

QTEST_APPLESS_MAIN(TestProjectionExact)
#include "test_projection_exact.moc"
