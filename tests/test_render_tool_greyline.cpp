// vornel-render's grey line and station logs: --greyline darkens exactly
// the night side of the moment given, in each of its forms; a bad time ends
// with one line; --log marks every QSO at its place in its band's colour
// and says what it skipped.
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "geo/constants.h"
#include "geo/projection.h"
#include "geo/sun.h"
#include "log/bands.h"
#include "render/grey_line.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "tests/run_tool.h"
#include "tests/tool_folder.h"

using namespace vornel;
using test::Result;
using test::RunTool;

namespace {

const char* const kNoon = "2026-06-21T12:00:00Z";

// A folder with the default settings (whole globe, home in Sweden), no
// outlines, a small prefix list and the station's log.
struct Folder : test::ToolFolder {
  Folder() : ToolFolder("PY,Brazil,-10.0,-53.0\nUA9,Asiatic Russia,55.0,73.0\n") {
    QFile::copy(QString(VORNEL_SOURCE_DIR) + "/data/fixtures/station_log.adi", Path("log.adi"));
  }
  QImage Draw(const QString& name, const QStringList& extra, Result* result = nullptr) const {
    const Result r = RunTool(QStringList{"--folder", dir.path(), "--out", Path(name)} + extra);
    if (result) *result = r;
    return r.status == 0 ? test::Rgb32(Path(name)) : QImage();
  }
  // Map km of the centre of pixel (i, j), and the pixel of a map point.
  QPointF MapOf(const QImage& img, int i, int j) const {
    const double s = 1.2 * set.RangeKm, k = 2 * s / img.width();
    return {-s + i * k, s - j * k};
  }
  QPoint PixelOf(const QImage& img, double lat, double lon) const {
    const Projected p = Proj().Project(lat, lon);
    const double s = 1.2 * set.RangeKm, k = img.width() / (2 * s);
    return QPoint(int(std::lround((p.x + s) * k)), int(std::lround((s - p.y) * k)));
  }
};

int Apart(QRgb p, int32_t bgr) {
  return std::max({std::abs(qRed(p) - (bgr & 0xFF)), std::abs(qGreen(p) - ((bgr >> 8) & 0xFF)),
                   std::abs(qBlue(p) - ((bgr >> 16) & 0xFF))});
}

}  // namespace

class TestRenderToolGreyLine : public QObject {
  Q_OBJECT
 private slots:
  // Against the same map without it: every pixel whose place has the sun
  // up is unchanged, every one in the night or a twilight is darker, and
  // the places beyond the globe keep the paper.
  void darkensExactlyTheNightSide() {
    Folder f;
    Result r;
    const QImage plain = f.Draw("plain.png", {}, &r);
    QVERIFY2(!plain.isNull(), qPrintable(r.err));
    const QImage night = f.Draw("night.png", {"--greyline", kNoon}, &r);
    QVERIFY2(!night.isNull(), qPrintable(r.err));
    QCOMPARE(night.size(), plain.size());
    const Projection proj = f.Proj();
    const SunPosition sun = SunAt(static_cast<double>(*ParseUtcTime(kNoon)));
    const QPoint sunAt = f.PixelOf(night, sun.subSolarLat, sun.subSolarLon);
    int day = 0, dark = 0;
    for (int j = 0; j < night.height(); j += 7) {
      for (int i = 0; i < night.width(); i += 7) {
        if (std::hypot(i - sunAt.x(), j - sunAt.y()) < 25) continue;  // the sun's mark
        const QPointF m = f.MapOf(night, i, j);
        const QRgb a = plain.pixel(i, j), b = night.pixel(i, j);
        if (std::hypot(m.x(), m.y()) > Pi * EarthRadiusKm) {
          QCOMPARE(b, a);
          continue;
        }
        const GeoPoint g = proj.Inverse(m.x(), m.y());
        const int shade = NightShadeAt(SunAltitudeDeg(sun, g.lat, g.lon));
        if (shade == 0) {
          QVERIFY2(b == a, qPrintable(QString("day at %1 %2 changed").arg(g.lat).arg(g.lon)));
          ++day;
        } else if (shade >= 4) {
          QVERIFY2(qGray(b) < qGray(a) || qGray(a) < 40,
                   qPrintable(QString("night at %1 %2 not darker").arg(g.lat).arg(g.lon)));
          dark += shade == kNightShade;
        }
      }
    }
    QVERIFY(day > 1000 && dark > 1000);
    // The sun is marked at the sub-solar point.
    int orange = 0;
    for (int dy = -15; dy <= 15; ++dy)
      for (int dx = -15; dx <= 15; ++dx) orange += Apart(night.pixel(sunAt + QPoint(dx, dy)), kSunMarkColor) < 40;
    QVERIFY(orange > 10);
  }

  // "--greyline=TIME" and "--greyline TIME" draw the same; "--greyline"
  // alone is now; a bad time ends the run with one line and status 2.
  void optionForms() {
    Folder f;
    const QImage spaced = f.Draw("a.png", {"--greyline", kNoon});
    const QImage joined = f.Draw("b.png", {QString("--greyline=") + kNoon});
    QVERIFY(!spaced.isNull());
    QCOMPARE(joined, spaced);
    Result now;
    QVERIFY2(!f.Draw("c.png", {"--greyline"}, &now).isNull(), qPrintable(now.err));
    for (const QStringList& bad : {QStringList{"--greyline=2026-13-01T00:00:00Z"}, QStringList{"--greyline", "2026-06-21T12:00"},
                                   QStringList{"--greyline=noon"}}) {
      Result r;
      QVERIFY(f.Draw("d.png", bad, &r).isNull());
      QCOMPARE(r.status, 2);
      QCOMPARE(r.err.trimmed().count('\n'), 0);
      QVERIFY2(r.err.startsWith("vornel-render: --greyline: "), qPrintable(r.err));
      QVERIFY(!QFile::exists(f.Path("d.png")));
    }
  }

  // Every QSO of the log at its place in its band's colour; the summary on
  // standard error; a log that cannot be read ends the run.
  void logMarksEveryQso() {
    Folder f;
    Result r;
    const QImage img = f.Draw("log.png", {"--log", f.Path("log.adi")}, &r);
    QVERIFY2(!img.isNull(), qPrintable(r.err));
    QVERIFY2(r.err.contains("log.adi: 7 QSOs marked (4 by grid square, 1 by LAT/LON, 2 by call sign); 3 skipped ("),
             qPrintable(r.err));
    const struct {
      double lat, lon;
      const char* band;
    } qsos[] = {{42.5, -71.0, "20m"},   {35.6875, 139.7917, "15m"}, {-33.8438, 151.2042, "40m"}, {-25.0, 30.0, "40m"},
                {51.5, -0.125, "80m"}, {-10.0, -53.0, "10m"},      {55.0, 73.0, "20m"}};
    for (const auto& q : qsos) {
      const QPoint at = f.PixelOf(img, q.lat, q.lon);
      const int32_t color = BandColor(BandByName(q.band));
      int found = 0;
      for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx) found += Apart(img.pixel(at + QPoint(dx, dy)), color) < 40;
      QVERIFY2(found > 3, qPrintable(QString("%1 %2 %3").arg(q.lat).arg(q.lon).arg(q.band)));
    }
    Result missing;
    QVERIFY(f.Draw("none.png", {"--log", f.Path("none.adi")}, &missing).isNull());
    QCOMPARE(missing.status, 2);
    QVERIFY2(missing.err.contains("no such file"), qPrintable(missing.err));
  }

  // The printed page gets the same night: dark at a place in the night,
  // paper where the sun is up.
  void pageHasTheNight() {
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty()) QSKIP("pdftoppm is not installed");
    Folder f;
    const Result r = RunTool({"--folder", f.dir.path(), "--pdf", f.Path("map.pdf"), "--greyline", kNoon});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QImage page = test::PdfPage(pdftoppm, f.Path("map.pdf"), 50, f.Path("page"));
    QVERIFY(!page.isNull());
    // The map's square fills the page's width around the page's middle.
    const double s = 1.2 * f.set.RangeKm, k = page.width() / (2 * s);
    auto pixel = [&](double lat, double lon) {
      const Projected p = f.Proj().Project(lat, lon);
      return page.pixel(int(page.width() / 2 + p.x * k), int(page.height() / 2 - p.y * k));
    };
    QVERIFY2(qGray(pixel(-33.9, 151.2)) < 160, qPrintable(QString::number(qGray(pixel(-33.9, 151.2)))));
    QVERIFY(qGray(pixel(10.0, 10.0)) > 240);
  }
};

QTEST_MAIN(TestRenderToolGreyLine)
#include "test_render_tool_greyline.moc"
