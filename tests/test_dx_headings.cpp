#include <QFile>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <set>

#include "dx/headings.h"

using namespace vornel;

namespace {

const char* kFixture = VORNEL_SOURCE_DIR "/data/fixtures/cty_sample.dat";
const char* kBuilt = VORNEL_BUILD_DIR "/cty.dat";

constexpr double kR = 6371.29;
constexpr double kRad = M_PI / 180;

DxHome HomeAt(double latDeg, double lonDeg, bool km = true) {
  return {static_cast<float>(latDeg * kRad), static_cast<float>(lonDeg * kRad), km};
}

// Haversine distance and initial bearing, on their own, from home as the
// map holds it (32-bit radians).
void Haversine(const DxHome& home, double lat, double lon, double& km, double& deg) {
  const double p1 = double(home.homeLat), l1 = double(home.homeLon);
  const double p2 = lat * kRad, dl = lon * kRad - l1;
  const double a = std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
  km = 2 * kR * std::asin(std::min(1.0, std::sqrt(a)));
  deg = std::atan2(std::sin(dl) * std::cos(p2), std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) /
        kRad;
  if (deg < 0) deg += 360;
}

double AngleGap(double a, double b) {
  const double d = std::fabs(std::fmod(a - b + 540, 360) - 180);
  return d;
}

}  // namespace

class TestDxHeadings : public QObject {
  Q_OBJECT
 private slots:
  void rows_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("fixture, default station") << kFixture << 63.27 << 17.46;
    QTest::newRow("fixture, at Ghana") << kFixture << 7.70 << -1.57;
    QTest::newRow("real, default station") << kBuilt << 63.27 << 17.46;
    QTest::newRow("real, Boston") << kBuilt << 42.36 << -71.06;
    QTest::newRow("real, near the south pole") << kBuilt << -89.5 << 139.0;
    QTest::newRow("real, date line") << kBuilt << -17.78 << 177.92;
  }
  // One row per country, in bearing order, each against the haversine.
  void rows() {
    QFETCH(QString, file);
    QFETCH(double, lat);
    QFETCH(double, lon);
    if (!QFile::exists(file)) QSKIP("map data not built (make data)");
    CountryFile cty;
    QVERIFY(cty.Read(file.toStdString()));
    QVERIFY(!cty.Countries().empty());
    const DxHome home = HomeAt(lat, lon);
    const std::vector<HeadingRow> rows = HeadingRows(cty, home);
    QCOMPARE(rows.size(), cty.Countries().size());
    std::multiset<std::string> want, got;
    for (const Country& c : cty.Countries()) want.insert(c.prefix + "|" + c.name);
    for (const HeadingRow& r : rows) got.insert(r.prefix + "|" + r.country);
    QVERIFY(want == got);
    for (size_t i = 0; i < rows.size(); ++i) {
      const HeadingRow& r = rows[i];
      if (i > 0) QVERIFY(rows[i - 1].paths.shortPath.bearingDeg <= r.paths.shortPath.bearingDeg);
      double km, deg;
      Haversine(home, r.lat, r.lon, km, deg);
      const QByteArray what = QByteArray::fromStdString(r.country);
      QVERIFY2(std::fabs(r.paths.shortPath.distanceKm - km) < 1e-3, what);
      QVERIFY2(std::fabs(r.paths.longPath.distanceKm - (2 * M_PI * kR - km)) < 1e-3, what);
      if (km < 1) continue;  // no direction to speak of
      // The map's bearings within 0.08 degrees of north or south read due
      // north or south.
      const bool snapped = r.paths.shortPath.bearingDeg == 0 || r.paths.shortPath.bearingDeg == 180;
      const double tolerance = snapped ? 0.1 : 1e-6;
      QVERIFY2(AngleGap(r.paths.shortPath.bearingDeg, deg) < tolerance, what);
      QVERIFY2(AngleGap(r.paths.longPath.bearingDeg, deg + 180) < tolerance, what);
      QVERIFY(r.paths.longPath.bearingDeg >= 0 && r.paths.longPath.bearingDeg < 360);
    }
  }

  void csv_data() {
    QTest::addColumn<bool>("km");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("ghana");
    QTest::newRow("km") << true << "prefix,country,lat,lon,short_km,short_deg,long_km,long_deg"
                        << "9G,Ghana,7.70,-1.57,0,0,40032,180";
    QTest::newRow("miles") << false << "prefix,country,lat,lon,short_mi,short_deg,long_mi,long_deg"
                           << "9G,Ghana,7.70,-1.57,0,0,24875,180";
  }
  // Home at Ghana: its row is 0 km with no direction and the whole way
  // round the other way.
  void csv() {
    QFETCH(bool, km);
    QFETCH(QString, header);
    QFETCH(QString, ghana);
    CountryFile cty;
    QVERIFY(cty.Read(kFixture));
    const DxHome home = HomeAt(7.70, -1.57, km);
    const std::vector<HeadingRow> rows = HeadingRows(cty, home);
    const QStringList lines = QString::fromStdString(HeadingCsv(rows, home)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), int(rows.size()) + 1);
    QCOMPARE(lines[0], header);
    QCOMPARE(lines[1], ghana);  // the smallest bearing
    QVERIFY(lines.filter(QStringLiteral("FR/j,\"Juan de Nova, Europa\",-17.05,42.72,")).size() == 1);
    for (const QString& l : lines.mid(1)) {
      const QStringList f = l.split(',');
      QVERIFY2(f.size() == 8 || (f.size() == 9 && l.contains('"')), qPrintable(l));
    }
  }

  // The printed table: every line as wide as the others, the columns one
  // under the other.
  void table() {
    CountryFile cty;
    QVERIFY(cty.Read(kFixture));
    const DxHome home = HomeAt(7.70, -1.57);
    const QStringList lines =
        QString::fromStdString(HeadingTable(HeadingRows(cty, home), home)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), int(cty.Countries().size()) + 2);
    for (const QString& l : lines) QCOMPARE(l.size(), lines[1].size());
    QVERIFY2(lines[1].startsWith("Prefix  Country "), qPrintable(lines[1]));
    QVERIFY2(lines[1].endsWith("Latitude  Longitude        km      deg        km      deg"), qPrintable(lines[1]));
    QCOMPARE(lines[2].simplified(), QStringLiteral("9G Ghana 7.70 N 1.57 W 0 0 40032 180"));
    const int lonEnd = lines[1].indexOf("Longitude") + 9;
    for (const QString& l : lines.mid(2)) QVERIFY2(l[lonEnd - 1] == 'E' || l[lonEnd - 1] == 'W', qPrintable(l));
  }
};

QTEST_APPLESS_MAIN(TestDxHeadings)
#include "test_dx_headings.moc"
