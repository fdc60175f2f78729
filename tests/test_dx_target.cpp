#include <QTest>

#include "dx/dx_target.h"
#include "geo/constants.h"

using namespace vornel;

namespace {

const char* kCountries =
    "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
    "    DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR,Y2;\n"
    "Hawaii:                   31:  61:  OC:   21.12:   157.48:    10.0:  KH6:\n"
    "    AH6,AH7,KH6,KH7,NH6,NH7,WH6,WH7;\n";

std::vector<PrefixRecord> Prefixes() {
  return {MakePrefixRecord("JA", "Japan", 36.0f, 138.0f), MakePrefixRecord("DL", "Germany (list)", 50.0f, 9.0f),
          MakePrefixRecord("JO65HA", "Odd", 1.0f, 1.0f)};
}

}  // namespace

class TestDxTarget : public QObject {
  Q_OBJECT
 private slots:
  // A locator first, then a prefix of the list, then a call sign.
  void order_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("locator") << "jo65ha" << int(DxTarget::Kind::Locator) << 55.0 + 1.25 / 60 << 12.625;
    QTest::newRow("prefix") << " ja " << int(DxTarget::Kind::Prefix) << 36.0 << 138.0;
    QTest::newRow("prefix before call") << "dl" << int(DxTarget::Kind::Prefix) << 50.0 << 9.0;
    QTest::newRow("call") << "DL1ABC" << int(DxTarget::Kind::Call) << 51.0 << 10.0;
    QTest::newRow("call with a prefix") << "K1ABC/KH6" << int(DxTarget::Kind::Call) << 21.12 << -157.48;
  }
  void order() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(double, lat);
    QFETCH(double, lon);
    CountryFile cty;
    QVERIFY(cty.Parse(kCountries));
    const std::vector<PrefixRecord> list = Prefixes();
    const Expected<DxTarget> t = ResolveDxTarget(text.toStdString(), &list, &cty);
    QVERIFY2(t, t.message().c_str());
    QCOMPARE(int(t->kind), kind);
    QVERIFY(std::fabs(t->lat - lat) < 1e-5 && std::fabs(t->lon - lon) < 1e-5);
  }

  void refused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("countries");
    QTest::addColumn<QString>("error");
    QTest::newRow("maritime mobile") << "DL1ABC/MM" << true << "DL1ABC/MM: /MM is maritime mobile, in no country";
    QTest::newRow("no country") << "QQ1ABC" << true << "QQ1ABC: no prefix of the country file begins QQ1ABC";
    QTest::newRow("no country file") << "DL1ABC" << false
                                     << "DL1ABC: neither a locator nor a prefix of the prefix list, and no country "
                                        "file (cty.dat) for call signs";
    QTest::newRow("nothing") << " " << true << "no locator, prefix or call sign";
  }
  void refused() {
    QFETCH(QString, text);
    QFETCH(bool, countries);
    QFETCH(QString, error);
    CountryFile cty;
    QVERIFY(cty.Parse(kCountries));
    const Expected<DxTarget> t = ResolveDxTarget(text.toStdString(), nullptr, countries ? &cty : nullptr);
    QVERIFY(!t);
    QCOMPARE(QString::fromStdString(t.message()), error);
  }

  // A call's readout names its country with the zones, and every readout
  // ends with the long path.
  void readout_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("nameLine");
    QTest::newRow("call") << "dl1abc/p" << "Fed. Rep. of Germany, CQ 14, ITU 28";
    QTest::newRow("prefix") << "JA" << "Japan";
    QTest::newRow("locator") << "JO65HA" << "";
  }
  void readout() {
    QFETCH(QString, text);
    QFETCH(QString, nameLine);
    CountryFile cty;
    QVERIFY(cty.Parse(kCountries));
    const std::vector<PrefixRecord> list = Prefixes();
    const DxHome home{float(63.27 * RadPerDeg), float(17.46 * RadPerDeg), true};
    const Expected<DxTarget> t = ResolveDxTarget(text.toStdString(), &list, &cty);
    QVERIFY(t);
    const QStringList lines = QString::fromStdString(DxTargetReadout(home, *t)).split('\n');
    QCOMPARE(lines.size(), nameLine.isEmpty() ? 3 : 4);
    QCOMPARE(lines[0], QString::fromStdString(DxPositionReadout(home, t->lat, t->lon)).section('\n', 0, 0));
    if (!nameLine.isEmpty()) QCOMPARE(lines[2], nameLine);
    QCOMPARE(lines.last(), QString::fromStdString(LongPathText(home, t->lat, t->lon)));
    QVERIFY(lines.last().startsWith("Long path: "));
  }
};

QTEST_APPLESS_MAIN(TestDxTarget)
#include "test_dx_target.moc"
