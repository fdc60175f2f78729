#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "rotator/rotator_settings.h"

using namespace vornel;

class TestRotatorSettings : public QObject {
  Q_OBJECT
 private slots:
  void parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("problem");
    QTest::newRow("empty: the defaults") << QByteArray() << true << false << "localhost:4533" << "";
    QTest::newRow("rotctld in use") << QByteArray("use=yes\nrotator=shack.local:4533\n") << true << true
                                    << "shack.local:4533" << "";
    QTest::newRow("serial model, CR LF, spaces, comments, other keys")
        << QByteArray("# mine\r\n\r\n  use = 1 \r\nspeed=fast\r\nrotator = 601:/dev/ttyUSB0\r\n") << true << true
        << "601:/dev/ttyUSB0" << "";
    QTest::newRow("not in use") << QByteArray("use=no\nrotator=1") << true << false << "1" << "";
    QTest::newRow("no equals sign") << QByteArray("use=yes\nrotator\n") << false << false << ""
                                    << "line 2: KEY=VALUE expected";
    QTest::newRow("use neither yes nor no") << QByteArray("use=maybe\n") << false << false << ""
                                            << "line 1: use is yes or no";
    QTest::newRow("address that does not read") << QByteArray("\n\nrotator=localhost:99999\n") << false << false
                                                << "" << "line 3: \"99999\" is not a port number (1 to 65535)";
    QTest::newRow("binary") << QByteArray("use=yes\0\1\2", 10) << false << false << "" << "not a text file";
    QTest::newRow("huge") << QByteArray(70000, '#') << false << false << "" << "too big for rotator settings";
  }
  void parse() {
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(bool, inUse);
    QFETCH(QString, address);
    QFETCH(QString, problem);
    const Expected<RotatorSettings> s = ParseRotatorSettings(std::string_view(text.constData(), text.size()));
    QCOMPARE(s.ok(), ok);
    if (!ok) {
      QCOMPARE(QString::fromStdString(s.message()), problem);
      return;
    }
    QCOMPARE(s->InUse, inUse);
    QCOMPARE(QString::fromStdString(RotatorAddressText(s->Address)), address);
    const Expected<RotatorSettings> again = ParseRotatorSettings(RotatorSettingsText(*s));
    QVERIFY(again && *again == *s);
  }

  void folder() {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    Expected<RotatorSettings> s = ReadRotatorSettings(folder);
    QVERIFY(s && *s == RotatorSettings{});  // no file yet

    RotatorSettings mine;
    mine.InUse = true;
    mine.Address = {603, "/dev/ttyS1"};
    QVERIFY(WriteRotatorSettings(folder, mine));
    s = ReadRotatorSettings(folder);
    QVERIFY2(s, s.message().c_str());
    QVERIFY(*s == mine);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"rotator.conf"});  // no temporary left

    const Status missing = WriteRotatorSettings(folder + "/none", mine);
    QVERIFY(!missing);
    QVERIFY2(missing.message.find(folder + "/none/rotator.conf") != std::string::npos, missing.message.c_str());

    QVERIFY(QFile::remove(dir.filePath("rotator.conf")));
    QVERIFY(QDir(dir.path()).mkdir("rotator.conf"));
    s = ReadRotatorSettings(folder);
    QVERIFY(!s);
    QVERIFY2(s.message().find("rotator.conf: ") != std::string::npos, s.message().c_str());
  }
};

QTEST_APPLESS_MAIN(TestRotatorSettings)
#include "test_rotator_settings.moc"
