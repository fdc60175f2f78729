// The window program's command line: answered before any display is
// needed, Qt's own options left for Qt, a bad one refused with the usage.
#include <QProcess>
#include <QTest>

#include "app/command_line.h"

using namespace vornel;

class TestAppCommandLine : public QObject {
  Q_OBJECT
 private slots:
  void parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text");
    const int run = CommandLine::Run, help = CommandLine::Help, version = CommandLine::Version,
              bad = CommandLine::Bad;
    QTest::newRow("nothing") << QStringList{} << run << "" << "";
    QTest::newRow("--folder DIR") << QStringList{"--folder", "/d"} << run << "/d" << "";
    QTest::newRow("--folder=DIR") << QStringList{"--folder=/d"} << run << "/d" << "";
    QTest::newRow("Qt's options") << QStringList{"-platform", "offscreen", "-style", "fusion", "-reverse"} << run
                                  << "" << "";
    QTest::newRow("--help") << QStringList{"--help"} << help << "" << "--folder <DIR>";
    QTest::newRow("-h") << QStringList{"-h"} << help << "" << "Usage: vornel";
    QTest::newRow("--version") << QStringList{"--version"} << version << "" << "vornel " VORNEL_VERSION;
    QTest::newRow("unknown option") << QStringList{"--bogus"} << bad << "" << "'bogus'";
    QTest::newRow("missing value") << QStringList{"--folder"} << bad << "" << "folder";
    QTest::newRow("empty folder") << QStringList{"--folder="} << bad << "" << "needs a folder";
    QTest::newRow("stray argument") << QStringList{"map.png"} << bad << "" << "'map.png'";
  }
  void parse() {
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, folder);
    QFETCH(QString, text);
    const CommandLine line = ParseCommandLine(QStringList{"/any/where/vornel"} + args);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.folder, folder);
    QVERIFY2(line.text.contains(text), qPrintable(line.text));
    if (action == CommandLine::Bad) QVERIFY(line.text.contains("Usage: vornel"));
  }

  // The program itself, with no display at all.
  void withoutDisplay_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--version" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "vornel " VORNEL_VERSION << "";
    QTest::newRow("unknown option") << QStringList{"--bogus=1"} << 2 << "" << "Usage: vornel";
    QTest::newRow("no display") << QStringList{} << 1 << "" << "xvfb-run";
  }
  void withoutDisplay() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(var);
    p.setProcessEnvironment(env);
    p.start(VORNEL_BUILD_DIR "/vornel", args);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(out));
    QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(err));
  }
};

QTEST_GUILESS_MAIN(TestAppCommandLine)
#include "test_app_command_line.moc"
