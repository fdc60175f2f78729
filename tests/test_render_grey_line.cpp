#include <QTest>

#include <cmath>

#include "geo/sun.h"
#include "render/grey_line.h"
#include "render/map_painter.h"
#include "render/raster_surface.h"
#include "settings/record.h"

using namespace vornel;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

double Luma(uint32_t p) { return 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF); }

// A white whole-globe picture (range 20000 km) around `lat`, `lon`.
struct Globe {
  RasterSurface picture;
  MapPainter painter{picture};
  explicit Globe(double lat, double lon, int rangeKm = 20000) {
    picture.SetThreaded(false);
    painter.SetHome(static_cast<float>(lat * 3.14159265358979 / 180), static_cast<float>(lon * 3.14159265358979 / 180));
    painter.SetUpSurfaces(15000, rangeKm);  // 1000 pixels
    picture.SetBackColor(0xFFFFFF);
  }
  // The pixel of a place, as the layers draw it.
  QPoint PixelOf(double lat, double lon) {
    const Projected p = painter.Proj().Project(lat, lon);
    return {static_cast<int>(std::lround(picture.DeviceX(p.x))), static_cast<int>(std::lround(picture.DeviceY(p.y)))};
  }
};

}  // namespace

class TestRenderGreyLine : public QObject {
  Q_OBJECT
 private slots:
  void shadeByAltitude_data() {
    QTest::addColumn<double>("altitude");
    QTest::addColumn<int>("shade");
    QTest::newRow("day") << 30.0 << 0;
    QTest::newRow("sun on the horizon") << 0.0 << 0;
    QTest::newRow("setting") << -0.833 << 0;
    QTest::newRow("civil") << -3.0 << kCivilShade;
    QTest::newRow("nautical") << -9.0 << kNauticalShade;
    QTest::newRow("astronomical") << -15.0 << kAstronomicalShade;
    QTest::newRow("night") << -40.0 << kNightShade;
    QTest::newRow("nadir") << -90.0 << kNightShade;
    QTest::newRow("not a number") << std::nan("") << 0;
  }
  void shadeByAltitude() {
    QFETCH(double, altitude);
    QFETCH(int, shade);
    QCOMPARE(NightShadeAt(altitude), shade);
  }

  // The shade never lightens as the sun sinks, and changes in small steps
  // (no hard edge between the bands).
  void shadeFallsSmoothly() {
    int last = 0;
    for (double a = 5; a >= -25; a -= 0.01) {
      const int s = NightShadeAt(a);
      QVERIFY(s >= last);
      QVERIFY2(s - last <= 3, qPrintable(QString::number(a)));
      last = s;
    }
  }

  // Every pixel's shade is the one of its own place by the projection's
  // inverse, for homes in both hemispheres, on the equator and at a pole.
  void maskFollowsTheInverseProjection_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("Sweden") << 63.27 << 17.46;
    QTest::newRow("Chile") << -33.5 << -70.25;
    QTest::newRow("equator") << 0.0 << 0.0;
    QTest::newRow("north pole") << 90.0 << 0.0;
    QTest::newRow("south pole") << -90.0 << 120.0;
  }
  void maskFollowsTheInverseProjection() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    const Projection proj = Projection::FromDegrees(lat, lon);
    const SunPosition sun = SunAt(static_cast<double>(UtcSeconds(2026, 6, 21, 12, 0)));
    PixelGrid grid;
    grid.width = grid.height = 101;
    grid.x0 = -24000, grid.y0 = 24000, grid.dx = 480, grid.dy = -480;
    const std::vector<uint8_t> mask = NightMask(grid, proj, sun);
    QCOMPARE(mask.size(), size_t(101 * 101));
    int shaded = 0, beyond = 0;
    for (int j = 0; j < grid.height; ++j) {
      for (int i = 0; i < grid.width; ++i) {
        const double x = grid.x0 + i * grid.dx, y = grid.y0 + j * grid.dy;
        const uint8_t got = mask[static_cast<size_t>(j * grid.width + i)];
        if (std::hypot(x, y) > 20015.0) {
          QCOMPARE(got, uint8_t(0));
          ++beyond;
          continue;
        }
        const GeoPoint g = proj.Inverse(x, y);
        const int want = NightShadeAt(SunAltitudeDeg(sun, g.lat, g.lon));
        QVERIFY2(std::abs(got - want) <= 1, qPrintable(QString("%1 %2: %3 %4").arg(x).arg(y).arg(got).arg(want)));
        shaded += got > 0;
      }
    }
    // Part of the globe's disk (about 5460 pixels) is dark, and the corners
    // lie beyond it.
    QVERIFY2(shaded > 1000 && shaded < 5000, qPrintable(QString::number(shaded)));
    QVERIFY(beyond > 1000);
  }

  // Day pixels stay as they are; night ones darken but keep what was drawn
  // on them apart: a black line stays far darker than the paper beside it.
  void maskDarkensAndKeepsContrast() {
    uint32_t px[4] = {kWhite, 0xFF000000u, kWhite, 0xFF3070C0u};
    const uint8_t mask[4] = {0, kNightShade, kNightShade, kCivilShade};
    ApplyNightMask(px, mask, 4);
    QCOMPARE(px[0], kWhite);
    QVERIFY(Luma(px[2]) < 0.55 * 255);
    QVERIFY(Luma(px[2]) - Luma(px[1]) > 90);
    QVERIFY(Luma(px[3]) < Luma(0xFF3070C0u));
    QCOMPARE(px[2] >> 24, 0xFFu);
  }

  // At the June solstice, 12:00 UTC, on the map of a Swedish station:
  // where it is day nothing changes, where it is night the map is dark.
  void pictureOfTheSolsticeNoon_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<bool>("night");
    QTest::newRow("London, noon") << 51.5 << -0.13 << false;
    QTest::newRow("New York, morning") << 40.7 << -74.0 << false;
    QTest::newRow("Cape Town, winter noon") << -33.9 << 18.4 << false;
    QTest::newRow("Sydney, 22 h") << -33.9 << 151.2 << true;
    QTest::newRow("Honolulu, 2 h") << 21.3 << -157.9 << true;
    QTest::newRow("Auckland, midnight") << -36.85 << 174.76 << true;
  }
  void pictureOfTheSolsticeNoon() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(bool, night);
    Globe g(63.27, 17.46);
    const SunPosition sun = SunAt(static_cast<double>(UtcSeconds(2026, 6, 21, 12, 0)));
    const std::vector<uint8_t> mask = NightMask(PixelGridOf(g.picture), g.painter.Proj(), sun);
    std::vector<uint32_t> px(g.picture.Pixels().begin(), g.picture.Pixels().end());
    ApplyNightMask(px.data(), mask.data(), px.size());
    const QPoint at = g.PixelOf(lat, lon);
    const uint32_t p = px[static_cast<size_t>(at.y() * g.picture.DeviceWidth() + at.x())];
    if (night)
      QVERIFY2(Luma(p) < 0.55 * 255, qPrintable(QString::number(p, 16)));
    else
      QCOMPARE(p, kWhite);
    // The corners lie beyond the globe and keep the paper.
    QCOMPARE(px[0], kWhite);
    QCOMPARE(px.back(), kWhite);
  }

  // The sub-solar point gets its sun, drawn on a surface (the page) and
  // straight onto pixels (the shaded copy): orange there, nothing elsewhere.
  void subSolarPointMarked() {
    Globe g(63.27, 17.46);
    const SunPosition sun = SunAt(static_cast<double>(UtcSeconds(2026, 6, 21, 12, 0)));
    const QPoint at = g.PixelOf(sun.subSolarLat, sun.subSolarLon);
    std::vector<uint32_t> copy(g.picture.Pixels().begin(), g.picture.Pixels().end());
    DrawSubSolarPoint(g.picture, g.painter.Proj(), sun, g.painter.MapRadius());
    DrawSunMark(copy.data(), PixelGridOf(g.picture), g.painter.Proj(), sun, g.painter.MapRadius());
    const int w = g.picture.DeviceWidth();
    for (bool surface : {true, false}) {
      int near = 0, far = 0, orange = 0;
      for (int y = 0; y < g.picture.DeviceHeight(); ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t p = surface ? g.picture.Pixel(x, y) : copy[size_t(y * w + x)];
          if (p == kWhite) continue;
          (std::hypot(x - at.x(), y - at.y()) < 20 ? near : far)++;
          orange += p == RasterSurface::ToPixel(kSunMarkColor);
        }
      QVERIFY(near > 20);
      QVERIFY(orange > 5);
      QCOMPARE(far, 0);
    }
  }

  // The shade is made once a minute: the same minute gives the very same
  // mask, the next one a mask moved by a quarter of a degree.
  void shadeKeptForTheMinute() {
    Globe g(63.27, 17.46);
    NightShade night;
    const PixelGrid grid = PixelGridOf(g.picture);
    const int64_t t = UtcSeconds(2026, 6, 21, 12, 0);
    const std::vector<uint8_t> first = night.Mask(grid, g.painter.Proj(), t);
    const uint8_t* kept = night.Mask(grid, g.painter.Proj(), t + 59).data();
    QCOMPARE(night.Mask(grid, g.painter.Proj(), t + 59), first);
    QCOMPARE(night.Mask(grid, g.painter.Proj(), t + 30).data(), kept);
    QVERIFY(night.Mask(grid, g.painter.Proj(), t + 60) != first);
    std::vector<uint32_t> px(g.picture.Pixels().begin(), g.picture.Pixels().end());
    night.Apply(px.data(), grid, g.painter.Proj(), g.painter.MapRadius(), t + 61);
    const QPoint sydney = g.PixelOf(-33.9, 151.2);
    QVERIFY(Luma(px[size_t(sydney.y() * grid.width + sydney.x())]) < 0.55 * 255);
  }
};

QTEST_APPLESS_MAIN(TestRenderGreyLine)
#include "test_render_grey_line.moc"
