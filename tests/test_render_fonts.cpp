// The map's font as the desktop finds it: fontconfig's answer for Arial is
// the Liberation Sans face, text drawn with it is the text of the font
// files themselves, and a machine without a usable face is told so.
#include <sys/time.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

#include "render/raster_font.h"
#include "render/raster_surface.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "tests/picture_checks.h"

using namespace vornel;

namespace {

constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation";

// A line of text in both weights, at a size the rim uses and a large one.
QImage TextPicture(const std::string& fontFolder) {
  RasterSurface p(96, fontFolder);
  test::PixelScale(p);
  p.SetForeColor(0);
  int y = 20;
  for (bool bold : {false, true})
    for (double size : {7.0, 20.0}) {
      p.SetFont("Arial", size, bold);
      p.MoveTo(10, y);
      p.Print("Range = 20000 km, 63.27 N / 17.46 E");
      y += 40;
    }
  return test::PictureImage(p);
}

}  // namespace

class TestRenderFonts : public QObject {
  Q_OBJECT
 private slots:
  void arialIsLiberationSans() {
    if (!QFileInfo::exists(QString(kLiberation) + "/LiberationSans-Regular.ttf"))
      QSKIP("fonts-liberation is not installed");
    for (bool bold : {false, true}) {
      const FontMatch& m = MatchedFont(bold);
      QVERIFY2(m.note.empty(), m.note.c_str());
      QCOMPARE(QFileInfo(QString::fromStdString(m.file)).fileName(),
               bold ? QString("LiberationSans-Bold.ttf") : QString("LiberationSans-Regular.ttf"));
    }
    // The face found draws exactly what the font files draw (the first
    // picture takes over the regular face the search opened).
    const QImage found = TextPicture(kDefaultFontFolder), files = TextPicture(kLiberation);
    QVERIFY(found == files);
    int inked = 0;
    for (int y = 20; y < 40; ++y) inked += test::Painted(found, y, 0, found.width());
    QVERIFY(inked > 200);
  }

  // vornel-render on a machine whose fontconfig knows no Arial-metric face:
  // the map is drawn and written, and the text's problem is named.
  void withoutTheFace_data() {
    QTest::addColumn<QString>("fontDir");
    QTest::addColumn<QString>("said");
    QTest::newRow("no fonts") << "" << "no font for the map's text";
    QTest::newRow("another face") << "/usr/share/fonts/truetype/dejavu" << "which measures otherwise than Arial";
  }
  void withoutTheFace() {
    QFETCH(QString, fontDir);
    QFETCH(QString, said);
    if (!fontDir.isEmpty() && !QFileInfo(fontDir).isDir()) QSKIP("no such font folder here");
    QTemporaryDir dir;
    const QString fonts = fontDir.isEmpty() ? dir.filePath("fonts") : fontDir;
    QDir().mkpath(fonts);
    // The configuration in a folder of its own, which the runs leave alone.
    QDir().mkpath(dir.filePath("config"));
    QFile conf(dir.filePath("config/fonts.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QString("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                   .arg(fonts, dir.filePath("cache"))
                   .toUtf8());
    conf.close();
    QVERIFY(WriteRecordFile(dir.filePath("VRN.SET").toStdString(), SettingsRecord{}));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FONTCONFIG_FILE", conf.fileName());
    env.insert("XDG_CACHE_HOME", dir.filePath("user-cache"));
    const QString record = dir.filePath("user-cache/vornel/fonts");
    // The first run asks fontconfig; once its files have settled (dated
    // back here) the second records the answer and the third takes it from
    // the record: each says the same.
    const time_t hourAgo = std::time(nullptr) - 3600;
    const struct timeval past[2] = {{hourAgo, 0}, {hourAgo, 0}};
    auto settle = [&] {
      QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
      while (it.hasNext()) ::utimes(it.next().toLocal8Bit().constData(), past);
    };
    settle();
    QDateTime recorded;
    for (int run = 1; run <= 3; ++run) {
      QProcess p;
      p.setProcessEnvironment(env);
      p.start(VORNEL_BUILD_DIR "/vornel-render", {"--folder", dir.path(), "--out", dir.filePath("m.png")});
      QVERIFY(p.waitForFinished(60000));
      const QString err = QString::fromLocal8Bit(p.readAllStandardError());
      QCOMPARE(p.exitCode(), 0);
      QVERIFY2(err.contains(said), qPrintable(QString("run %1: %2").arg(run).arg(err)));
      QVERIFY(QFileInfo(dir.filePath("m.png")).size() > 0);
      if (run == 1) settle();
      if (run == 2) {
        QVERIFY(QFileInfo::exists(record));
        recorded = QFileInfo(record).lastModified();
      }
    }
    QCOMPARE(QFileInfo(record).lastModified(), recorded);
  }
};

QTEST_GUILESS_MAIN(TestRenderFonts)
#include "test_render_fonts.moc"
