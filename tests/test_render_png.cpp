// The fast PNG writer: the same pixels as the toolkit's writer, on any
// number of threads, and clear failures.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <random>

#include "render/png_writer.h"

using namespace vornel;

namespace {

// Rows of smooth colour with noise and a few flat runs: every byte value,
// runs for the compressor, and no two rows alike.
std::vector<uint32_t> Picture(int w, int h, int stride) {
  std::vector<uint32_t> px(size_t(stride) * size_t(h), 0xDEADBEEFu);
  std::mt19937 rng(uint32_t(w * 7919 + h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = (uint32_t(x * 255 / std::max(1, w - 1)) << 16) | (uint32_t(y * 255 / std::max(1, h - 1)) << 8) |
                   (rng() & 0xFF);
      if ((x / 17 + y / 5) % 3 == 0) v = 0xFFFFFF;
      px[size_t(y) * size_t(stride) + size_t(x)] = v | (rng() & 0xFF000000u);  // top byte is no colour
    }
  return px;
}

}  // namespace

class TestRenderPng : public QObject {
  Q_OBJECT
 private slots:
  void samePixelsAsTheToolkit_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("level");
    QTest::newRow("map size, all threads") << 1000 << 1000 << 1000 << 0 << 1;
    QTest::newRow("one thread") << 1000 << 1000 << 1000 << 1 << 1;
    QTest::newRow("odd size, 3 threads, padded rows") << 333 << 517 << 340 << 3 << 1;
    QTest::newRow("more threads than bands") << 64 << 100 << 64 << 8 << 6;
    QTest::newRow("one pixel") << 1 << 1 << 1 << 4 << 9;
    QTest::newRow("stored, no compression") << 200 << 300 << 200 << 2 << 0;
  }
  void samePixelsAsTheToolkit() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(int, threads);
    QFETCH(int, level);
    const std::vector<uint32_t> px = Picture(width, height, stride);
    QTemporaryDir dir;
    const QString file = dir.filePath("p.png");
    PngOptions o;
    o.threads = threads;
    o.level = level;
    o.dpi = 120;
    std::string error;
    QVERIFY2(WritePng(file.toStdString(), px.data(), width, height, stride, o, &error), error.c_str());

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
    std::string error;
    QVERIFY(!WritePng(file.toStdString(), pixels ? px.data() : nullptr, width, height, stride, {}, &error));
    QVERIFY(error.find("not a picture") != std::string::npos);
    QVERIFY(!QFile::exists(file));
  }

  void reportsAFileThatCannotBeWritten() {
    const std::vector<uint32_t> px(100, 0xFFFFFF);
    std::string error;
    QVERIFY(!WritePng("no-such-folder/p.png", px.data(), 10, 10, 10, {}, &error));
    QVERIFY2(error.find("cannot write no-such-folder/p.png") != std::string::npos, error.c_str());
  }
};

QTEST_MAIN(TestRenderPng)
#include "test_render_png.moc"
