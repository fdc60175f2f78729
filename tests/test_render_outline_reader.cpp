// The streaming outline reader: the same records as the whole-file decoder,
// in chunks of bounded size, and no hang or huge allocation on odd files.
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/outline_file.h"

using namespace vornel;

namespace {

using Records = std::vector<OutlinePoint>;

// Distinct records, so a skipped or repeated one shows.
Records Numbered(int n) {
  Records r;
  for (int i = 0; i < n; ++i)
    r.push_back({static_cast<int16_t>(i % 7 == 0 ? 1001 : i % 5), static_cast<int16_t>(i % 5400),
                 static_cast<int16_t>(-(i % 10800))});
  return r;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  QVERIFY(f);
  if (!bytes.empty()) QCOMPARE(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  QCOMPARE(std::fclose(f), 0);
}

}  // namespace

class TestRenderOutlineReader : public QObject {
  Q_OBJECT
 private slots:
  void readsWhatTheDecoderReads_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("tail");  // bytes of a trailing partial record
    QTest::addColumn<int>("max");   // records asked for per Read
    const int chunk = static_cast<int>(OutlineReader::kChunkRecords);
    QTest::newRow("empty file") << 0 << 0 << 100;
    QTest::newRow("only a partial record") << 0 << 5 << 100;
    QTest::newRow("one at a time") << 50 << 3 << 1;
    QTest::newRow("odd request size") << 3 * chunk + 11 << 0 << 7777;
    QTest::newRow("chunk-sized requests") << 2 * chunk + 1 << 1 << chunk;
    QTest::newRow("more than a chunk asked") << 3 * chunk + 5 << 4 << 5 * chunk;
  }
  void readsWhatTheDecoderReads() {
    QFETCH(int, records);
    QFETCH(int, tail);
    QFETCH(int, max);
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/coast.pnt";
    std::vector<uint8_t> bytes = EncodeOutline(Numbered(records));
    bytes.insert(bytes.end(), static_cast<size_t>(tail), 0x7F);
    WriteBytes(path, bytes);

    OutlineReader reader;
    QVERIFY(reader.Open(path));
    QCOMPARE(reader.RecordCount(), uint64_t(records));
    Records got, buf(static_cast<size_t>(max));
    while (size_t n = reader.Read(buf.data(), buf.size())) {
      QVERIFY(n <= buf.size());
      got.insert(got.end(), buf.begin(), buf.begin() + static_cast<long>(n));
      QCOMPARE(reader.Position(), uint64_t(got.size()));
    }
    QVERIFY(reader.AtEnd());
    QVERIFY(!reader.Failed());
    QVERIFY(got == DecodeOutline(bytes.data(), bytes.size()));
    const Expected<Records> whole = ReadOutlineFile(path);
    QVERIFY(whole);
    QVERIFY(*whole == got);
  }

  // A quarter gigabyte of zero bytes is one endless line without a start:
  // it is read through while the reader never holds more than one chunk.
  void endlessLineInBoundedMemory() {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/mapper.pnt";
    const off_t size = off_t(256) << 20;
    WriteBytes(path, {});
    QCOMPARE(::truncate(path.c_str(), size), 0);  // sparse: no disk space used

    OutlineReader reader;
    QVERIFY(reader.Open(path));
    QCOMPARE(reader.RecordCount(), uint64_t(size / kOutlineRecordSize));
    Records buf(100000);
    uint64_t total = 0;
    bool allZero = true;
    while (size_t n = reader.Read(buf.data(), buf.size())) {
      QVERIFY(reader.BufferBytes() <= OutlineReader::kChunkRecords * kOutlineRecordSize);
      for (size_t i = 0; i < n; ++i) allZero &= buf[i] == OutlinePoint{0, 0, 0};
      total += n;
    }
    QCOMPARE(total, uint64_t(size / kOutlineRecordSize));
    QVERIFY(allZero);
    QVERIFY(!reader.Failed());
  }

  void notARegularFile() {
    QTemporaryDir dir;
    const std::string fifo = dir.path().toStdString() + "/lake.pnt";
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().toStdString(), fifo + ".missing"}) {
      OutlineReader reader;
      const Status opened = reader.Open(path);  // a pipe must not block here
      QVERIFY(!opened);
      QVERIFY(opened.message.find(path) == 0);
      QVERIFY(opened.message.size() > path.size() + 2);
      QVERIFY(!reader.IsOpen());
      QVERIFY(!ReadOutlineFile(path));
    }
  }

  void pointsOnTheGlobe_data() {
    QTest::addColumn<int>("lat");
    QTest::addColumn<int>("lon");
    QTest::addColumn<bool>("valid");
    QTest::newRow("home") << 3796 << 1048 << true;
    QTest::newRow("north pole") << 5400 << 0 << true;
    QTest::newRow("south-west corner") << -5400 << -10800 << true;
    QTest::newRow("180 E") << 0 << 10800 << true;
    QTest::newRow("past the pole") << 5401 << 0 << false;
    QTest::newRow("past 180 W") << 0 << -10801 << false;
    QTest::newRow("lowest latitude") << -32768 << 0 << false;
    QTest::newRow("highest longitude") << 0 << 32767 << false;
  }
  void pointsOnTheGlobe() {
    QFETCH(int, lat);
    QFETCH(int, lon);
    QFETCH(bool, valid);
    QCOMPARE(OutlinePointValid({1, static_cast<int16_t>(lat), static_cast<int16_t>(lon)}), valid);
  }
};

QTEST_APPLESS_MAIN(TestRenderOutlineReader)
#include "test_render_outline_reader.moc"
