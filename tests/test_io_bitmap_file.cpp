#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "io/bitmap_file.h"

using namespace vornel;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// A bitmap laid out by hand: headers of `hdr` bytes, optional masks after a
// 40-byte header, palette, then the given pixel bytes.
struct HandMade {
  uint32_t hdr = 40;
  int32_t width = 1, height = 1;
  uint16_t bpp = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;      // R, G, B
  std::vector<uint32_t> palette;    // 0x00RRGGBB
  uint32_t colorsUsed = 0;
  Bytes pixels;
};

Bytes Make(const HandMade& s) {
  const bool core = s.hdr == 12;
  const size_t entry = core ? 3 : 4;
  const size_t masksAfter = (s.hdr == 40 && !s.masks.empty()) ? 4 * s.masks.size() : 0;
  const size_t off = 14 + s.hdr + masksAfter + entry * s.palette.size();
  Bytes b(off + s.pixels.size(), 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, uint32_t(off));
  Put32(b, 14, s.hdr);
  if (core) {
    Put16(b, 18, uint16_t(s.width)), Put16(b, 20, uint16_t(s.height));
    Put16(b, 22, 1), Put16(b, 24, s.bpp);
  } else {
    Put32(b, 18, uint32_t(s.width)), Put32(b, 22, uint32_t(s.height));
    Put16(b, 26, 1), Put16(b, 28, s.bpp);
    Put32(b, 30, s.compression);
    Put32(b, 46, s.colorsUsed);
    for (size_t i = 0; i < s.masks.size(); ++i) Put32(b, 54 + 4 * i, s.masks[i]);  // after or inside the header alike
  }
  size_t p = 14 + s.hdr + masksAfter;
  for (uint32_t c : s.palette) {
    b[p] = uint8_t(c), b[p + 1] = uint8_t(c >> 8), b[p + 2] = uint8_t(c >> 16);
    p += entry;
  }
  std::copy(s.pixels.begin(), s.pixels.end(), b.begin() + off);
  return b;
}

// A 2 x 2 picture of four colours as a 24-bit bottom-up bitmap.
Bytes Small() {
  HandMade s;
  s.width = 2, s.height = 2;
  s.pixels = {0, 0, 255, 0, 255, 0, 0, 0,     // bottom row: red, green, padding
              255, 0, 0, 255, 255, 255, 0, 0};  // top row: blue, white, padding
  return Make(s);
}

// Pixels of a test pattern: every pixel different, alpha deliberately set.
std::vector<uint32_t> Pattern(int w, int h, size_t stride) {
  std::vector<uint32_t> px(stride * h, 0xDEADBEEF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * stride + x] = 0x12000000u | uint32_t(x * 37 + y * 1001) * 2654435761u >> 8;
  return px;
}

std::vector<uint32_t> Opaque(const QImage& img) {
  QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  std::vector<uint32_t> out;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) out.push_back(rgb.pixel(x, y) | 0xFF000000u);
  return out;
}

Bytes ReadAll(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class TestIoBitmapFile : public QObject {
  Q_OBJECT
 private slots:
  // Widths cover every row padding (0 to 3 bytes); the stride is wider
  // than the row.
  void roundTrip_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("1x1") << 1 << 1;
    QTest::newRow("2x3") << 2 << 3;
    QTest::newRow("3x2") << 3 << 2;
    QTest::newRow("4x5") << 4 << 5;
    QTest::newRow("101x37") << 101 << 37;
  }
  void roundTrip() {
    QFETCH(int, width);
    QFETCH(int, height);
    const size_t stride = width + 3;
    std::vector<uint32_t> px = Pattern(width, height, stride);
    Bytes file;
    QVERIFY(EncodeBmp(px.data(), width, height, stride * 4, file));

    const uint32_t rowBytes = (3 * width + 3) & ~3;
    QCOMPARE(file.size(), size_t(54 + rowBytes * height));
    QCOMPARE(Get32(file, 2), uint32_t(file.size()));  // file size
    QCOMPARE(Get32(file, 10), 54u);                    // pixel offset
    QCOMPARE(Get32(file, 14), 40u);                    // BITMAPINFOHEADER
    QCOMPARE(int32_t(Get32(file, 22)), height);        // positive: bottom-up
    QCOMPARE(file[28], uint8_t(24));
    QCOMPARE(Get32(file, 34), rowBytes * height);
    QCOMPARE(Get32(file, 38), 3780u);  // 96 dpi
    QCOMPARE(Get32(file, 42), 3780u);
    // The first stored row is the bottom one.
    QCOMPARE(file[54 + 2], uint8_t(px[(height - 1) * stride] >> 16));

    const Expected<BmpImage> decoded = DecodeBmp(file.data(), file.size());
    QVERIFY2(decoded, decoded.message().c_str());
    const BmpImage& img = *decoded;
    QCOMPARE(img.width, width);
    QCOMPARE(img.height, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) QCOMPARE(img.At(x, y), px[y * stride + x] | 0xFF000000u);

    // Qt reads it as the same picture.
    QImage back = QImage::fromData(file.data(), int(file.size()), "BMP");
    QCOMPARE(back.size(), QSize(width, height));
    QCOMPARE(Opaque(back), img.pixels);
  }

  void encodeRefusesBadInput() {
    std::vector<uint32_t> px(16);
    Bytes out;
    for (const Status& s : {EncodeBmp(px.data(), 0, 4, 16, out), EncodeBmp(px.data(), 40000, 1, 160000, out),
                            EncodeBmp(px.data(), 4, 4, 8, out),  // stride shorter than a row
                            EncodeBmp(nullptr, 4, 4, 16, out)}) {
      QVERIFY(!s);
      QVERIFY(!s.message.empty());
    }
  }

  // What Qt writes, from each of its common pixel formats.
  void readsQtBitmaps_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("rgb32") << int(QImage::Format_RGB32);
    QTest::newRow("argb32") << int(QImage::Format_ARGB32);
    QTest::newRow("rgb888") << int(QImage::Format_RGB888);
    QTest::newRow("indexed8") << int(QImage::Format_Indexed8);
    QTest::newRow("mono") << int(QImage::Format_Mono);
  }
  void readsQtBitmaps() {
    QFETCH(int, format);
    QImage src(13, 7, QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x) src.setPixel(x, y, qRgb(x * 19, y * 35, (x + y) % 2 ? 255 : 0));
    QImage img = src.convertToFormat(QImage::Format(format));
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    QVERIFY(img.save(&buf, "BMP"));

    const Expected<BmpImage> out = DecodeBmp(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    QVERIFY2(out, out.message().c_str());
    QCOMPARE(out->width, 13);
    QCOMPARE(out->height, 7);
    QCOMPARE(out->pixels, Opaque(QImage::fromData(data, "BMP")));
  }

  // Layouts other writers use, each decoded to known pixels (top row first).
  void readsOtherLayouts_data() {
    QTest::addColumn<Bytes>("file");
    QTest::addColumn<int>("width");
    QTest::addColumn<std::vector<uint32_t>>("expect");
    const uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;
    {
      HandMade s;  // 24-bit top-down
      s.width = 2, s.height = -2;
      s.pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
      QTest::newRow("24-bit top-down") << Make(s) << 2 << std::vector<uint32_t>{R, G, B, W};
    }
    {
      HandMade s;  // 32-bit BI_RGB: the fourth byte is not alpha
      s.width = 2, s.bpp = 32;
      s.pixels = {0, 0, 255, 0, 255, 0, 0, 77};
      QTest::newRow("32-bit rgb") << Make(s) << 2 << std::vector<uint32_t>{R, B};
    }
    {
      HandMade s;  // 32-bit bit fields after a 40-byte header, bytes R G B X
      s.width = 2, s.bpp = 32, s.compression = 3;
      s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
      s.pixels = {255, 0, 0, 0, 0, 0, 255, 0};
      QTest::newRow("32-bit fields, 40") << Make(s) << 2 << std::vector<uint32_t>{R, B};
    }
    {
      HandMade s;  // 32-bit bit fields inside a 124-byte header
      s.hdr = 124, s.width = 1, s.height = -2, s.bpp = 32, s.compression = 3;
      s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
      s.pixels = {0, 255, 0, 255, 255, 255, 255, 255};
      QTest::newRow("32-bit fields, 124") << Make(s) << 1 << std::vector<uint32_t>{G, W};
    }
    {
      HandMade s;  // 16-bit 5-6-5
      s.width = 2, s.bpp = 16, s.compression = 3;
      s.masks = {0xF800, 0x07E0, 0x001F};
      s.pixels = {0x00, 0xF8, 0xE0, 0x07};
      QTest::newRow("16-bit 565") << Make(s) << 2 << std::vector<uint32_t>{R, G};
    }
    {
      HandMade s;  // 16-bit without masks is 5-5-5
      s.width = 2, s.bpp = 16;
      s.pixels = {0x1F, 0x00, 0x00, 0x7C};
      QTest::newRow("16-bit 555") << Make(s) << 2 << std::vector<uint32_t>{B, R};
    }
    {
      HandMade s;  // 8-bit with a short palette
      s.width = 3, s.bpp = 8, s.colorsUsed = 3;
      s.palette = {0xFF0000, 0x00FF00, 0x0000FF};
      s.pixels = {2, 0, 1, 0};
      QTest::newRow("8-bit") << Make(s) << 3 << std::vector<uint32_t>{B, R, G};
    }
    {
      HandMade s;  // 4-bit, odd width, bottom-up
      s.width = 3, s.height = 2, s.bpp = 4, s.colorsUsed = 2;
      s.palette = {0x000000, 0xFFFFFF};
      s.pixels = {0x01, 0x00, 0, 0, 0x10, 0x10, 0, 0};
      QTest::newRow("4-bit") << Make(s) << 3 << std::vector<uint32_t>{W, K, W, K, W, K};
    }
    {
      HandMade s;  // 1-bit, nine pixels cross a byte
      s.width = 9, s.bpp = 1, s.colorsUsed = 2;
      s.palette = {0x000000, 0xFFFFFF};
      s.pixels = {0xA5, 0x80, 0, 0};
      QTest::newRow("1-bit") << Make(s) << 9 << std::vector<uint32_t>{W, K, W, K, K, W, K, W, W};
    }
    {
      HandMade s;  // old core header with 3-byte palette entries
      s.hdr = 12, s.width = 2, s.bpp = 8;
      s.palette.assign(256, 0);
      s.palette[1] = 0x00FF00;
      s.pixels = {1, 0, 0, 0};
      QTest::newRow("core header") << Make(s) << 2 << std::vector<uint32_t>{G, K};
    }
  }
  void readsOtherLayouts() {
    QFETCH(Bytes, file);
    QFETCH(int, width);
    QFETCH(std::vector<uint32_t>, expect);
    const Expected<BmpImage> img = DecodeBmp(file.data(), file.size());
    QVERIFY2(img, img.message().c_str());
    QCOMPARE(img->width, width);
    QCOMPARE(img->height, int(expect.size()) / width);
    QCOMPARE(img->pixels, expect);
  }

  void refusesDamaged_data() {
    QTest::addColumn<Bytes>("file");
    QTest::addColumn<QString>("reason");
    const Bytes good = Small();
    auto with32 = [&](size_t at, uint32_t v, Bytes b) {
      Put32(b, at, v);
      return b;
    };
    auto with16 = [&](size_t at, uint16_t v, Bytes b) {
      Put16(b, at, v);
      return b;
    };
    QTest::newRow("empty") << Bytes{} << "signature";
    QTest::newRow("png") << Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << "signature";
    QTest::newRow("only BM") << Bytes{'B', 'M'} << "truncated";
    QTest::newRow("pixels cut") << Bytes(good.begin(), good.end() - 1) << "truncated";
    QTest::newRow("header size lies") << with32(14, 124, good) << "truncated";
    QTest::newRow("header size unknown") << with32(14, 41, good) << "header size";
    QTest::newRow("header size huge") << with32(14, 0xFFFFFFF0u, good) << "header size";
    QTest::newRow("width zero") << with32(18, 0, good) << "empty";
    QTest::newRow("height zero") << with32(22, 0, good) << "empty";
    QTest::newRow("width negative") << with32(18, uint32_t(-2), good) << "negative";
    QTest::newRow("width huge") << with32(18, 40000, good) << "a side";
    QTest::newRow("height most negative") << with32(22, 0x80000000u, good) << "a side";
    QTest::newRow("too many pixels") << with32(22, 32767, with32(18, 32767, good)) << "in all";
    QTest::newRow("offset in header") << with32(10, 20, good) << "inside the headers";
    QTest::newRow("offset past end") << with32(10, 0x7FFFFFFF, good) << "beyond the end";
    QTest::newRow("offset leaves too little") << with32(10, 60, good) << "truncated";
    QTest::newRow("rle8") << with32(30, 1, with16(28, 8, good)) << "RLE";
    QTest::newRow("jpeg") << with32(30, 4, good) << "JPEG";
    QTest::newRow("unknown compression") << with32(30, 99, good) << "compression";
    QTest::newRow("bit fields on 24") << with32(30, 3, good) << "bit-field";
    QTest::newRow("2 bits") << with16(28, 2, good) << "bits per pixel";
    QTest::newRow("2 planes") << with16(26, 2, good) << "planes";
    {
      HandMade s;
      s.bpp = 8, s.colorsUsed = 300, s.pixels = {0, 0, 0, 0};
      QTest::newRow("palette too big") << Make(s) << "palette of 300";
    }
    {
      HandMade s;
      s.bpp = 8, s.colorsUsed = 2, s.palette = {0, 0}, s.pixels = {5, 0, 0, 0};
      QTest::newRow("index past palette") << Make(s) << "colour 5";
    }
    {
      HandMade s;
      s.bpp = 8, s.pixels = {0, 0, 0, 0};
      Bytes b = Make(s);  // claims 256 colours, holds none
      QTest::newRow("palette cut") << b << "palette";
    }
    {
      HandMade s;
      s.bpp = 32, s.compression = 3, s.masks = {0x00F0F000, 0x0000000F, 0x000F0000}, s.pixels = {0, 0, 0, 0};
      QTest::newRow("mask with gap") << Make(s) << "gaps";
    }
    {
      HandMade s;
      s.bpp = 16, s.compression = 3, s.masks = {0xF800, 0x0FE0, 0x001F}, s.pixels = {0, 0, 0, 0};
      QTest::newRow("masks overlap") << Make(s) << "overlapping";
    }
    {
      HandMade s;
      s.bpp = 16, s.compression = 3, s.masks = {0xF8000, 0x07E0, 0x001F}, s.pixels = {0, 0, 0, 0};
      QTest::newRow("mask too wide") << Make(s) << "beyond";
    }
  }
  void refusesDamaged() {
    QFETCH(Bytes, file);
    QFETCH(QString, reason);
    const Expected<BmpImage> img = DecodeBmp(file.data(), file.size());
    QVERIFY(!img);
    QVERIFY2(QString::fromStdString(img.message()).contains(reason), img.message().c_str());
  }

  // Every cut of valid files is refused; random damage never crashes and
  // either decodes to a consistent picture or gives a reason.
  void survivesCutsAndNoise() {
    HandMade pal;
    pal.width = 5, pal.height = 3, pal.bpp = 4, pal.colorsUsed = 4;
    pal.palette = {0, 0xFF, 0xFF00, 0xFF0000};
    pal.pixels.assign(12, 0x12);
    for (const Bytes& good : {Small(), Make(pal)}) {
      for (size_t n = 0; n < good.size(); ++n) {
        const Expected<BmpImage> img = DecodeBmp(good.data(), n);
        QVERIFY2(!img, qPrintable(QString("cut at %1").arg(n)));
        QVERIFY(!img.message().empty());
      }
    }
    std::mt19937 rng(20240601);
    const Bytes base = Make(pal);
    for (int round = 0; round < 3000; ++round) {
      Bytes b = base;
      if (round % 3 == 0) {
        b.resize(rng() % 200);
        for (auto& c : b) c = uint8_t(rng());
        if (b.size() >= 2) b[0] = 'B', b[1] = 'M';
      } else {
        for (int k = 1 + rng() % 6; k > 0; --k) b[rng() % 54] = uint8_t(rng());
      }
      const Expected<BmpImage> img = DecodeBmp(b.data(), b.size());
      if (img)
        QCOMPARE(img->pixels.size(), size_t(img->width) * img->height);
      else
        QVERIFY(!img.message().empty());
    }
  }

  void files() {
    QTemporaryDir dir;
    const QString path = dir.filePath("JP83RG.BMP");
    std::vector<uint32_t> px = Pattern(7, 3, 7);
    QVERIFY(WriteBmpFile(path.toStdString(), px.data(), 7, 3, 28));
    const Expected<BmpImage> img = ReadBmpFile(path.toStdString());
    QVERIFY2(img, img.message().c_str());
    QCOMPARE(img->At(6, 2), px[20] | 0xFF000000u);

    // A second save replaces the file; no temporary file stays behind.
    QVERIFY(WriteBmpFile(path.toStdString(), px.data(), 2, 2, 28));
    QCOMPARE(ReadAll(path).size(), size_t(54 + 2 * 8));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"JP83RG.BMP"});

    const Status unwritable = WriteBmpFile(dir.filePath("no/such/map.bmp").toStdString(), px.data(), 2, 2, 28);
    QVERIFY(!unwritable && !unwritable.message.empty());
    for (const QString& bad : {dir.filePath("missing.bmp"), dir.path()}) {
      const Expected<BmpImage> none = ReadBmpFile(bad.toStdString());
      QVERIFY(!none && !none.message().empty());
    }
  }
};

QTEST_GUILESS_MAIN(TestIoBitmapFile)
#include "test_io_bitmap_file.moc"
