#include <QTest>

#include <limits>

#include "rotator/rotator_address.h"

using namespace vornel;

class TestRotatorRange : public QObject {
  Q_OBJECT
 private slots:
  void azimuthInRange_data() {
    QTest::addColumn<double>("bearing");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("minAz");
    QTest::addColumn<double>("maxAz");
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<double>("azimuth");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("full circle") << 47.0 << 300.0 << 0.0 << 360.0 << true << 47.0;
    QTest::newRow("north: the end nearer") << 0.0 << 350.0 << 0.0 << 360.0 << true << 360.0;
    QTest::newRow("bearing past a turn") << 405.0 << 0.0 << 0.0 << 360.0 << true << 45.0;
    QTest::newRow("negative bearing") << -13.0 << 0.0 << 0.0 << 360.0 << true << 347.0;
    QTest::newRow("overlap: west of north from north") << 348.0 << 0.0 << -180.0 << 450.0 << true << -12.0;
    QTest::newRow("overlap: east of north from the west") << 10.0 << 300.0 << -180.0 << 450.0 << true << 370.0;
    QTest::newRow("overlap: the same bearing, other end") << 20.0 << 400.0 << -180.0 << 450.0 << true << 380.0;
    QTest::newRow("centred on south") << 200.0 << 0.0 << -180.0 << 180.0 << true << -160.0;
    QTest::newRow("half range: beyond it") << 270.0 << 90.0 << 0.0 << 180.0 << false << 0.0;
    QTest::newRow("half range: its end") << 180.0 << 90.0 << 0.0 << 180.0 << true << 180.0;
    QTest::newRow("range not given") << 47.0 << 0.0 << 0.0 << 0.0 << true << 47.0;
    QTest::newRow("range not a number") << 47.0 << 0.0 << nan << 450.0 << true << 47.0;
    QTest::newRow("bearing not a number") << nan << 0.0 << 0.0 << 360.0 << false << 0.0;
    QTest::newRow("position not a number") << 350.0 << nan << -180.0 << 450.0 << true << -10.0;
  }
  void azimuthInRange() {
    QFETCH(double, bearing);
    QFETCH(double, from);
    QFETCH(double, minAz);
    QFETCH(double, maxAz);
    QFETCH(bool, inRange);
    QFETCH(double, azimuth);
    double got = 0;
    QCOMPARE(AzimuthInRange(bearing, from, minAz, maxAz, got), inRange);
    if (inRange) QCOMPARE(got, azimuth);
  }

  void bearingOf_data() {
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("bearing");
    QTest::newRow("in range") << 47.0 << 47.0;
    QTest::newRow("west of north") << -12.0 << 348.0;
    QTest::newRow("overlap") << 370.0 << 10.0;
    QTest::newRow("full turn") << 360.0 << 0.0;
    QTest::newRow("a hair below north") << -1e-15 << 0.0;
  }
  void bearingOf() {
    QFETCH(double, azimuth);
    QFETCH(double, bearing);
    QCOMPARE(BearingOf(azimuth), bearing);
  }

  void address_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("rotctld") << "localhost:4533" << true << 2 << "localhost:4533" << "localhost:4533";
    QTest::newRow("rotctld by number") << " 127.0.0.1:4533 " << true << 2 << "127.0.0.1:4533" << "127.0.0.1:4533";
    QTest::newRow("rotctld on IPv6") << "[::1]:4533" << true << 2 << "[::1]:4533" << "[::1]:4533";
    QTest::newRow("model on a serial device") << "601:/dev/ttyUSB0" << true << 601 << "/dev/ttyUSB0"
                                              << "601:/dev/ttyUSB0";
    QTest::newRow("network model spelt out") << "2:localhost:4533" << true << 2 << "localhost:4533"
                                             << "localhost:4533";
    QTest::newRow("model without a device") << "1" << true << 1 << "" << "1";
    QTest::newRow("empty") << "" << false << 0 << "" << "";
    QTest::newRow("host without port") << "localhost" << false << 0 << "" << "";
    QTest::newRow("port 0") << "localhost:0" << false << 0 << "" << "";
    QTest::newRow("port too high") << "localhost:65536" << false << 0 << "" << "";
    QTest::newRow("port not a number") << "localhost:rotor" << false << 0 << "" << "";
    QTest::newRow("no host") << ":4533" << false << 0 << "" << "";
    QTest::newRow("model 0") << "0:/dev/ttyS0" << false << 0 << "" << "";
    QTest::newRow("line break") << "2:localhost:4533\nuse=yes" << false << 0 << "" << "";
    QTest::newRow("network model, a port alone") << "2:/dev/ttyUSB0" << true << 2 << "/dev/ttyUSB0"
                                                 << "2:/dev/ttyUSB0";
  }
  void address() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, model);
    QFETCH(QString, port);
    QFETCH(QString, readBack);
    const Expected<RotatorAddress> parsed = ParseRotatorAddress(text.toStdString());
    QCOMPARE(parsed.ok(), ok);
    if (!ok) {
      QVERIFY(!parsed.message().empty());
      return;
    }
    const RotatorAddress& address = *parsed;
    QCOMPARE(address.Model, model);
    QCOMPARE(QString::fromStdString(address.Port), port);
    QCOMPARE(QString::fromStdString(RotatorAddressText(address)), readBack);
    const Expected<RotatorAddress> again = ParseRotatorAddress(RotatorAddressText(address));
    QVERIFY(again && *again == address);
  }
};

QTEST_APPLESS_MAIN(TestRotatorRange)
#include "test_rotator_range.moc"
