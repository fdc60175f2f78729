// vornel-render --rotator: turns Hamlib's dummy rotator behind rotctld to
// the bearing of a DX target, and tells a rotator that is not there,
// hangs or is given wrong within its time limit.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "settings/settings_file.h"
#include "tests/rotctld_fixture.h"

using namespace vornel;

namespace {

const QString kTool = QStringLiteral(VORNEL_BUILD_DIR "/vornel-render");

struct Result {
  int status = -1;
  QString out, err;
  qint64 ms = 0;
};

Result RunTool(const QStringList& args) {
  QProcess p;
  QElapsedTimer timer;
  timer.start();
  p.start(kTool, args);
  Result r;
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    r.err = "did not finish";
    return r;
  }
  r.ms = timer.elapsed();
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// A settings file whose home sees JA's long path a little west of north
// (348 degrees), where the dummy, starting at north, gets in two seconds.
struct Folder {
  QTemporaryDir dir;
  Folder() {
    SettingsRecord set;
    set.CenterLat = 60;
    set.CenterLon = 132;
    QVERIFY(WriteRecordFile(dir.filePath("VRN.SET").toStdString(), set));
    QFile f(dir.filePath("prefix.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("JA,Japan,36.0,138.0\nVK,Australia,-25,134\n");
  }
  QStringList Args(const QStringList& more) const { return QStringList{"--folder", dir.path()} + more; }
};

}  // namespace

class TestRenderToolRotator : public QObject {
  Q_OBJECT
 private slots:
  void longPathOfJa() {
    Folder folder;
    vornel_test::Rotctld rotctld;
    QString error;
    QVERIFY2(rotctld.Start(&error), qPrintable(error));
    const Result r = RunTool(folder.Args({"--rotator", rotctld.Address(), "--dx", "JA", "--turn", "long"}));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, QString("Long path: 348°\nrotator at %1: turning to 348°\n").arg(rotctld.Address()));
    QVERIFY(!QFile::exists(folder.dir.filePath("map.png")));  // a turn draws nothing
    // It gets there, the short way: 348 is -12 in the dummy's -180..450.
    QElapsedTimer wait;
    wait.start();
    double az = rotctld.Azimuth();
    while (!(std::abs(az + 11.85) < 0.1) && wait.elapsed() < 5000) {
      QTest::qWait(200);
      az = rotctld.Azimuth();
    }
    QVERIFY2(std::abs(az + 11.85) < 0.1, qPrintable(QString::number(az)));
  }

  void refused_data() {
    QTest::addColumn<QString>("rotatorAt");  // "rotctld", "paused", or an address
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<QString>("message");
    const QStringList ja{"--dx", "JA", "--turn", "short"};
    const QString nothing = QString("127.0.0.1:%1").arg(vornel_test::FreeLoopbackPort());
    QTest::newRow("nothing behind the port") << nothing << ja << "no rotator at " + nothing + ": connection refused";
    QTest::newRow("rotctld hangs") << "paused" << ja << ": communication timed out";
    QTest::newRow("not an address") << "shack" << ja << "--rotator shack: \"shack\" is neither HOST:PORT nor MODEL:DEVICE";
    QTest::newRow("no DX target") << "rotctld" << QStringList{"--turn", "long"} << "--rotator needs a --dx target";
    QTest::newRow("neither short nor long") << "rotctld" << QStringList{"--dx", "JA", "--turn", "sideways"}
                                            << "--turn is short or long: sideways";
    QTest::newRow("unknown prefix") << "rotctld" << QStringList{"--dx", "QQ9"} << "--dx QQ9: neither";
  }
  void refused() {
    QFETCH(QString, rotatorAt);
    QFETCH(QStringList, more);
    QFETCH(QString, message);
    Folder folder;
    vornel_test::Rotctld rotctld;
    QString address = rotatorAt;
    if (rotatorAt == "rotctld" || rotatorAt == "paused") {
      QString error;
      QVERIFY2(rotctld.Start(&error), qPrintable(error));
      address = rotctld.Address();
      if (rotatorAt == "paused") rotctld.Pause();
    }
    const Result r = RunTool(folder.Args(QStringList{"--rotator", address} + more));
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.ms < 10000, qPrintable(QString::number(r.ms)));
    QCOMPARE(r.out, QString());
    if (rotatorAt != "paused" && rotctld.Port()) QCOMPARE(rotctld.Azimuth(), 0.0);  // not turned
  }

  void turnWithoutRotator() {
    Folder folder;
    const Result r = RunTool(folder.Args({"--dx", "JA", "--turn", "long"}));
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("--turn goes with --rotator"), qPrintable(r.err));
  }
};

QTEST_GUILESS_MAIN(TestRenderToolRotator)
#include "test_render_tool_rotator.moc"
