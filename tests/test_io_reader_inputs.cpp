// Readers of outside data turn away what is not a plain file and empty
// inputs without waiting, reading nothing or reading out of bounds.
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "io/field_reader.h"
#include "io/files.h"
#include "settings/record.h"

using namespace vornel;

class TestIoReaderInputs : public QObject {
  Q_OBJECT
 private slots:
  void textFilesOnly() {
    QTemporaryDir dir;
    const std::string fifo = dir.path().toStdString() + "/points.DAT";
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().toStdString(), fifo + ".missing"}) {
      const Expected<std::string> text = ReadTextFile(path);  // a pipe must not block here
      QVERIFY(!text);
      QVERIFY(!text.message().empty());
    }
    const std::string plain = dir.path().toStdString() + "/prefix.dat";
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    std::fputs("JA,Japan,36.0,138.0\n", f);
    std::fclose(f);
    const Expected<std::string> text = ReadTextFile(plain);
    QVERIFY(text);
    QCOMPARE(*text, std::string("JA,Japan,36.0,138.0\n"));
  }

  void emptyRecordInput() {
    QVERIFY(DecodeRecord(nullptr, 0) == SettingsRecord{});
  }
};

QTEST_APPLESS_MAIN(TestIoReaderInputs)
#include "test_io_reader_inputs.moc"
