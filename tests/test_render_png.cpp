// The fast PNG writer: the same pixels as the toolkit's writer, a sound
// zlib stream, and clear failures.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <random>
#include <zlib.h>

#include "render/png_writer.h"

using namespace vornel;

namespace {

enum Kind { Mixed, Noise, OneColor, Stripes };

// Test pictures: smooth colour with noise and flat runs (every byte value,
// runs of every length); noise alone (no runs); one colour (runs across
// whole rows and from row to row); vertical stripes three pixels wide.
std::vector<uint32_t> Picture(int w, int h, int stride, Kind kind) {
  std::vector<uint32_t> px(size_t(stride) * size_t(h), 0xDEADBEEFu);
  std::mt19937 rng(uint32_t(w * 7919 + h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = 0;
      switch (kind) {
        case Mixed:
          v = (uint32_t(x * 255 / std::max(1, w - 1)) << 16) | (uint32_t(y * 255 / std::max(1, h - 1)) << 8) |
              (rng() & 0xFF);
          if ((x / 17 + y / 5) % 3 == 0) v = 0xFFFFFF;
          break;
        case Noise: v = rng() & 0xFFFFFF; break;
        case OneColor: v = 0x8090A0; break;
        case Stripes: v = (x / 3) % 2 ? 0x000000 : 0xFFFFFF; break;
      }
      px[size_t(y) * size_t(stride) + size_t(x)] = v | (rng() & 0xFF000000u);  // top byte is no colour
    }
  return px;
}

// The zlib stream of the file's IDAT chunks, inflated by zlib itself, which
// checks the stream and its checksum; empty when either or a chunk's CRC
// is wrong.
QByteArray Inflated(const QByteArray& png, qsizetype expected) {
  QByteArray stream;
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
    const qsizetype length = qsizetype(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    if (at + 12 + length > png.size()) return {};
    // Every chunk's CRC-32 covers its type and data.
    const auto* end = p + 8 + length;
    const uint32_t crc = uint32_t(end[0]) << 24 | end[1] << 16 | end[2] << 8 | end[3];
    if (crc32(0, p + 4, uInt(length + 4)) != crc) return {};
    if (png.mid(at + 4, 4) == "IDAT") stream += png.mid(at + 8, length);
    at += 12 + length;
  }
  QByteArray out(expected, 0);
  uLongf size = uLongf(expected);
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.constData()),
                 uLong(stream.size())) != Z_OK || size != uLongf(expected))
    return {};
  return out;
}

}  // namespace

class TestRenderPng : public QObject {
  Q_OBJECT
 private slots:
  void samePixelsAsTheToolkit_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bands");  // PngOptions::stripes
    QTest::newRow("map size") << 1000 << 1000 << 1000 << int(Mixed) << 1;
    QTest::newRow("map size, a band a processor") << 1000 << 1000 << 1000 << int(Mixed) << 0;
    QTest::newRow("odd size, padded rows, seven bands") << 333 << 517 << 340 << int(Mixed) << 7;
    QTest::newRow("noise, two bands") << 257 << 64 << 257 << int(Noise) << 2;
    QTest::newRow("one colour") << 700 << 90 << 700 << int(OneColor) << 1;
    QTest::newRow("one colour, rows of one pixel, eight bands") << 1 << 300 << 1 << int(OneColor) << 8;
    QTest::newRow("stripes") << 301 << 20 << 301 << int(Stripes) << 1;
    QTest::newRow("long rows, more bands than rows") << 20000 << 3 << 20000 << int(Mixed) << 4;
    QTest::newRow("one pixel") << 1 << 1 << 1 << int(Noise) << 0;
  }
  void samePixelsAsTheToolkit() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(int, kind);
    QFETCH(int, bands);
    const std::vector<uint32_t> px = Picture(width, height, stride, Kind(kind));
    QTemporaryDir dir;
    const QString file = dir.filePath("p.png");
    PngOptions o;
    o.dpi = 120;
    o.stripes = bands;
    const Status saved = WritePng(file.toStdString(), px.data(), width, height, stride, o);
    QVERIFY2(saved, saved.message.c_str());

    QImage source(reinterpret_cast<const uchar*>(px.data()), width, height, stride * 4, QImage::Format_RGB32);
    const QImage written(file);
    QVERIFY(!written.isNull());
    QCOMPARE(written.size(), source.size());
    QVERIFY(written.convertToFormat(QImage::Format_RGB32) == source);
    QCOMPARE(written.dotsPerMeterX(), 4724);  // 120 dpi
    // What the toolkit writes of the same picture decodes the same.
    const QString viaQt = dir.filePath("q.png");
    QVERIFY(source.save(viaQt));
    QVERIFY(QImage(viaQt).convertToFormat(QImage::Format_RGB32) == written.convertToFormat(QImage::Format_RGB32));

    // The stream itself is sound, checksum included: each row its filter
    // byte (none) and the pixels' red, green and blue.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const qsizetype rowBytes = 1 + qsizetype(width) * 3;
    const QByteArray rows = Inflated(f.readAll(), rowBytes * height);
    QVERIFY(!rows.isEmpty());
    for (int y = 0; y < height; ++y) {
      QCOMPARE(rows[y * rowBytes], '\0');
      const auto* row = reinterpret_cast<const uchar*>(rows.constData() + y * rowBytes + 1);
      for (int x = 0; x < width; ++x) {
        const uint32_t p = px[size_t(y) * size_t(stride) + size_t(x)];
        if (row[3 * x] != uchar(p >> 16) || row[3 * x + 1] != uchar(p >> 8) || row[3 * x + 2] != uchar(p))
          QFAIL(qPrintable(QString("pixel %1, %2 differs").arg(x).arg(y)));
      }
    }
  }

  // The chunks' CRC is zlib's for every length, start and earlier CRC:
  // below, at and past the folded blocks and their remainders.
  void crcIsZlibs_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("offset");
    QTest::addColumn<uint>("before");
    QTest::newRow("empty") << 0 << 0 << 0u;
    QTest::newRow("under a block") << 63 << 1 << 0u;
    QTest::newRow("one block") << 64 << 0 << 0u;
    QTest::newRow("one block and a byte") << 65 << 3 << 0x12345678u;
    QTest::newRow("blocks and sixteens") << 64 * 5 + 16 * 3 << 7 << 0u;
    QTest::newRow("blocks, sixteens and bytes") << 64 * 9 + 16 * 2 + 15 << 5 << 0xFFFFFFFFu;
    QTest::newRow("a band") << 180013 << 2 << 0xCBF43926u;
  }
  void crcIsZlibs() {
    QFETCH(int, size);
    QFETCH(int, offset);
    QFETCH(uint, before);
    std::vector<uint8_t> bytes(size_t(size + offset));
    std::mt19937 rng{uint32_t(size)};
    for (uint8_t& b : bytes) b = uint8_t(rng());
    const uint8_t* data = bytes.data() + offset;
    QCOMPARE(PngCrc32(before, data, size_t(size)), uint32_t(crc32(before, data, uInt(size))));
  }

  void refusesWhatIsNoPicture_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<bool>("pixels");
    QTest::newRow("no pixels") << 10 << 10 << 10 << false;
    QTest::newRow("zero width") << 0 << 10 << 10 << true;
    QTest::newRow("negative height") << 10 << -1 << 10 << true;
    QTest::newRow("stride below width") << 10 << 10 << 9 << true;
    QTest::newRow("huge") << 1 << 100000 << 1 << true;
  }
  void refusesWhatIsNoPicture() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(bool, pixels);
    QTemporaryDir dir;
    const QString file = dir.filePath("p.png");
    const std::vector<uint32_t> px(100, 0);
    const Status written = WritePng(file.toStdString(), pixels ? px.data() : nullptr, width, height, stride, {});
    QVERIFY(!written);
    QVERIFY(written.message.find("not a picture") != std::string::npos);
    QVERIFY(!QFile::exists(file));
  }

  void reportsAFileThatCannotBeWritten() {
    const std::vector<uint32_t> px(100, 0xFFFFFF);
    const Status written = WritePng("no-such-folder/p.png", px.data(), 10, 10, 10, {});
    QVERIFY(!written);
    QVERIFY2(written.message.find("cannot write no-such-folder/p.png") != std::string::npos, written.message.c_str());
  }
};

QTEST_MAIN(TestRenderPng)
#include "test_render_png.moc"
