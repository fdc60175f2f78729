#include <QTest>

#include <cmath>

#include "dx/dx_info.h"
#include "geo/constants.h"
#include "geo/constants.h"
#include "settings/record.h"

using namespace vornel;

namespace {

// Home 63.27 N, 17.46 E as the map state derives it from the settings.
DxHome Home(bool km) {
  const SettingsRecord s;
  return DxHome{static_cast<float>(s.CenterLat * RadPerDeg), static_cast<float>(s.CenterLon * RadPerDeg), km};
}

// The place `km` away from home at bearing `deg` (great circle on the sphere).
QPointF Destination(const DxHome& h, double deg, double km) {
  const double d = km / EarthRadiusKm, b = deg * RadPerDeg;
  const double lat1 = h.homeLat, lon1 = h.homeLon;
  const double lat2 = std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(b));
  const double lon2 =
      lon1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(lat1), std::cos(d) - std::sin(lat1) * std::sin(lat2));
  return QPointF(lat2 * DegPerRad, lon2 * DegPerRad);
}

}  // namespace

class TestDxInfo : public QObject {
  Q_OBJECT
 private slots:
  void readout_data() {
    QTest::addColumn<bool>("km");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("readout");
    QTest::addColumn<QString>("locator");
    QTest::newRow("equator and Greenwich")
        << true << 0.0 << 0.0 << QByteArray("Null Island") << QString::fromUtf8("0.00 S / 0.00 W\n7183 Km\r199°\nNull Island")
        << "JJ00AA";
    QTest::newRow("in miles") << false << 0.0 << 0.0 << QByteArray("Null Island")
                              << QString::fromUtf8("0.00 S / 0.00 W\n4463 mi\r199°\nNull Island") << "JJ00AA";
    QTest::newRow("Japan") << true << 36.4 << 138.38 << QByteArray("Japan")
                           << QString::fromUtf8("36.40 N / 138.38 E\n7771 Km\r47°\nJapan") << "PM96EJ";
    QTest::newRow("south and west") << true << -41.83 << -73.27 << QByteArray("Chile")
                                    << QString::fromUtf8("41.83 S / 73.27 W\n14107 Km\r249°\nChile") << "FE38IE";
    // At home the distance rounds to 0 and shows no digits; no direction.
    QTest::newRow("at home") << true << 63.27 << 17.46 << QByteArray("Home")
                             << QString::fromUtf8("63.27 N / 17.46 E\n Km\r0°\nHome") << "JP83RG";
    // At the antipode every heading leads there: the readout says so (the
    // path draws no line either).
    QTest::newRow("at the antipode") << true << -63.27 << -162.54 << QByteArray("Antipode")
                                     << QString::fromUtf8("63.27 S / 162.54 W\n20016 Km\rany direction\nAntipode")
                                     << "AC86RR";
    QTest::newRow("name cut to its stored length")
        << true << 0.0 << 0.0 << QByteArray("0123456789").repeated(4)
        << QString::fromUtf8("0.00 S / 0.00 W\n7183 Km\r199°\n") + QString("0123456789").repeated(4).left(35)
        << "JJ00AA";
    QTest::newRow("code-page name") << true << 0.0 << 0.0 << QByteArray("\xC5land \x80")
                                    << QString::fromUtf8("0.00 S / 0.00 W\n7183 Km\r199°\nÅland €") << "JJ00AA";
  }
  void readout() {
    QFETCH(bool, km);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QByteArray, name);
    QFETCH(QString, readout);
    QFETCH(QString, locator);
    const DxInfo info = ShowDxInfo(Home(km), MakePrefixRecord("X", name.toStdString(), float(lat), float(lon)));
    QCOMPARE(QString::fromStdString(info.readout), readout);
    QCOMPARE(QString::fromStdString(info.locator), locator);
  }

  void bearingRounding_data() {
    QTest::addColumn<double>("bearing");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("longText");
    // The short path may read 360; the long path stays within 0..359.
    QTest::newRow("359.6") << 359.6 << QString::fromUtf8("\r360°") << QString::fromUtf8("/ 180°");
    QTest::newRow("179.6") << 179.6 << QString::fromUtf8("\r180°") << QString::fromUtf8("/ 0°");
    QTest::newRow("0.4") << 0.4 << QString::fromUtf8("\r0°") << QString::fromUtf8("/ 180°");
    QTest::newRow("90.6") << 90.6 << QString::fromUtf8("\r91°") << QString::fromUtf8("/ 271°");
  }
  void bearingRounding() {
    QFETCH(double, bearing);
    QFETCH(QString, shortText);
    QFETCH(QString, longText);
    const QPointF p = Destination(Home(true), bearing, 1000);
    const QString readout = QString::fromStdString(DxPositionReadout(Home(true), p.x(), p.y()));
    QVERIFY2(readout.endsWith(shortText), qPrintable(readout));
    QVERIFY2(readout.contains("\n1000 Km\r"), qPrintable(readout));
    const QString longPath = QString::fromStdString(LongPathText(Home(true), p.x(), p.y()));
    QVERIFY2(longPath.endsWith(longText), qPrintable(longPath));
  }

  void longPath_data() {
    QTest::addColumn<bool>("km");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("text");
    QTest::newRow("km") << true << 0.0 << 0.0 << QString::fromUtf8("Long path: 32849 Km / 19°");
    QTest::newRow("miles") << false << 0.0 << 0.0 << QString::fromUtf8("Long path: 20412 mi / 19°");
    // From home itself the long way is the whole circle.
    QTest::newRow("at home") << true << 63.27 << 17.46 << QString::fromUtf8("Long path: 40032 Km / 180°");
    QTest::newRow("at the antipode") << true << -63.27 << -162.54 << QString::fromUtf8("Long path: 20016 Km / any direction");
  }
  void longPath() {
    QFETCH(bool, km);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(LongPathText(Home(km), lat, lon)), text);
  }
};

QTEST_GUILESS_MAIN(TestDxInfo)
#include "test_dx_info.moc"
