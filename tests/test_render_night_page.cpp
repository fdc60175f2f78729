#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

#include "geo/constants.h"
#include "geo/sun.h"
#include "render/grey_line.h"
#include "render/qt_night.h"
#include "render/qt_surface.h"

using namespace vornel;

namespace {

// A page that paints onto an image, so the test can read its pixels.
class ImagePage : public PainterSurface {
 public:
  ImagePage(int w, int h) : image_(w, h, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    painter_.begin(&image_);
    UpdateMapping();
  }
  ~ImagePage() override {
    if (painter_.isActive()) painter_.end();
  }
  int DeviceWidth() const override { return image_.width(); }
  int DeviceHeight() const override { return image_.height(); }
  const QImage& Image() {
    if (painter_.isActive()) painter_.end();
    return image_;
  }

 protected:
  QPainter* Painter() override { return painter_.isActive() ? &painter_ : nullptr; }
  QPaintDevice* Device() const override { return const_cast<QImage*>(&image_); }
  double DevicePenWidth(int pixels) const override { return pixels; }
  bool CanInvert() const override { return false; }
  bool CosmeticPens() const override { return true; }

 private:
  QImage image_;
  QPainter painter_;
};

double Luma(QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); }

}  // namespace

class TestRenderNightPage : public QObject {
  Q_OBJECT
 private slots:
  // A portrait page of the whole-globe map at the June solstice noon gets
  // the picture's shade place by place: day untouched, night dark, the
  // corners beyond the globe white, the sun marked.
  void pageShadedAsThePicture() {
    const double range = 20000, s = 1.2 * range, aspect = 1.414;
    ImagePage page(1000, 1414);
    page.SetScale(-s, s * aspect, s, -s * aspect);
    const Projection proj = Projection::FromDegrees(63.27, 17.46);
    const int64_t t = UtcSeconds(2026, 6, 21, 12, 0);
    DrawNightOnPage(page, proj, range, t);
    const QImage& img = page.Image();
    const SunPosition sun = SunAt(static_cast<double>(t));
    auto pixelOf = [&](double lat, double lon) {
      const Projected p = proj.Project(lat, lon);
      const QPointF d = page.ToDevice(p.x, p.y);
      return img.pixel(int(d.x()), int(d.y()));
    };
    // The picture's shade at the same places, for comparison.
    const struct {
      double lat, lon;
    } places[] = {{51.5, -0.13}, {40.7, -74.0}, {-33.9, 151.2}, {21.3, -157.9}, {-36.85, 174.76}, {10.0, 100.0}};
    for (const auto& pl : places) {
      const int shade = NightShadeAt(SunAltitudeDeg(sun, pl.lat, pl.lon));
      const QRgb p = pixelOf(pl.lat, pl.lon);
      if (shade == 0) {
        QCOMPARE(p, qRgb(255, 255, 255));
      } else {
        const double want = 255 - shade * (255 - Luma(kNightPixel)) / 255;
        QVERIFY2(std::fabs(Luma(p) - want) < 12, qPrintable(QString("%1 %2: %3 %4").arg(pl.lat).arg(pl.lon)
                                                                .arg(Luma(p)).arg(want)));
      }
    }
    QCOMPARE(img.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(999, 1413), qRgb(255, 255, 255));
    // The sun: orange pixels around the sub-solar point.
    const Projected sp = proj.Project(sun.subSolarLat, sun.subSolarLon);
    const QPointF sd = page.ToDevice(sp.x, sp.y);
    int orange = 0;
    for (int y = int(sd.y()) - 20; y <= int(sd.y()) + 20; ++y)
      for (int x = int(sd.x()) - 20; x <= int(sd.x()) + 20; ++x) {
        const QRgb p = img.pixel(x, y);
        orange += qRed(p) > 200 && qGreen(p) > 100 && qGreen(p) < 180 && qBlue(p) < 60;
      }
    QVERIFY(orange > 10);
  }
};

QTEST_GUILESS_MAIN(TestRenderNightPage)
#include "test_render_night_page.moc"
