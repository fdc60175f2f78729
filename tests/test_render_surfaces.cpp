// The drawing rules every surface keeps, checked on the raster picture and
// on the toolkit's painter alike (a row per surface), and the printer page.
#include <QFontInfo>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "render/qt_surface.h"
#include "render/raster_surface.h"
#include "settings/record.h"
#include "tests/picture_checks.h"
#include "tests/support/map_picture.h"

using namespace vornel;
using vornel::test::Painted;
using vornel::test::PixelScale;

namespace {

// One of the two pictures, behind the surface interface.
class Picture {
 public:
  Picture(const QString& kind, double dpi = 96) {
    if (kind == "raster") raster_ = std::make_unique<RasterSurface>(dpi);
    else painter_ = std::make_unique<MapPicture>(dpi);
  }
  Surface& operator*() { return raster_ ? static_cast<Surface&>(*raster_) : *painter_; }
  Surface* operator->() { return &**this; }
  QImage Image() { return raster_ ? test::PictureImage(*raster_) : painter_->Image().copy(); }
  void SetAntialiasing(bool on) { raster_ ? raster_->SetAntialiasing(on) : painter_->SetAntialiasing(on); }
  void Load(const QImage& image) {
    if (painter_) return painter_->LoadPicture(image);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    raster_->LoadPixels(reinterpret_cast<const uint32_t*>(rgb.constBits()), rgb.width(), rgb.height(),
                        int(rgb.bytesPerLine() / 4));
  }

 private:
  std::unique_ptr<RasterSurface> raster_;
  std::unique_ptr<MapPicture> painter_;
};

void BothSurfaces() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("raster") << "raster";
  QTest::newRow("painter") << "painter";
}

// A picture scaled to its own pixels, white.
Picture Pixels(const QString& kind) {
  Picture p(kind);
  PixelScale(*p);
  return p;
}

}  // namespace

class TestRenderSurfaces : public QObject {
  Q_OBJECT
 private slots:
  void sizeFollowsTwipsAndDpi_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    for (const char* kind : {"raster", "painter"}) {
      QTest::addRow("%s, 96 dpi default size", kind) << kind << 96.0 << 15000 << 1000;
      QTest::addRow("%s, 96 dpi small", kind) << kind << 96.0 << 6000 << 400;
      QTest::addRow("%s, 120 dpi", kind) << kind << 120.0 << 15000 << 1250;
      QTest::addRow("%s, no size", kind) << kind << 96.0 << -5 << 1;
    }
    // The raster picture's own limit (the painter's image has none).
    QTest::newRow("raster, huge") << "raster" << 96.0 << 2000000000 << 8192;
  }
  void sizeFollowsTwipsAndDpi() {
    QFETCH(QString, kind);
    QFETCH(double, dpi);
    QFETCH(int, twips);
    QFETCH(int, pixels);
    Picture p(kind, dpi);
    p->ResizeTwips(twips);
    QCOMPARE(p->DeviceWidth(), pixels);
    QCOMPARE(p->DeviceHeight(), pixels);
    const QImage img = p.Image();
    QCOMPARE(img.size(), QSize(pixels, pixels));
    QCOMPARE(img.format(), QImage::Format_RGB32);
  }

  void backColorWipesAndColorsAreBgr_data() { BothSurfaces(); }
  void backColorWipesAndColorsAreBgr() {
    QFETCH(QString, kind);
    Picture p = Pixels(kind);
    p->SetForeColor(Rgb(255, 0, 0));
    p->Line(100, 500, 900, 500);
    QCOMPARE(p.Image().pixel(500, 500), qRgb(255, 0, 0));
    p->SetForeColor(Rgb(0, 0, 255));
    p->Dot(10.7, 10.2);  // a dot is the whole pixel it falls in
    QImage img = p.Image();
    QCOMPARE(img.pixel(10, 10), qRgb(0, 0, 255));
    QCOMPARE(img.pixel(11, 10), qRgb(255, 255, 255));
    p->SetBackColor(Rgb(0, 128, 0));
    img = p.Image();
    QCOMPARE(img.pixel(500, 500), qRgb(0, 128, 0));
    QCOMPARE(img.pixel(10, 10), qRgb(0, 128, 0));
    QCOMPARE(img.pixel(999, 999), qRgb(0, 128, 0));
  }

  void fitsDeviceIsTheSigned16BitRule_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("fits");
    for (const char* kind : {"raster", "painter"}) {
      QTest::addRow("%s, max", kind) << kind << 32767.0 << true;
      QTest::addRow("%s, beyond max", kind) << kind << 32768.0 << false;
      QTest::addRow("%s, min", kind) << kind << -32768.0 << true;
      QTest::addRow("%s, beyond min", kind) << kind << -32769.0 << false;
      QTest::addRow("%s, nan", kind) << kind << std::nan("") << false;
      QTest::addRow("%s, inf", kind) << kind << HUGE_VAL << false;
    }
  }
  void fitsDeviceIsTheSigned16BitRule() {
    QFETCH(QString, kind);
    QFETCH(double, x);
    QFETCH(bool, fits);
    Picture p = Pixels(kind);
    QCOMPARE(p->FitsDevice(x, 0), fits);
    QCOMPARE(p->FitsDevice(0, x), fits);
    // PlotRun drops what does not fit and lifts the pen there: two dots
    // instead of lines to and from it.
    const PlotPoint pts[] = {{100, 100, true}, {x, 200, false}, {200, 100, false}};
    bool penUp = true;
    p->SetForeColor(0);
    p->PlotRun(pts, 3, penUp);
    QVERIFY(!penUp);
    QCOMPARE(Painted(p.Image(), 100, 0, 1000) == 2, !fits);
  }

  void textMetricsAreSignedLikeTheAxes_data() { BothSurfaces(); }
  void textMetricsAreSignedLikeTheAxes() {
    QFETCH(QString, kind);
    Picture p(kind);
    p->SetScale(-1200, 1200, 1200, -1200);  // y up
    p->SetFont("Arial", 8, false);
    const double h = p->TextHeight("Range"), w = p->TextWidth("Range");
    QVERIFY(h < 0);
    QVERIFY(w > 0);
    // 8 points at 96 dpi: a line of some 12 pixels, 2.4 km a pixel.
    QVERIFY(std::abs(h) > 8 * 2.4 && std::abs(h) < 16 * 2.4);
    QVERIFY(p->TextWidth("Range = 20000 km") > w);
    p->MoveTo(-1000, -900);
    p->Print("Range");
    QCOMPARE(p->CurrentX(), -1000.0);
    QCOMPARE(p->CurrentY(), -900.0 + h);
  }

  void textBackgroundFilledUnlessTransparent_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("transparent");
    for (const char* kind : {"raster", "painter"}) {
      QTest::addRow("%s, transparent", kind) << kind << true;
      QTest::addRow("%s, opaque", kind) << kind << false;
    }
  }
  void textBackgroundFilledUnlessTransparent() {
    QFETCH(QString, kind);
    QFETCH(bool, transparent);
    Picture p = Pixels(kind);
    p->SetForeColor(0);
    p->SetPenWidth(40);
    p.SetAntialiasing(false);
    p->Line(0, 520, 1000, 520);  // a black band under the text
    p->SetForeColor(Rgb(255, 0, 0));
    p->SetFont("Arial", 8, false);
    p->SetFontTransparent(transparent);
    p->MoveTo(100, 505);
    p->Print("iiii");
    const QImage img = p.Image();
    // Between the glyphs: the band shows through, or the back colour.
    int white = 0, black = 0;
    for (int x = 100; x < 100 + int(p->TextWidth("iiii")); ++x) {
      white += img.pixel(x, 508) == qRgb(255, 255, 255);
      black += img.pixel(x, 508) == qRgb(0, 0, 0);
    }
    QCOMPARE(white > 0, !transparent);
    QCOMPARE(black > 0, transparent);
  }

  void invertTwiceRestoresExactly_data() { BothSurfaces(); }
  void invertTwiceRestoresExactly() {
    QFETCH(QString, kind);
    Picture p(kind);
    p->SetScale(-1200, 1200, 1200, -1200);
    p->SetBackColor(Rgb(250, 250, 240));
    p->SetForeColor(Rgb(0, 128, 0));
    p->SetPenWidth(2);
    p->Circle(0, 0, 1000);
    p->SetPenWidth(1);
    for (int i = 0; i < 40; ++i) {
      p->MoveTo(-1100, -1100 + i * 50);
      p->LineTo(1100, -1000 + i * 55);
    }
    const QImage before = p.Image();
    p->SetForeColor(Rgb(255, 0, 0));  // the colour plays no part in inverting
    p->SetDrawMode(DrawMode::Invert);
    auto draw = [&] {
      p->Line(0, 0, 1173.3, 777.7);
      p->LineTo(-300, 500);
      p->LineTo(-310, 505);
      p->Circle(100, 100, 300);
      p->Dot(-500, -500);
    };
    draw();
    const QImage once = p.Image();
    // Every changed pixel is the exact inverse: no blending.
    int changed = 0;
    for (int y = 0; y < once.height(); ++y)
      for (int x = 0; x < once.width(); ++x)
        if (once.pixel(x, y) != before.pixel(x, y)) {
          ++changed;
          QCOMPARE(once.pixel(x, y), before.pixel(x, y) ^ 0x00FFFFFFu);
        }
    QVERIFY(changed > 1000);
    draw();
    p->SetDrawMode(DrawMode::Copy);
    QVERIFY(p.Image() == before);
  }

  void dottedLineHasGaps_data() { BothSurfaces(); }
  void dottedLineHasGaps() {
    QFETCH(QString, kind);
    Picture p = Pixels(kind);
    p->SetForeColor(0);
    p->SetPenStyle(PenStyle::Dot);
    p->Line(100, 300, 900, 300);
    p->SetPenStyle(PenStyle::Solid);
    p->Line(100, 600, 900, 600);
    const QImage img = p.Image();
    const int dotted = Painted(img, 300, 100, 900), solid = Painted(img, 600, 100, 900);
    QVERIFY(solid >= 799);
    QVERIFY2(dotted > 150 && dotted < 450, qPrintable(QString::number(dotted)));
  }

  void penWidthInPixels_data() { BothSurfaces(); }
  void penWidthInPixels() {
    QFETCH(QString, kind);
    Picture p = Pixels(kind);
    p.SetAntialiasing(false);
    p->SetForeColor(0);
    p->SetPenWidth(2);
    p->Line(100, 500, 900, 500);
    p->SetPenWidth(1);
    p->Line(500, 100, 500, 400);
    const QImage img = p.Image();
    int rows = 0;
    for (int y = 490; y < 510; ++y) rows += img.pixel(300, y) != qRgb(255, 255, 255);
    QCOMPARE(rows, 2);
    QCOMPARE(Painted(img, 200, 480, 520), 1);
  }

  // Polylines are batched or queued; whatever reads the picture sees all of
  // them, and drawing goes on afterwards.
  void drawingGoesOnAfterAPictureIsRead_data() { BothSurfaces(); }
  void drawingGoesOnAfterAPictureIsRead() {
    QFETCH(QString, kind);
    Picture p = Pixels(kind);
    p->SetForeColor(0);
    p->MoveTo(100, 100);
    for (int x = 110; x <= 900; x += 10) p->LineTo(x, 100);
    QCOMPARE(Painted(p.Image(), 100, 100, 901), 801);
    for (int x = 890; x >= 100; x -= 10) p->LineTo(x, x % 20 ? 100 : 101);
    p->LineTo(100, 700);
    QVERIFY(p.Image().pixel(100, 400) != qRgb(255, 255, 255));
    QCOMPARE(p->CurrentX(), 100.0);
    QCOMPARE(p->CurrentY(), 700.0);
  }

  void circleIsRoundInDevicePixels_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("antialias");
    for (const char* kind : {"raster", "painter"}) {
      QTest::addRow("%s, blended", kind) << kind << true;
      QTest::addRow("%s, whole pixels", kind) << kind << false;
    }
  }
  void circleIsRoundInDevicePixels() {
    QFETCH(QString, kind);
    QFETCH(bool, antialias);
    Picture p(kind);
    p->SetScale(-1200, 1200, 1200, -1200);
    p->SetBackColor(0xFFFFFF);
    p.SetAntialiasing(antialias);
    p->SetForeColor(0);
    p->Circle(0, 0, 240);  // 100 pixels about the centre pixel 500
    const QImage img = p.Image();
    // Inked there or in a pixel next to it (the painter rounds its own way).
    auto inked = [&](int x, int y) {
      for (int d = -1; d <= 1; ++d)
        if (qGray(img.pixel(x + d, y)) < 128 || qGray(img.pixel(x, y + d)) < 128) return true;
      return false;
    };
    // On the axes, and 100 / sqrt 2 away on the diagonals.
    for (auto [x, y] : {std::pair{600, 500}, {400, 500}, {500, 400}, {500, 600}, {571, 571}, {429, 429}})
      QVERIFY2(inked(x, y), qPrintable(QString("%1, %2").arg(x).arg(y)));
    if (kind == "raster") {  // its own rounding: exactly on the pixel centres
      for (auto [x, y] : {std::pair{600, 500}, {400, 500}, {500, 400}, {500, 600}})
        QCOMPARE(img.pixel(x, y), qRgb(0, 0, 0));
      QVERIFY(qGray(img.pixel(571, 571)) < 128 && qGray(img.pixel(429, 429)) < 128);
    }
    for (auto [x, y] : {std::pair{500, 500}, {602, 500}, {598, 500}})
      QCOMPARE(img.pixel(x, y), qRgb(255, 255, 255));
  }

  void loadedPictureKeepsTheSurfaceSize_data() { BothSurfaces(); }
  void loadedPictureKeepsTheSurfaceSize() {
    QFETCH(QString, kind);
    Picture p = Pixels(kind);
    QImage loaded(600, 600, QImage::Format_RGB32);
    loaded.fill(qRgb(200, 0, 0));
    p.Load(loaded);
    const QImage img = p.Image();
    QCOMPARE(img.size(), QSize(1000, 1000));
    QCOMPARE(img.pixel(599, 599), qRgb(200, 0, 0));
    QCOMPARE(img.pixel(700, 700), qRgb(255, 255, 255));
  }

  void arialResolvesToLiberationSans() {
    MapPicture p;
    p.SetFont("Arial", 8, false);
    QCOMPARE(QFontInfo(p.Font()).family(), QString("Liberation Sans"));
    QVERIFY(!p.Font().bold());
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
