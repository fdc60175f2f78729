// The QPainter surfaces: the map picture and the printer page.
#include <QFontInfo>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "tests/support/map_picture.h"
#include "settings/record.h"
#include "tests/picture_checks.h"

using namespace vornel;
using vornel::test::Painted;
using vornel::test::PixelScale;

class TestRenderSurfaces : public QObject {
  Q_OBJECT
 private slots:
  void sizeFollowsTwipsAndDpi_data() {
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("96 dpi default size") << 96.0 << 15000 << 1000;
    QTest::newRow("96 dpi small") << 96.0 << 6000 << 400;
    QTest::newRow("120 dpi") << 120.0 << 15000 << 1250;
  }
  void sizeFollowsTwipsAndDpi() {
    QFETCH(double, dpi);
    QFETCH(int, twips);
    QFETCH(int, pixels);
    MapPicture p(dpi);
    p.ResizeTwips(twips);
    QCOMPARE(p.DeviceWidth(), pixels);
    QCOMPARE(p.DeviceHeight(), pixels);
    QCOMPARE(p.Image().size(), QSize(pixels, pixels));
    QCOMPARE(p.Image().format(), QImage::Format_RGB32);
  }

  void backColorWipesAndColoursAreBgr() {
    MapPicture p;
    PixelScale(p);
    p.SetForeColor(Rgb(255, 0, 0));
    p.Line(100, 500, 900, 500);
    QCOMPARE(p.Image().pixel(500, 500), qRgb(255, 0, 0));
    p.SetForeColor(Rgb(0, 0, 255));
    p.Dot(10, 10);
    QCOMPARE(p.Image().pixel(10, 10), qRgb(0, 0, 255));
    p.SetBackColor(Rgb(0, 128, 0));
    const QImage& img = p.Image();
    QCOMPARE(img.pixel(500, 500), qRgb(0, 128, 0));
    QCOMPARE(img.pixel(10, 10), qRgb(0, 128, 0));
    QCOMPARE(img.pixel(999, 0), qRgb(0, 128, 0));
  }

  void arialResolvesToLiberationSans() {
    MapPicture p;
    p.SetFont("Arial", 8, false);
    QCOMPARE(QFontInfo(p.Font()).family(), QString("Liberation Sans"));
    QVERIFY(!p.Font().bold());
  }

  void textMetricsAreSignedLikeTheAxes() {
    MapPicture p;
    p.SetScale(-1200, 1200, 1200, -1200);  // y up
    p.SetFont("Arial", 8, false);
    const double h = p.TextHeight("Range"), w = p.TextWidth("Range");
    QVERIFY(h < 0);
    QVERIFY(w > 0);
    // 8 points at 96 dpi: a line of some 12 pixels, 2.4 km a pixel.
    QVERIFY(std::abs(h) > 8 * 2.4 && std::abs(h) < 16 * 2.4);
    QVERIFY(p.TextWidth("Range = 20000 km") > w);
    p.MoveTo(-1000, -900);
    p.Print("Range");
    QCOMPARE(p.CurrentX(), -1000.0);
    QCOMPARE(p.CurrentY(), -900.0 + h);
  }

  void textBackgroundFilledUnlessTransparent() {
    for (bool transparent : {true, false}) {
      MapPicture p;
      PixelScale(p);
      p.SetForeColor(0);
      p.SetPenWidth(40);
      p.SetAntialiasing(false);
      p.Line(0, 520, 1000, 520);  // a black band under the text
      p.SetForeColor(Rgb(255, 0, 0));
      p.SetFont("Arial", 8, false);
      p.SetFontTransparent(transparent);
      p.MoveTo(100, 505);
      p.Print("iiii");
      const QImage& img = p.Image();
      // Between the glyphs: the band shows through, or the back colour.
      int white = 0, black = 0;
      for (int x = 100; x < 100 + int(p.TextWidth("iiii")); ++x) {
        white += img.pixel(x, 508) == qRgb(255, 255, 255);
        black += img.pixel(x, 508) == qRgb(0, 0, 0);
      }
      if (transparent) {
        QCOMPARE(white, 0);
        QVERIFY(black > 0);
      } else {
        QCOMPARE(black, 0);
        QVERIFY(white > 0);
      }
    }
  }

  void invertTwiceRestoresExactly() {
    MapPicture p;
    p.SetScale(-1200, 1200, 1200, -1200);
    p.SetBackColor(Rgb(250, 250, 240));
    p.SetForeColor(Rgb(0, 128, 0));
    p.SetPenWidth(2);
    p.Circle(0, 0, 1000);
    p.SetPenWidth(1);
    for (int i = 0; i < 40; ++i) {
      p.MoveTo(-1100, -1100 + i * 50);
      p.LineTo(1100, -1000 + i * 55);
    }
    const QImage before = p.Image().copy();
    p.SetForeColor(Rgb(255, 0, 0));  // the colour plays no part in inverting
    p.SetDrawMode(DrawMode::Invert);
    p.Line(0, 0, 1173.3, 777.7);
    const QImage once = p.Image().copy();
    QVERIFY(once != before);
    // On the line every pixel is the exact inverse: no blending.
    const QPointF mid = p.ToDevice(586.65, 388.85);
    const int x = int(std::floor(mid.x())), y = int(std::floor(mid.y()));
    bool inverted = false;
    for (int dy = -1; dy <= 1 && !inverted; ++dy)
      inverted = once.pixel(x, y + dy) == (~before.pixel(x, y + dy) | 0xFF000000u);
    QVERIFY(inverted);
    p.Line(0, 0, 1173.3, 777.7);
    p.SetDrawMode(DrawMode::Copy);
    QVERIFY(p.Image() == before);
  }

  void dottedLineHasGaps() {
    MapPicture p;
    PixelScale(p);
    p.SetForeColor(0);
    p.SetPenStyle(PenStyle::Dot);
    p.Line(100, 300, 900, 300);
    p.SetPenStyle(PenStyle::Solid);
    p.Line(100, 600, 900, 600);
    const QImage& img = p.Image();
    const int dotted = Painted(img, 300, 100, 900), solid = Painted(img, 600, 100, 900);
    QVERIFY(solid >= 799);
    QVERIFY2(dotted > 150 && dotted < 450, qPrintable(QString::number(dotted)));
  }

  void penWidthInPixels() {
    MapPicture p;
    PixelScale(p);
    p.SetAntialiasing(false);
    p.SetForeColor(0);
    p.SetPenWidth(2);
    p.Line(100, 500, 900, 500);
    p.SetPenWidth(1);
    p.Line(500, 100, 500, 400);
    const QImage& img = p.Image();
    int rows = 0;
    for (int y = 490; y < 510; ++y) rows += img.pixel(300, y) != qRgb(255, 255, 255);
    QCOMPARE(rows, 2);
    QCOMPARE(Painted(img, 200, 480, 520), 1);
  }

  // Polylines are batched; whatever reads the picture sees all of them,
  // and drawing goes on afterwards.
  void batchedLinesReachTheImage() {
    MapPicture p;
    PixelScale(p);
    p.SetForeColor(0);
    p.MoveTo(100, 100);
    for (int x = 110; x <= 900; x += 10) p.LineTo(x, 100);
    QCOMPARE(Painted(p.Image(), 100, 100, 901), 801);
    for (int x = 890; x >= 100; x -= 10) p.LineTo(x, x % 20 ? 100 : 101);
    p.LineTo(100, 700);
    const QImage& img = p.Image();
    QVERIFY(img.pixel(100, 400) != qRgb(255, 255, 255));
    QCOMPARE(p.CurrentX(), 100.0);
    QCOMPARE(p.CurrentY(), 700.0);
  }

  void circleIsRoundInDevicePixels() {
    MapPicture p;
    p.SetScale(-1200, 1200, 1200, -1200);
    p.SetBackColor(0xFFFFFF);
    p.SetAntialiasing(false);
    p.SetForeColor(0);
    p.Circle(0, 0, 240);  // 100 pixels
    const QImage& img = p.Image();
    auto near = [&](int x, int y) {
      for (int d = -1; d <= 1; ++d)
        if (img.pixel(x + d, y) != qRgb(255, 255, 255) || img.pixel(x, y + d) != qRgb(255, 255, 255)) return true;
      return false;
    };
    QVERIFY(near(600, 500) && near(400, 500) && near(500, 400) && near(500, 600));
    QCOMPARE(img.pixel(500, 500), qRgb(255, 255, 255));
  }

  void fitsDeviceIsTheSigned16BitRule_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("fits");
    QTest::newRow("max") << 32767.0 << true;
    QTest::newRow("beyond max") << 32768.0 << false;
    QTest::newRow("min") << -32768.0 << true;
    QTest::newRow("beyond min") << -32769.0 << false;
    QTest::newRow("nan") << std::nan("") << false;
  }
  void fitsDeviceIsTheSigned16BitRule() {
    QFETCH(double, x);
    QFETCH(bool, fits);
    MapPicture p;
    PixelScale(p);
    QCOMPARE(p.FitsDevice(x, 0), fits);
    QCOMPARE(p.FitsDevice(0, x), fits);
  }

  void loadedPictureKeepsTheSurfaceSize() {
    MapPicture p;
    PixelScale(p);
    QImage loaded(600, 600, QImage::Format_RGB32);
    loaded.fill(qRgb(200, 0, 0));
    p.LoadPicture(loaded);
    QCOMPARE(p.Image().size(), QSize(1000, 1000));
    QCOMPARE(p.Image().pixel(599, 599), qRgb(200, 0, 0));
    QCOMPARE(p.Image().pixel(700, 700), qRgb(255, 255, 255));
  }

  void printerPageOnPdf() {
    QTemporaryDir dir;
    const QString file = dir.filePath("page.pdf");
    QPdfWriter pdf(file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Portrait);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    {
      PrinterPage page(&pdf);
      QVERIFY(page.IsOpen());
      QVERIFY(page.DeviceWidth() > 0);
      QVERIFY(page.DeviceHeight() > page.DeviceWidth());
      QVERIFY(std::abs(double(page.DeviceHeight()) / page.DeviceWidth() - 297.0 / 210) < 0.01);
      page.SetScale(-24000, 34000, 24000, -34000);
      QCOMPARE(page.ToDevice(-24000, 34000), QPointF(0, 0));
      QVERIFY(std::abs(page.ToDevice(24000, -34000).x() - page.DeviceWidth()) < 1e-6);
      page.SetFont("Arial", 10, false);
      QVERIFY(page.TextHeight("x") < 0);
      page.SetForeColor(Rgb(0, 0, 255));
      page.Circle(0, 0, 40);
      page.MoveTo(-1000, 1000);
      page.Print("Vornel");
      page.MoveTo(0, 0);
      page.LineTo(10000, 10000);
      page.LineTo(-10000, 10000);
      QVERIFY(page.Finish());
      QVERIFY(!page.Finish());
    }
    QVERIFY(QFileInfo(file).size() > 500);
  }
};

QTEST_MAIN(TestRenderSurfaces)
#include "test_render_surfaces.moc"
