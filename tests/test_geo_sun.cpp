#include <QTest>

#include <cmath>

#include "geo/sun.h"

using namespace vornel;

class TestGeoSun : public QObject {
  Q_OBJECT
 private slots:
  // The worked example of the almanac formulas (Meeus, Astronomical
  // Algorithms, examples 25.a and 28.b): 1992-10-13 0h.
  void workedExample() {
    const SunPosition sun = SunAt(static_cast<double>(UtcSeconds(1992, 10, 13)));
    QVERIFY(std::fabs(sun.declinationDeg - -7.78507) < 0.0005);
    QVERIFY(std::fabs(sun.equationOfTimeMin - 13.7117) < 0.01);  // 13 min 42.7 s
  }

  // The equinoxes and solstices of 2026 at their moments (almanac, to the
  // minute): the declination is 0 or the obliquity, and the sun stands
  // overhead at the sub-solar point.
  void equinoxesAndSolstices_data() {
    QTest::addColumn<qint64>("utc");
    QTest::addColumn<double>("declination");
    QTest::newRow("March equinox") << qint64(UtcSeconds(2026, 3, 20, 14, 46)) << 0.0;
    QTest::newRow("June solstice") << qint64(UtcSeconds(2026, 6, 21, 8, 24)) << 23.438;
    QTest::newRow("September equinox") << qint64(UtcSeconds(2026, 9, 23, 0, 5)) << 0.0;
    QTest::newRow("December solstice") << qint64(UtcSeconds(2026, 12, 21, 20, 50)) << -23.438;
  }
  void equinoxesAndSolstices() {
    QFETCH(qint64, utc);
    QFETCH(double, declination);
    const SunPosition sun = SunAt(static_cast<double>(utc));
    QVERIFY2(std::fabs(sun.declinationDeg - declination) < 0.01, qPrintable(QString::number(sun.declinationDeg)));
    QCOMPARE(sun.subSolarLat, sun.declinationDeg);
    QVERIFY(sun.subSolarLon > -180 && sun.subSolarLon <= 180);
    QVERIFY(SunAltitudeDeg(sun, sun.subSolarLat, sun.subSolarLon) > 89.999);
    // The antipode of the sub-solar point has the sun straight below.
    QVERIFY(SunAltitudeDeg(sun, -sun.subSolarLat, sun.subSolarLon + 180) < -89.999);
  }

  // At 12:00 UTC on the March equinox the sun is overhead near the
  // Greenwich meridian, off it by the equation of time (-7.4 min: 1.85 deg).
  void subSolarLongitude() {
    const SunPosition sun = SunAt(static_cast<double>(UtcSeconds(2026, 3, 20, 12, 0)));
    QVERIFY(std::fabs(sun.subSolarLon - -sun.equationOfTimeMin / 4) < 1e-9);
    QVERIFY(std::fabs(sun.subSolarLon - 1.85) < 0.02);
  }

  // Published sunrise and sunset in UTC, within a minute.
  void sunriseSunset_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("rise");
    QTest::addColumn<QString>("set");
    // London, Westminster (almanac table, to the second).
    QTest::newRow("London midsummer") << 2025 << 6 << 21 << 51.5 << -0.125 << "03:42:38" << "20:22:06";
    // New York, Central Park; sunset on the next UTC day.
    QTest::newRow("New York midwinter") << 2020 << 12 << 21 << 40.78 << -73.97 << "12:17:00" << "21:32:00";
    // Sydney in its summer: sunrise on the UTC day before.
    QTest::newRow("Sydney midsummer") << 2026 << 12 << 21 << -33.87 << 151.21 << "18:41:00" << "09:05:00";
  }
  void sunriseSunset() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, rise);
    QFETCH(QString, set);
    const SunDay d = SunriseSunset(year, month, day, lat, lon);
    QCOMPARE(d.kind, SunDay::RisesAndSets);
    auto apart = [](double t, const QString& hms) {
      const QTime want = QTime::fromString(hms, "HH:mm:ss");
      const double have = std::fmod(std::fmod(t, 86400) + 86400, 86400);
      double diff = std::fabs(have - want.msecsSinceStartOfDay() / 1000.0);
      return std::min(diff, 86400 - diff);
    };
    QVERIFY2(apart(d.rise, rise) < 60, qPrintable(QString::number(apart(d.rise, rise))));
    QVERIFY2(apart(d.set, set) < 60, qPrintable(QString::number(apart(d.set, set))));
    QVERIFY(d.rise < d.noon && d.noon < d.set && d.set - d.rise < 86400);
    // At the moments themselves the sun's centre is at the sunrise altitude.
    const SunPosition atRise = SunAt(d.rise);
    QVERIFY(std::fabs(SunAltitudeDeg(atRise, lat, lon) - kSunriseAltitudeDeg) < 0.01);
  }

  void midnightSunAndPolarNight() {
    QCOMPARE(SunriseSunset(2026, 6, 21, 69.65, 18.96).kind, SunDay::AlwaysUp);
    QCOMPARE(SunriseSunset(2026, 12, 21, 69.65, 18.96).kind, SunDay::AlwaysDown);
    QCOMPARE(SunriseSunset(2026, 6, 21, -77.85, 166.67).kind, SunDay::AlwaysDown);
  }

  void parseUtcTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("utc");  // -1: refused
    const qint64 noon = UtcSeconds(2026, 6, 21, 12, 0, 0);
    QTest::newRow("full") << "2026-06-21T12:00:00Z" << noon;
    QTest::newRow("no seconds") << "2026-06-21T12:00Z" << noon;
    QTest::newRow("fraction") << "2026-06-21T12:00:00.250Z" << noon;
    QTest::newRow("offset zero") << "2026-06-21T12:00:00+00:00" << noon;
    QTest::newRow("blank for T") << "2026-06-21 12:00:00Z" << noon;
    QTest::newRow("leap day") << "2024-02-29T23:59:59Z" << qint64(UtcSeconds(2024, 3, 1) - 1);
    QTest::newRow("no zone") << "2026-06-21T12:00:00" << qint64(-1);
    QTest::newRow("other zone") << "2026-06-21T12:00:00+02:00" << qint64(-1);
    QTest::newRow("no leap day") << "2026-02-29T12:00:00Z" << qint64(-1);
    QTest::newRow("hour 24") << "2026-06-21T24:00:00Z" << qint64(-1);
    QTest::newRow("minute 60") << "2026-06-21T12:60:00Z" << qint64(-1);
    QTest::newRow("month 13") << "2026-13-01T12:00:00Z" << qint64(-1);
    QTest::newRow("date only") << "2026-06-21" << qint64(-1);
    QTest::newRow("trailing") << "2026-06-21T12:00:00Zx" << qint64(-1);
    QTest::newRow("year outside") << "2200-01-01T00:00:00Z" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("word") << "now" << qint64(-1);
    QTest::newRow("line break") << "2026-06-21T12:00:00Z\n" << qint64(-1);
  }
  void parseUtcTime() {
    QFETCH(QString, text);
    QFETCH(qint64, utc);
    const Expected<int64_t> t = ParseUtcTime(text.toStdString());
    if (utc < 0) {
      QVERIFY(!t);
      QVERIFY(!t.message().empty() && t.message().find('\n') == std::string::npos);
    } else {
      QVERIFY2(t, t.message().c_str());
      QCOMPARE(qint64(*t), utc);
    }
  }

  void formatUtcMinute() {
    QCOMPARE(FormatUtcMinute(UtcSeconds(2026, 6, 21, 12, 0, 59)), std::string("2026-06-21 12:00 UTC"));
    QCOMPARE(FormatUtcMinute(UtcSeconds(1969, 12, 31, 23, 59)), std::string("1969-12-31 23:59 UTC"));
    QCOMPARE(FormatUtcMinute(UtcSeconds(2100, 12, 31, 0, 1)), std::string("2100-12-31 00:01 UTC"));
  }
};

QTEST_APPLESS_MAIN(TestGeoSun)
#include "test_geo_sun.moc"
