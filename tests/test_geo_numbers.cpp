// Number formats and locators at the edges: decimal rounding of halves,
// values of any size, NaN and infinities, positions off the globe.
#include <QTest>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "geo/locator.h"
#include "geo/numbers.h"

using namespace vornel;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// `units` as a decimal text with `decimals` places ("123" and 2 give "1.23").
std::string Fixed(long units, int decimals) {
  std::string d = std::to_string(units);
  if (d.size() <= static_cast<size_t>(decimals)) d.insert(0, decimals + 1 - d.size(), '0');
  return d.substr(0, d.size() - decimals) + "." + d.substr(d.size() - decimals);
}

}  // namespace

class TestGeoNumbers : public QObject {
  Q_OBJECT
 private slots:
  void formatNumber_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    // Halves of the decimal text round away from zero, although the double
    // lies just below the half.
    QTest::newRow("1.005") << 1.005 << "##0.00" << "1.01";
    QTest::newRow("2.675") << 2.675 << "##0.00" << "2.68";
    QTest::newRow("-1.005") << -1.005 << "##0.00" << "-1.01";
    QTest::newRow("89.99995") << 89.99995 << "##0.0000" << "90.0000";
    QTest::newRow("below a half") << 1.0049999 << "##0.00" << "1.00";
    QTest::newRow("carry into the whole") << 9.995 << "##0.00" << "10.00";
    QTest::newRow("carry to a new digit") << 999.5 << "##0" << "1000";
    QTest::newRow("first place decides") << 0.0049999999 << "##0.00" << "0.00";
    // Magnitudes beyond any whole-number type are written in full.
    QTest::newRow("1e17") << 1e17 << "##0.00" << "100000000000000000.00";
    QTest::newRow("-1e17") << -1e17 << "##0" << "-100000000000000000";
    QTest::newRow("1e300") << 1e300 << "#####" << ("1" + QString(300, '0'));
    QTest::newRow("tiny") << 1e-300 << "##0.00" << "0.00";
    QTest::newRow("tiny negative") << -5e-324 << "##0.00" << "0.00";
    // More places than a 64-bit scale could hold: the decimal value, not the
    // binary expansion.
    QTest::newRow("23 places") << 0.1 << "0.00000000000000000000000" << "0.10000000000000000000000";
    QTest::newRow("NaN") << kNaN << "##0.00" << "NaN";
    QTest::newRow("infinity with text") << kInf << "##### km/ " << "Inf km/ ";
    QTest::newRow("minus infinity") << -kInf << "##0" << "-Inf";
  }
  void formatNumber() {
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatNumber(value, pattern.toStdString())), text);
  }

  // Every decimal half on a grid rounds up, whatever side of it the nearest
  // double falls on (the product with the scale missed about one in 1,700).
  void everyDecimalHalfRoundsUp() {
    for (int decimals : {2, 4}) {
      const std::string pattern = decimals == 2 ? "##0.00" : "##0.0000";
      for (long units = 0; units < 200000; ++units) {
        const std::string half = Fixed(units, decimals) + "5";
        const double value = std::strtod(half.c_str(), nullptr);
        const std::string expected = Fixed(units + 1, decimals);
        const std::string got = FormatNumber(value, pattern);
        if (got != expected) QFAIL(qPrintable(QString::fromStdString(half + " gave " + got)));
        if (FormatNumber(-value, pattern) != "-" + expected) QFAIL(qPrintable(QString::fromStdString("-" + half)));
      }
    }
  }

  void biggestDoubleHasAllItsDigits() {
    const std::string text = FormatNumber(DBL_MAX, "##0");
    QCOMPARE(text.size(), size_t(309));
    QCOMPARE(text.substr(0, 17), std::string("17976931348623157"));
  }

  void positionTexts() {
    QCOMPARE(LatitudeText(1e17), std::string("100000000000000000.00 N"));
    QCOMPARE(LongitudeText(-1e17), std::string("100000000000000000.00 W"));
    QCOMPARE(LatitudeText(kNaN), std::string("NaN"));
    QCOMPARE(LongitudeText(kNaN), std::string("NaN"));
    QCOMPARE(LatitudeText(-kInf), std::string("Inf S"));
  }

  void locatorOffTheGlobe_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("locator");
    QTest::newRow("NaN latitude") << kNaN << 17.46 << "";
    QTest::newRow("NaN longitude") << 63.27 << kNaN << "";
    QTest::newRow("latitude 1e17") << 1e17 << 17.46 << "";
    QTest::newRow("longitude -1e17") << 63.27 << -1e17 << "";
    QTest::newRow("longitude 1e300") << 63.27 << 1e300 << "";
    QTest::newRow("infinite latitude") << -kInf << 0.0 << "";
    QTest::newRow("just past the south pole") << -90.000001 << 0.0 << "";
    QTest::newRow("just past 180 E") << 0.0 << 180.000001 << "";
    // The edges themselves still have their locators.
    QTest::newRow("north pole at 180") << 90.0 << 180.0 << "AR09AX";
    QTest::newRow("last sub-square") << 89.99 << 179.99 << "RR99XX";
  }
  void locatorOffTheGlobe() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, locator);
    QCOMPARE(QString::fromStdString(LatLonToLocator(lat, lon)), locator);
  }
};

QTEST_APPLESS_MAIN(TestGeoNumbers)
#include "test_geo_numbers.moc"
