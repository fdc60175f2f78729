#include <QElapsedTimer>
#include <QTest>

#include <hamlib/rotlist.h>

#include <chrono>
#include <memory>

#include "geo/projection.h"
#include "rotator/rotator_client.h"
#include "tests/rotctld_fixture.h"

using namespace vornel;
using namespace std::chrono_literals;

namespace {

constexpr double kJaLat = 36.0, kJaLon = 138.0;  // the prefix list's JA

RotatorOptions Options(int model, const QString& port) {
  RotatorOptions o;
  o.Address.Model = model;
  o.Address.Port = port.toStdString();
  o.TimeoutMs = 1000;
  o.PollMs = 200;
  o.IdlePollMs = 1000;
  o.ConnectAtStart = false;  // the first command opens it: its time is the command's
  return o;
}

// Waits up to `limit` for a state that passes `test`; the last state seen.
template <typename Test>
RotatorState WaitFor(const RotatorClient& client, std::chrono::milliseconds limit, Test test) {
  const auto end = std::chrono::steady_clock::now() + limit;
  RotatorState s = client.State();
  while (!test(s) && std::chrono::steady_clock::now() < end)
    s = client.WaitForChange(s.Serial, std::chrono::duration_cast<std::chrono::milliseconds>(
                                           end - std::chrono::steady_clock::now()));
  return s;
}

}  // namespace

class TestRotatorClient : public QObject {
  Q_OBJECT
 private slots:
  // Short and long path of JA from two homes where the dummy, starting at
  // north, gets there in a few seconds; the long one lies west of north and
  // goes out as a negative azimuth, the short way within the dummy's
  // -180..450.
  void turnsToPrefix_data() {
    QTest::addColumn<bool>("network");
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::addColumn<bool>("longPath");
    for (bool network : {true, false}) {
      const char* via = network ? "rotctld" : "in-process dummy";
      QTest::addRow("%s: JA short path from 20N 136E", via) << network << 20.0 << 136.0 << false;
      QTest::addRow("%s: JA long path from 60N 132E", via) << network << 60.0 << 132.0 << true;
    }
  }
  void turnsToPrefix() {
    QFETCH(bool, network);
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(bool, longPath);
    vornel_test::Rotctld rotctld;
    QString error;
    if (network) QVERIFY2(rotctld.Start(&error), qPrintable(error));
    RotatorClient client(network ? Options(kRotatorModelNetwork, rotctld.Address()) : Options(kRotatorModelDummy, ""));

    double bearing = Projection::FromDegrees(homeLat, homeLon).DistanceBearing(kJaLat, kJaLon).bearingDeg;
    if (longPath) bearing = BearingOf(bearing + 180);
    const double expectedAzimuth = bearing > 180 ? bearing - 360 : bearing;
    QVERIFY(std::abs(expectedAzimuth) < 15);  // the rows' homes are chosen so

    RotatorState s;
    QVERIFY(client.WaitForDone(client.TurnTo(bearing), 3s, &s));
    QCOMPARE(int(s.Phase), int(RotatorPhase::Turning));
    QCOMPARE(QString::fromStdString(s.Text), QString("turning to %1°").arg(std::lround(bearing)));
    QCOMPARE(s.TargetAzimuth, expectedAzimuth);

    s = WaitFor(client, 6s, [](const RotatorState& s) { return s.Phase != RotatorPhase::Turning; });
    QCOMPARE(int(s.Phase), int(RotatorPhase::At));
    QVERIFY2(std::abs(s.Heading - bearing) < 0.1, qPrintable(QString::number(s.Heading)));
    QCOMPARE(QString::fromStdString(s.Text), QString("at %1°").arg(std::lround(bearing)));
    if (network) QVERIFY(std::abs(rotctld.Azimuth() - expectedAzimuth) < 0.1);
  }

  void stopHalts() {
    RotatorClient client(Options(kRotatorModelDummy, ""));
    QVERIFY(client.WaitForDone(client.TurnTo(90), 3s));
    QTest::qWait(700);
    RotatorState s;
    QVERIFY(client.WaitForDone(client.Stop(), 3s, &s));
    QCOMPARE(int(s.Phase), int(RotatorPhase::At));
    QVERIFY2(s.Heading > 2 && s.Heading < 30, qPrintable(QString::number(s.Heading)));
    const double stoppedAt = s.Heading;
    QTest::qWait(700);
    s = client.WaitForChange(client.State().Serial, 1500ms);
    QCOMPARE(s.Heading, stoppedAt);
  }

  void unreachable_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limitMs");
    const QString nothing = QString("127.0.0.1:%1").arg(vornel_test::FreeLoopbackPort());
    QTest::newRow("nothing behind the port") << kRotatorModelNetwork << nothing
                                             << "no rotator at " + nothing + ": connection refused" << 1500;
    // Hamlib tries a serial device for two seconds.
    QTest::newRow("no such serial device") << int(ROT_MODEL_GS232A) << "/nonexistent/ttyUSB9"
                                           << "no rotator at /nonexistent/ttyUSB9: no such file or directory"
                                           << 3000;
    QTest::newRow("model Hamlib does not know") << 99999 << "" << "Hamlib knows no rotator model 99999" << 500;
  }
  void unreachable() {
    QFETCH(int, model);
    QFETCH(QString, port);
    QFETCH(QString, text);
    QFETCH(int, limitMs);
    RotatorClient client(Options(model, port));
    QElapsedTimer timer;
    timer.start();
    RotatorState s;
    QVERIFY(client.WaitForDone(client.TurnTo(47), std::chrono::milliseconds(limitMs), &s));
    QCOMPARE(int(s.Phase), int(RotatorPhase::Failed));
    QCOMPARE(QString::fromStdString(s.Text), text);
    QVERIFY(!s.HasHeading);
  }

  // rotctld paused (SIGSTOP) or gone in the middle of a turn: the client
  // says so within its time limit, its caller never waits, and a paused one
  // is picked up again when it goes on.
  void stopsAnsweringMidTurn_data() {
    QTest::addColumn<bool>("paused");
    QTest::newRow("paused") << true;
    QTest::newRow("gone") << false;
  }
  void stopsAnsweringMidTurn() {
    QFETCH(bool, paused);
    vornel_test::Rotctld rotctld;
    QString error;
    QVERIFY2(rotctld.Start(&error), qPrintable(error));
    const std::string place = rotctld.Address().toStdString();
    auto client = std::make_unique<RotatorClient>(Options(kRotatorModelNetwork, rotctld.Address()));
    QVERIFY(client->WaitForDone(client->TurnTo(180), 3s));
    RotatorState s = WaitFor(*client, 3s, [](const RotatorState& s) { return s.Heading > 1; });
    QCOMPARE(int(s.Phase), int(RotatorPhase::Turning));

    if (paused)
      rotctld.Pause();
    else
      rotctld.Kill();
    QElapsedTimer timer;
    timer.start();
    s = WaitFor(*client, 3s, [](const RotatorState& s) { return s.Phase == RotatorPhase::Failed; });
    QVERIFY(timer.elapsed() < 2500);  // a reading's interval, its time limit and a margin
    QCOMPARE(int(s.Phase), int(RotatorPhase::Failed));
    const std::string lost = "rotator at " + place + " stopped answering: ";
    QVERIFY2(s.Text.rfind(lost, 0) == 0, s.Text.c_str());
    if (paused) QCOMPARE(QString::fromStdString(s.Text.substr(lost.size())), QString("communication timed out"));
    QVERIFY(s.HasHeading);  // the last heading known stays

    // Commands and readings while the rotator hangs return at once; the
    // command fails within the time limit.
    timer.restart();
    const uint64_t ticket = client->TurnTo(10);
    client->State();
    QVERIFY(timer.elapsed() < 200);  // waiting on the rotator would take its time limit, 1000
    QVERIFY(client->WaitForDone(ticket, 2500ms, &s));
    QCOMPARE(int(s.Phase), int(RotatorPhase::Failed));
    if (paused)
      QCOMPARE(QString::fromStdString(s.Text), "no rotator at " + rotctld.Address() + ": communication timed out");

    if (paused) {
      rotctld.Resume();
      s = WaitFor(*client, 5s, [](const RotatorState& s) { return s.Phase == RotatorPhase::Turning; });
      QCOMPARE(int(s.Phase), int(RotatorPhase::Turning));
      // The rotator went on with the turn it had accepted.
      QCOMPARE(QString::fromStdString(s.Text), QString("turning to 180°"));
      rotctld.Pause();
      QTest::qWait(300);
    }
    timer.restart();
    client.reset();
    QVERIFY(timer.elapsed() < 500);
  }
};

QTEST_GUILESS_MAIN(TestRotatorClient)
#include "test_rotator_client.moc"
