// Settings that make a map impossible, a stored window off every screen, and
// a home at a pole: the window and the tool say so or draw the right map,
// never a crash or a silent blank.
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

#include "app/frm_map.h"
#include "geo/constants.h"
#include "geo/projection.h"
#include "io/files.h"
#include "settings/settings_file.h"
#include "tests/qimage_bitmaps.h"

using namespace vornel;

namespace {

const QString kTool = QStringLiteral(VORNEL_BUILD_DIR "/vornel-render");
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void Write(const QTemporaryDir& dir, const SettingsRecord& rec) {
  QVERIFY(WriteRecordFile(JoinPath(dir.path().toStdString(), kSettingsFileName), rec));
}

}  // namespace

class TestAppDamagedSettings : public QObject {
  Q_OBJECT
 private slots:
  // Each field a map cannot be drawn with: the tool refuses with a line
  // naming it; the window says so once, draws with the default for that
  // field and leaves the file alone.
  void impossibleFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<float>("lat");
    QTest::addColumn<float>("lon");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("size");
    QTest::newRow("NaN latitude") << "CenterLat" << kNaN << 17.46f << 20000 << 15000;
    QTest::newRow("infinite longitude") << "CenterLon" << 63.27f << -kInf << 20000 << 15000;
    QTest::newRow("huge latitude") << "CenterLat" << 1e30f << 17.46f << 20000 << 15000;
    QTest::newRow("range 0") << "RangeKm" << 63.27f << 17.46f << 0 << 15000;
    QTest::newRow("negative range") << "RangeKm" << 63.27f << 17.46f << -5 << 15000;
    QTest::newRow("a few twips") << "MapWindowSize" << 63.27f << 17.46f << 20000 << 12;
  }
  void impossibleFields() {
    QFETCH(QString, field);
    QFETCH(float, lat);
    QFETCH(float, lon);
    QFETCH(int, range);
    QFETCH(int, size);
    QTemporaryDir dir;
    SettingsRecord rec;
    rec.CenterLat = lat;
    rec.CenterLon = lon;
    rec.RangeKm = int16_t(range);
    rec.MapWindowSize = int16_t(size);
    Write(dir, rec);
    const QByteArray before = [&] {
      QFile f(dir.filePath("VRN.SET"));
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    QProcess p;
    p.start(kTool, {"--folder", dir.path(), "--out", dir.filePath("map.png")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(field) && err.count('\n') == 1, qPrintable(err));
    QVERIFY(!QFile::exists(dir.filePath("map.png")));

    QStringList messages;
    MapWindowOptions o;
    o.folder = dir.path();
    o.quitOnExit = false;
    o.message = [&](const QString& t) { messages << t; };
    {
      frmMap w(o);
      QCOMPARE(messages.size(), 1);
      QVERIFY2(messages[0].contains(field), qPrintable(messages[0]));
      const SettingsRecord& in = w.Document().Settings();
      QVERIFY(CheckRecord(in));
      w.StartOrStopDrawing();
      const QImage img = test::PictureImage(w.Document().Picture());
      QVERIFY(img.width() >= 100);
      int inked = 0;
      for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) inked += img.pixel(x, y) != 0xFFFFFFFF;
      QVERIFY(inked > 100);  // a map, not a blank
    }
    QFile f(dir.filePath("VRN.SET"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Only the window's place is stored at the exit; the damaged field stays.
    QCOMPARE(f.readAll().mid(20), before.mid(20));
  }

  // A stored place off every screen, or too small to use, gives the
  // default place and size.
  void windowOffEveryScreen_data() {
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("far right and down") << 32767 << 32767 << 5865 << 5865;
    QTest::newRow("far left and up") << -32767 << -32767 << 5865 << 5865;
    QTest::newRow("one pixel wide") << 1080 << 3840 << 15 << 32767;
  }
  void windowOffEveryScreen() {
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(int, height);
    QTemporaryDir dir;
    SettingsRecord rec;
    rec.WindowTop = int16_t(top);
    rec.WindowLeft = int16_t(left);
    rec.WindowWidth = int16_t(width);
    rec.WindowHeight = int16_t(height);
    Write(dir, rec);
    MapWindowOptions o;
    o.folder = dir.path();
    o.quitOnExit = false;
    frmMap w(o);
    const double dpi = w.LogicalDpi();
    const SettingsRecord defaults;
    auto px = [dpi](int twips) { return qRound(twips * dpi / 1440.0); };
    QCOMPARE(w.pos(), QPoint(px(defaults.WindowLeft), px(defaults.WindowTop)));
    QCOMPARE(w.size(), QSize(px(defaults.WindowWidth), px(defaults.WindowHeight)));
  }

  // From a pole every place lies along its meridian: the map against the
  // polar azimuthal-equidistant projection written out on its own, where
  // bearings run from the home meridian (south from the north pole, north
  // from the south pole).
  void homeAtAPole_data() {
    QTest::addColumn<double>("pole");
    QTest::addColumn<double>("homeLon");
    QTest::newRow("north, 17.46 E") << 90.0 << 17.46;
    QTest::newRow("north, 0") << 90.0 << 0.0;
    QTest::newRow("south, 120 W") << -90.0 << -120.0;
  }
  // (Home's longitude is held as a 32-bit float: bearings agree to 1e-4 degrees.)
  void homeAtAPole() {
    QFETCH(double, pole);
    QFETCH(double, homeLon);
    Projection proj = Projection::FromDegrees(pole, homeLon);
    proj.SetCosLimit(-1);
    const double north = pole > 0 ? 1 : -1;
    for (double lat = -85; lat <= 85; lat += 17)
      for (double lon = -180; lon < 180; lon += 23) {
        const double rho = (90 - north * lat) * RadPerDeg * EarthRadiusKm;
        const double dl = (lon - homeLon) * RadPerDeg;
        const double x = rho * std::sin(dl), y = -north * rho * std::cos(dl);
        const Projected p = proj.Project(lat, lon);
        QVERIFY(p.drawn);
        QVERIFY2(std::hypot(p.x - x, p.y - y) < 0.05,
                 qPrintable(QString("%1 %2: %3 %4 against %5 %6").arg(lat).arg(lon).arg(p.x).arg(p.y).arg(x).arg(y)));
        const DistBear db = proj.DistanceBearing(lat, lon);
        double bearing = std::atan2(x, y) * DegPerRad;
        if (bearing < 0) bearing += 360;
        QVERIFY(std::fabs(db.distanceKm - rho) < 0.05);
        const double apart = std::fabs(db.bearingDeg - bearing);
        QVERIFY2(std::min(apart, 360 - apart) < 1e-4, qPrintable(QString("%1 %2: %3 against %4").arg(lat).arg(lon).arg(db.bearingDeg).arg(bearing)));
        const GeoPoint back = proj.Inverse(x, y);
        const double dlon = std::remainder(back.lon - lon, 360.0);
        QVERIFY2(std::fabs(back.lat - lat) < 1e-5 && std::fabs(dlon) < 1e-5, qPrintable(QString("%1 %2: %3 %4").arg(lat).arg(lon).arg(back.lat).arg(back.lon)));
      }
  }
};

QTEST_MAIN(TestAppDamagedSettings)
#include "test_app_damaged_settings.moc"
