#include <QTest>

#include <cmath>

#include "geo/constants.h"
#include "geo/long_path.h"
#include "geo/projection.h"

using namespace vornel;

namespace {

double ToSegment(const MapSegment& s, double x, double y) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(s.x0 + t * dx - x, s.y0 + t * dy - y);
}

}  // namespace

class TestGeoLongPath : public QObject {
  Q_OBJECT
 private slots:
  void segments_data() {
    QTest::addColumn<double>("bearing");
    QTest::addColumn<double>("km");
    QTest::addColumn<double>("range");
    QTest::addColumn<QList<double>>("want");  // x0 y0 x1 y1 per piece
    const double antipode = Pi * EarthRadiusKm;
    QTest::newRow("east, whole globe") << 90.0 << 5000.0 << 20000.0
                                       << QList<double>{0, 0, -20000, 0, 5000, 0, 20000, 0};
    QTest::newRow("rim beyond the antipode") << 0.0 << 8000.0 << 25000.0
                                             << QList<double>{0, 0, 0, -antipode, 0, 8000, 0, antipode};
    QTest::newRow("station within a small map") << 180.0 << 3000.0 << 5000.0
                                                << QList<double>{0, 0, 0, 5000, 0, -3000, 0, -5000};
    QTest::newRow("station beyond the rim") << 270.0 << 12000.0 << 5000.0 << QList<double>{0, 0, 5000, 0};
    QTest::newRow("at home") << 0.0 << 0.2 << 20000.0 << QList<double>{};
    QTest::newRow("no map yet") << 45.0 << 1000.0 << 0.0 << QList<double>{};
    QTest::newRow("not finite") << std::nan("") << 1000.0 << 20000.0 << QList<double>{};
  }
  void segments() {
    QFETCH(double, bearing);
    QFETCH(double, km);
    QFETCH(double, range);
    QFETCH(QList<double>, want);
    const std::vector<MapSegment> got = LongPathSegments(bearing, km, range);
    QCOMPARE(int(got.size()) * 4, int(want.size()));
    for (size_t i = 0; i < got.size(); ++i) {
      const double v[4] = {got[i].x0, got[i].y0, got[i].x1, got[i].y1};
      for (int k = 0; k < 4; ++k) QVERIFY2(std::fabs(v[k] - want[int(i) * 4 + k]) < 1e-6, qPrintable(QString::number(v[k])));
    }
  }

  // Points of the long way round, walked on the sphere from home along the
  // opposite bearing, land on the pieces wherever the map shows them.
  void followsTheGreatCircle_data() {
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::addColumn<double>("dxLat");
    QTest::addColumn<double>("dxLon");
    QTest::addColumn<double>("range");
    QTest::newRow("Sweden to Japan, whole globe") << 63.27 << 17.46 << 36.0 << 138.0 << 20000.0;
    QTest::newRow("Boston to Germany, range 8000") << 42.36 << -71.06 << 51.0 << 10.0 << 8000.0;
    QTest::newRow("Sydney to Chile, range 15000") << -33.87 << 151.21 << -30.0 << -71.0 << 15000.0;
  }
  void followsTheGreatCircle() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(double, dxLat);
    QFETCH(double, dxLon);
    QFETCH(double, range);
    Projection p = Projection::FromDegrees(homeLat, homeLon);
    p.SetCosLimit(-1);
    const DistBear d = p.DistanceBearing(dxLat, dxLon);
    const std::vector<MapSegment> pieces = LongPathSegments(d.bearingDeg, d.distanceKm, range);
    QVERIFY(!pieces.empty());
    const double phi1 = double(p.HomeLat()), lam1 = double(p.HomeLon());
    const double theta = (d.bearingDeg + 180) * RadPerDeg;
    const double longKm = 2 * Pi * EarthRadiusKm - d.distanceKm;
    int onMap = 0;
    for (double t = 100; t < longKm - 100; t += 250) {
      // Right around the antipode directions are lost in rounding.
      if (std::fabs(t - Pi * EarthRadiusKm) < 200) continue;
      const double delta = t / EarthRadiusKm;
      const double phi2 =
          std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
      const double lam2 = lam1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                            std::cos(delta) - std::sin(phi1) * std::sin(phi2));
      const Projected q = p.Project(phi2 * DegPerRad, std::remainder(lam2, 2 * Pi) * DegPerRad);
      if (!q.drawn || std::hypot(q.x, q.y) > range - 1) continue;
      double best = 1e9;
      for (const MapSegment& s : pieces) best = std::min(best, ToSegment(s, q.x, q.y));
      QVERIFY2(best < 1.0, qPrintable(QString("%1 km along: %2 km off").arg(t).arg(best)));
      ++onMap;
    }
    QVERIFY(onMap > 20);
  }
};

QTEST_APPLESS_MAIN(TestGeoLongPath)
#include "test_geo_long_path.moc"
