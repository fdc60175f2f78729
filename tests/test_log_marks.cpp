#include <QTest>

#include <cmath>

#include "dx/prefix_db.h"
#include "geo/constants.h"
#include "log/bands.h"
#include "log/log_marks.h"
#include "log/qso_log.h"
#include "render/map_painter.h"
#include "render/raster_surface.h"

using namespace vornel;

namespace {

// How far apart two pixels' colours are (largest channel difference).
int Apart(uint32_t pixel, int32_t bgr) {
  const uint32_t want = RasterSurface::ToPixel(bgr);
  int d = 0;
  for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((pixel >> shift) & 0xFF) - int((want >> shift) & 0xFF)));
  return d;
}

// Whether a pixel of about `bgr` lies within `r` pixels of (x, y).
bool ColorNear(RasterSurface& p, double x, double y, int r, int32_t bgr) {
  for (int j = int(y) - r; j <= int(y) + r; ++j)
    for (int i = int(x) - r; i <= int(x) + r; ++i)
      if (i >= 0 && j >= 0 && i < p.DeviceWidth() && j < p.DeviceHeight() && Apart(p.Pixel(i, j), bgr) < 40)
        return true;
  return false;
}

}  // namespace

class TestLogMarks : public QObject {
  Q_OBJECT
 private slots:
  // Every QSO of the station's log is marked at its place in its band's
  // colour, and the legend lists the bands present with their counts.
  void stationLogOnTheMap() {
    QsoLogBuilder b(PrefixCallLookup(ParsePrefixList("PY,Brazil,-10.0,-53.0\nUA9,Asiatic Russia,55.0,73.0\n")));
    QVERIFY(b.ReadFile(std::string(VORNEL_SOURCE_DIR) + "/data/fixtures/station_log.adi").ok);
    const std::vector<LoggedQso>& qsos = b.Log().qsos;
    QCOMPARE(qsos.size(), size_t(7));

    RasterSurface picture;
    picture.SetThreaded(false);
    MapPainter painter(picture);
    painter.SetHome(static_cast<float>(63.27 * RadPerDeg), static_cast<float>(17.46 * RadPerDeg));
    painter.SetUpSurfaces(15000, 20000);
    picture.SetBackColor(0xFFFFFF);
    QCOMPARE(DrawQsoMarks(painter, qsos), 7LL);
    for (const LoggedQso& q : qsos) {
      const Projected p = painter.Proj().Project(q.lat, q.lon);
      QVERIFY(p.drawn);
      const double x = picture.DeviceX(p.x), y = picture.DeviceY(p.y);
      QVERIFY2(ColorNear(picture, x, y, 4, BandColor(q.band)),
               qPrintable(QString("%1 %2 in %3").arg(q.lat).arg(q.lon).arg(BandName(q.band))));
      // The ring leaves its centre free: the place itself stays visible.
      QCOMPARE(picture.Pixel(int(std::lround(x)), int(std::lround(y))), 0xFFFFFFFFu);
    }

    const auto bands = BandsPresent(qsos);
    QCOMPARE(bands.size(), size_t(5));  // 80, 40, 20, 15, 10 m
    QCOMPARE(QString(BandName(bands.front().first)), QString("80m"));
    QCOMPARE(bands[2], std::make_pair(BandByName("20m"), 2LL));
    QCOMPARE(DrawBandLegend(painter, "station_log.adi", bands), 6);
    QCOMPARE(DrawBandLegend(painter, "", bands, 6), 11);
    // The legend sits in the top-right corner, a line per band.
    const int w = picture.DeviceWidth();
    for (const auto& band : bands) {
      bool found = false;
      for (int y = 0; y < 120 && !found; ++y)
        for (int x = w - 160; x < w && !found; ++x) found = Apart(picture.Pixel(x, y), BandColor(band.first)) < 40;
      QVERIFY2(found, BandName(band.first));
    }
  }

  void unknownBandLast() {
    const std::vector<LoggedQso> qsos = {{0, 0, -1, QsoSource::Grid}, {0, 0, 8, QsoSource::Grid},
                                         {0, 0, 3, QsoSource::Grid}, {0, 0, -1, QsoSource::Grid}};
    const auto bands = BandsPresent(qsos);
    QCOMPARE(bands.size(), size_t(3));
    QCOMPARE(bands[0].first, 3);
    QCOMPARE(bands[1].first, 8);
    QCOMPARE(bands[2], std::make_pair(-1, 2LL));
  }
};

QTEST_APPLESS_MAIN(TestLogMarks)
#include "test_log_marks.moc"
