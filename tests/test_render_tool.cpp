// vornel-render draws what the program draws, and refuses bad input.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "geo/constants.h"
#include "geo/locator.h"
#include "geo/projection.h"
#include "document/companion.h"
#include "document/map_document.h"
#include "io/files.h"
#include "tests/qimage_bitmaps.h"
#include "render/draw_run.h"
#include "render/outline_file.h"
#include "render/qt_surface.h"
#include "render/raster_surface.h"
#include "settings/settings_file.h"
#include "tests/run_tool.h"
#include "tests/tool_folder.h"

using namespace vornel;

namespace {

using test::kTool;
using test::Result;
using test::Rgb32;
using test::RunTool;

// A few lines: one across Europe, one across the Pacific, and a line
// whose middle point lies at home.
std::vector<OutlinePoint> Fixture() {
  std::vector<OutlinePoint> pts;
  auto line = [&](std::initializer_list<std::pair<int, int>> degrees) {
    bool first = true;
    for (auto [lat, lon] : degrees) {
      pts.push_back({int16_t(first ? 1001 : 1), int16_t(lat * 60), int16_t(lon * 60)});
      first = false;
    }
  };
  line({{36, -10}, {43, -9}, {48, -5}, {51, 2}, {54, 8}, {58, 11}, {63, 17}, {70, 25}});
  line({{-40, 175}, {-20, -170}, {0, -160}, {20, -155}, {50, -130}});
  line({{60, 10}, {63, 17}, {66, 24}});
  return pts;
}

// A folder with a settings file and a small prefix list.
struct Folder : test::ToolFolder {
  Folder() : ToolFolder("JA,Japan,36.0,138.0\nPY,Brazil,-15.8,-47.9\nVK,Australia,-25,134\n") {}
  bool Write(const QString& name, const QByteArray& content) const {
    QFile f(Path(name));
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
  }
  // The picture pixel of map point (x, y) km.
  QPoint Pixel(const QImage& img, double x, double y) const {
    const double S = 1.2 * set.RangeKm;
    return QPoint(int(std::floor((x + S) / (2 * S) * img.width())), int(std::floor((S - y) / (2 * S) * img.height())));
  }
};

// Whether some pixel within `r` of `at` differs between the two pictures.
bool ChangedNear(const QImage& a, const QImage& b, QPoint at, int r = 1) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const QPoint q = at + QPoint(dx, dy);
      if (a.valid(q) && a.pixel(q) != b.pixel(q)) return true;
    }
  return false;
}

// Pixels within `r` of `at` clearly of the pure colour `c` (each channel
// 0 or 255), blended or not: its full channels stand well above its empty ones.
int TintedNear(const QImage& img, QPoint at, int r, QColor c) {
  int n = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const QPoint q = at + QPoint(dx, dy);
      if (!img.valid(q)) continue;
      const QColor p = img.pixelColor(q);
      const int ch[3] = {p.red(), p.green(), p.blue()}, want[3] = {c.red(), c.green(), c.blue()};
      int minOn = 255, maxOff = 0;
      for (int i = 0; i < 3; ++i) {
        if (want[i]) minOn = std::min(minOn, ch[i]);
        else maxOff = std::max(maxOff, ch[i]);
      }
      if (minOn - maxOff > 60) ++n;
    }
  return n;
}

// Three countries of the country file's form.
const QByteArray kCountries =
    "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
    "    DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR,Y2;\n"
    "Hawaii:                   31:  61:  OC:   21.12:   157.48:    10.0:  KH6:\n"
    "    AH6,AH7,KH6,KH7,NH6,NH7,WH6,WH7;\n"
    "Anguilla:                 08:  11:  NA:   18.23:    63.00:     4.0:  VP2E:\n"
    "    VP2E;\n";

}  // namespace

class TestRenderTool : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY2(QFile::exists(kTool), qPrintable(kTool)); }

  // The file holds exactly the picture the document draws in process (the
  // window's picture), in PNG and in BMP.
  void drawsWhatTheProgramDraws_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("PNG") << "map.png";
    QTest::newRow("BMP") << "map.bmp";
  }
  void drawsWhatTheProgramDraws() {
    QFETCH(QString, file);
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    SettingsRecord set;
    set.RangeKm = 8000;
    set.CenterLat = -33.5f;
    set.CenterLon = -70.25f;
    set.LinesMeridians = kFalse;
    set.LinesFieldsSquares = kTrue;
    set.SquareFigures = 1;
    QVERIFY(WriteRecordFile(JoinPath(folder, "VRN.SET"), set));
    QVERIFY(WriteOutlineFile(JoinPath(folder, "mapper.pnt"), Fixture()));

    const QString out = dir.filePath(file);
    const Result r = RunTool({"--folder", dir.path(), "--out", out});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QImage fromTool(out);
    QVERIFY(!fromTool.isNull());

    // The same run in this process, set up as the window sets it up.
    MapDocument doc(folder, 96);
    doc.UseSettings(set);
    RunObserver observer;
    RunOptions options;
    options.headingNumbers = set.BeamHeadings == 1;
    QVERIFY(doc.RunDrawing(observer, options));
    const QImage inProcess = test::PictureImage(doc.Picture());
    QCOMPARE(fromTool.size(), inProcess.size());
    QVERIFY(fromTool.convertToFormat(QImage::Format_RGB32) == inProcess);
  }

  void timingsListTheStepsAndTheTotal() {
    QTemporaryDir dir;
    QVERIFY(WriteRecordFile(JoinPath(dir.path().toStdString(), "VRN.SET"), SettingsRecord{}));
    const Result r = RunTool({"--folder", dir.path(), "--out", dir.filePath("m.png"), "--timings"});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.trimmed().split('\n');
    QVERIFY(lines.size() >= 3);
    for (const QString& l : lines) QVERIFY2(l.endsWith(" ms"), qPrintable(l));
    QVERIFY(lines.last().startsWith("Total"));
    QVERIFY(r.out.contains("Outlines") && r.out.contains("Legend"));
  }

  void refusesBadInput_data() {
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<int>("settingsBytes");  // -1: no settings file, -2: a folder of that name
    QTest::addColumn<QString>("outName");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << false << -1 << "map.png" << QStringList{} << "no such folder";
    QTest::newRow("settings file that is a folder") << true << -2 << "map.png" << QStringList{} << "is not a file";
    QTest::newRow("short settings") << true << kRecordSize - 1 << "map.png" << QStringList{}
                                    << "damaged settings file";
    QTest::newRow("unknown format") << true << kRecordSize << "map.gif" << QStringList{} << "must end in .png or .bmp";
    QTest::newRow("unknown option") << true << kRecordSize << "map.png" << QStringList{"--colour"}
                                    << "unknown option --colour";
    QTest::newRow("option without its value") << true << kRecordSize << "map.png" << QStringList{"--dx"}
                                              << "--dx needs a value";
    QTest::newRow("a word that is no option") << true << kRecordSize << "map.png" << QStringList{"JA"}
                                              << "unexpected argument JA";
  }
  void refusesBadInput() {
    QFETCH(bool, folderExists);
    QFETCH(int, settingsBytes);
    QFETCH(QString, outName);
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString folder = folderExists ? dir.path() : dir.filePath("nothing here");
    const QString out = dir.filePath(outName);
    if (settingsBytes == -2) QVERIFY(QDir(dir.path()).mkdir("VRN.SET"));
    if (settingsBytes >= 0) {
      const RecordBytes bytes = EncodeRecord(SettingsRecord{});
      QFile f(dir.filePath("VRN.SET"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(reinterpret_cast<const char*>(bytes.data()), settingsBytes);
    }
    const Result r = RunTool(QStringList{"--folder", folder, "--out", out} + extra);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.err.trimmed().split('\n').last().startsWith("vornel-render: "));
    QVERIFY(!QFile::exists(out));
  }
  // --help and --version answer on standard output; a bad option gets the
  // usage on standard error; "--opt=value" is "--opt value".
  void commandLineConventions() {
    const Result help = RunTool({"--help"});
    QCOMPARE(help.status, 0);
    QVERIFY2(help.out.startsWith("usage: vornel-render") && help.out.contains("--dx LOCATOR|PREFIX|CALL"),
             qPrintable(help.out));
    QVERIFY(help.err.isEmpty());
    const Result version = RunTool({"--version"});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QString("vornel-render " VORNEL_VERSION "\n"));
    const Result unknown = RunTool({"--no-such-option"});
    QCOMPARE(unknown.status, 2);
    QVERIFY(unknown.out.isEmpty());
    QVERIFY2(unknown.err.startsWith("usage: vornel-render"), qPrintable(unknown.err));

    Folder f;
    const Result spaced = RunTool({"--folder", f.dir.path(), "--out", f.Path("a.png"), "--dx", "JA"});
    const Result joined = RunTool({"--folder=" + f.dir.path(), "--out=" + f.Path("b.png"), "--dx=JA"});
    QVERIFY2(spaced.status == 0 && joined.status == 0, qPrintable(spaced.err + joined.err));
    QCOMPARE(joined.out, spaced.out);
    QCOMPARE(Rgb32(f.Path("b.png")), Rgb32(f.Path("a.png")));
  }

  // Each --dx prints its readout, line by line, and its long path, and
  // leaves its line from home on the picture: prefixes from the folder's
  // list, a locator anywhere on the globe.
  void dxReadoutsAndLines() {
    Folder f;
    const QString out = f.Path("dx.png"), plain = f.Path("plain.png");
    QCOMPARE(RunTool({"--folder", f.dir.path(), "--out", plain}).status, 0);
    const Result r = RunTool({"--folder", f.dir.path(), "--out", out, "--dx", "JA", "--dx", "py", "--dx", "JO65HA"});
    QVERIFY2(r.status == 0, qPrintable(r.err));

    const std::optional<GeoPoint> lo = LocatorCentre("JO65HA");
    QVERIFY(lo);
    const double loLat = lo->lat, loLon = lo->lon;
    const struct {
      double lat, lon;
      const char* name;  // nullptr: a locator has no place name
    } dx[] = {{36, 138, "Japan"}, {-15.8, -47.9, "Brazil"}, {loLat, loLon, nullptr}};

    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    const Projection proj = f.Proj();
    const QImage drawn = Rgb32(out), before = Rgb32(plain);
    QCOMPARE(drawn.size(), before.size());
    int at = 0;
    for (const auto& d : dx) {
      const DistBear db = proj.DistanceBearing(d.lat, d.lon);
      const int block = d.name ? 5 : 4;
      QVERIFY2(at + block <= lines.size(), qPrintable(r.out));
      QVERIFY2(lines[at].contains(" / "), qPrintable(lines[at]));
      QCOMPARE(lines[at + 1], QString("%1 Km").arg(std::lround(db.distanceKm)));
      QCOMPARE(lines[at + 2], QString("%1°").arg(std::lround(db.bearingDeg)));
      if (d.name) QCOMPARE(lines[at + 3], QString(d.name));
      const QString longPath = lines[at + block - 1];
      QVERIFY2(longPath.startsWith("Long path: "), qPrintable(longPath));
      const long longKm = std::lround(2 * Pi * EarthRadiusKm - db.distanceKm);
      QVERIFY2(longPath.startsWith(QString("Long path: %1 Km / ").arg(longKm)), qPrintable(longPath));
      at += block;

      // The kept line runs from home to the position.
      const Projected p = proj.Project(d.lat, d.lon);
      QVERIFY(p.drawn);
      for (double t : {0.3, 0.6, 0.9})
        QVERIFY2(ChangedNear(drawn, before, f.Pixel(drawn, t * p.x, t * p.y)), d.name ? d.name : "locator");
    }
    QCOMPARE(at, lines.size());
  }

  // A kept line stays whatever is kept after it (the country file gives
  // hundreds of prefixes one position); without the rim a far place on a
  // small map gets its line cut at the picture's edge; the antipode has no
  // direction: no line, and the readout says so.
  void dxLinesOnThePicture_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("rim");
    QTest::addColumn<QStringList>("dx");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<bool>("line");
    QTest::newRow("one position twice") << 20000 << 1 << QStringList{"W", "K"} << 37.6 << -91.87 << true;
    QTest::newRow("far, small map, no rim") << 100 << 0 << QStringList{"VK"} << -25.0 << 134.0 << true;
    QTest::newRow("far, small map, rim") << 100 << 1 << QStringList{"VK"} << -25.0 << 134.0 << true;
    QTest::newRow("antipode") << 20000 << 1 << QStringList{"ANT"} << -63.27 << -162.54 << false;
  }
  void dxLinesOnThePicture() {
    QFETCH(int, range);
    QFETCH(int, rim);
    QFETCH(QStringList, dx);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(bool, line);
    Folder f;
    f.set.RangeKm = int16_t(range);
    f.set.BeamHeadings = int16_t(rim);
    QVERIFY(WriteRecordFile(f.Path("VRN.SET").toStdString(), f.set));
    QVERIFY(f.Write("prefix.dat", "W,United States,37.6,-91.87\nK,United States,37.6,-91.87\nVK,Australia,-25,134\n"
                                  "ANT,Antipode,-63.27,-162.54\n"));
    const QString out = f.Path("dx.png"), plain = f.Path("plain.png");
    QCOMPARE(RunTool({"--folder", f.dir.path(), "--out", plain}).status, 0);
    QStringList args{"--folder", f.dir.path(), "--out", out};
    for (const QString& d : dx) args << "--dx" << d;
    const Result r = RunTool(args);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out.contains("\nany direction\n"), !line);
    const QImage drawn = Rgb32(out), before = Rgb32(plain);
    if (!line) {
      QVERIFY(drawn == before);
      return;
    }
    const DistBear db = f.Proj().DistanceBearing(lat, lon);
    const double reach = std::min(db.distanceKm, (rim ? 1.0 : 1.15) * range), b = db.bearingDeg * RadPerDeg;
    for (double t : {0.3, 0.6, 0.9})
      QVERIFY2(ChangedNear(drawn, before, f.Pixel(drawn, t * reach * std::sin(b), t * reach * std::cos(b))),
               qPrintable(QString::number(t)));
  }

  // The readout's unit follows the record as the settings dialog reads it:
  // any value but 0 means km.
  void dxReadoutUnits_data() {
    QTest::addColumn<int>("rangeInKm");
    QTest::addColumn<QString>("unit");
    QTest::newRow("True") << -1 << " Km";
    QTest::newRow("1") << 1 << " Km";
    QTest::newRow("2") << 2 << " Km";
    QTest::newRow("False") << 0 << " mi";
  }
  void dxReadoutUnits() {
    QFETCH(int, rangeInKm);
    QFETCH(QString, unit);
    Folder f;
    f.set.RangeInKm = static_cast<int16_t>(rangeInKm);
    QVERIFY(WriteRecordFile(f.Path("VRN.SET").toStdString(), f.set));
    const Result r = RunTool({"--folder", f.dir.path(), "--out", f.Path("m.png"), "--dx", "JA"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QStringList lines = r.out.split('\n');
    QVERIFY2(lines.size() > 1 && lines[1].endsWith(unit), qPrintable(r.out));
  }

  // A DX position that is not known stops the tool before it draws: one
  // line, status 2, no picture.
  void dxRefusals_data() {
    QTest::addColumn<QString>("dx");
    QTest::addColumn<bool>("prefixList");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown prefix") << "ZZ9" << true << "neither a locator nor a prefix";
    QTest::newRow("invalid locator") << "JO65ZZ" << true << "neither a locator nor a prefix";
    QTest::newRow("no prefix list") << "JA" << false << "no prefix list";
  }
  void dxRefusals() {
    QFETCH(QString, dx);
    QFETCH(bool, prefixList);
    QFETCH(QString, message);
    Folder f;
    if (!prefixList) QVERIFY(QFile::remove(f.Path("prefix.dat")));
    const QString out = f.Path("m.png");
    const Result r = RunTool({"--folder", f.dir.path(), "--out", out, "--dx", "JA", "--dx", dx});
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    const QStringList err = r.err.trimmed().split('\n');
    QCOMPARE(err.size(), 1);
    QVERIFY2(err[0].startsWith("vornel-render: ") && err[0].contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
  }

  // With the country file beside the prefix list --dx takes call signs:
  // the readout names the country and its zones; /MM names none.
  void dxCallSigns_data() {
    QTest::addColumn<QString>("dx");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");  // the name line, or the message
    QTest::newRow("prefix before the call") << "DL/K1ABC" << 0 << "Fed. Rep. of Germany, CQ 14, ITU 28";
    QTest::newRow("prefix after the call") << "k1abc/kh6" << 0 << "Hawaii, CQ 31, ITU 61";
    QTest::newRow("list prefix first") << "JA" << 0 << "Japan";
    QTest::newRow("maritime mobile") << "DL1ABC/MM" << 2
                                     << "vornel-render: --dx DL1ABC/MM: /MM is maritime mobile, in no country";
  }
  void dxCallSigns() {
    QFETCH(QString, dx);
    QFETCH(int, status);
    QFETCH(QString, text);
    Folder f;
    QVERIFY(f.Write("cty.dat", kCountries));
    const Result r = RunTool({"--folder", f.dir.path(), "--out", f.Path("m.png"), "--dx", dx});
    QCOMPARE(r.status, status);
    if (status != 0) {
      QCOMPARE(r.err.trimmed(), text);
      return;
    }
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[3], text);
    QVERIFY(lines[4].startsWith("Long path: "));
  }

  // --long-path draws the long way round too: dotted from home along the
  // opposite bearing, and from the station on to the rim.
  void longPath() {
    Folder f;
    const QString shortOnly = f.Path("short.png"), both = f.Path("both.png");
    QCOMPARE(RunTool({"--folder", f.dir.path(), "--out", shortOnly, "--dx", "JA"}).status, 0);
    QCOMPARE(RunTool({"--folder", f.dir.path(), "--out", both, "--dx", "JA", "--long-path"}).status, 0);
    const QImage a = Rgb32(shortOnly), b = Rgb32(both);
    const Projected p = f.Proj().Project(36, 138);
    const double r = std::hypot(p.x, p.y), rim = f.set.RangeKm;
    int opposite = 0, beyond = 0;
    for (double t = 0.1; t < 0.95; t += 0.05) {
      // Dotted: a dot near most points.
      opposite += ChangedNear(b, a, f.Pixel(b, -t * rim * p.x / r, -t * rim * p.y / r), 2);
      const double k = r + t * (rim - r);
      beyond += ChangedNear(b, a, f.Pixel(b, k * p.x / r, k * p.y / r), 2);
    }
    QVERIFY2(opposite > 12 && beyond > 12, qPrintable(QString("%1 %2").arg(opposite).arg(beyond)));
    // The short path itself is as before.
    for (double t : {0.3, 0.6, 0.9}) QVERIFY(!ChangedNear(b, a, f.Pixel(b, t * p.x, t * p.y), 0));
    QCOMPARE(RunTool({"--folder", f.dir.path(), "--long-path"}).status, 2);
  }

  // --headings lists every country of the country file, from home of the
  // settings in their unit; --csv as CSV; no picture is written.
  void headings_data() {
    QTest::addColumn<bool>("km");
    QTest::addColumn<bool>("csv");
    QTest::addColumn<QString>("first");
    QTest::newRow("csv, km") << true << true << "prefix,country,lat,lon,short_km,short_deg,long_km,long_deg";
    QTest::newRow("csv, miles") << false << true << "prefix,country,lat,lon,short_mi,short_deg,long_mi,long_deg";
    QTest::newRow("table") << true << false << "Prefix  Country";
  }
  void headings() {
    QFETCH(bool, km);
    QFETCH(bool, csv);
    QFETCH(QString, first);
    Folder f;
    f.set.RangeInKm = km ? kTrue : kFalse;
    QVERIFY(WriteRecordFile(f.Path("VRN.SET").toStdString(), f.set));
    QVERIFY(f.Write("cty.dat", kCountries));
    QStringList args{"--folder", f.dir.path(), "--headings"};
    if (csv) args << "--csv";
    const Result r = RunTool(args, f.dir.path());
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    if (!csv) lines.removeFirst();  // the line over the path columns
    QVERIFY2(lines[0].startsWith(first), qPrintable(lines[0]));
    QCOMPARE(lines.size(), 1 + 3);
    QVERIFY(!QFile::exists(f.Path("map.png")));
    // By short-path bearing from home in Sweden: Germany (201), Anguilla
    // (270), Hawaii over the pole (355).
    QVERIFY2(lines[1].startsWith("DL") && lines[2].startsWith("VP2E") && lines[3].startsWith("KH6"), qPrintable(r.out));
  }
  void headingsRefusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no country file") << QStringList{"--headings"} << "no country file";
    QTest::newRow("csv alone") << QStringList{"--csv"} << "--csv goes with --headings";
  }
  void headingsRefusals() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    Folder f;
    const Result r = RunTool(QStringList{"--folder", f.dir.path()} + args, f.dir.path());
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
  }

  // The overlay options draw their markers, labels and lines in the
  // settings' colour or the one given; a file that cannot be read ends
  // the tool with status 2 and no picture.
  void overlays_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("suffix");  // appended to the file argument
    QTest::addColumn<QColor>("color");
    QTest::addColumn<double>("lat");  // where the colour shows
    QTest::addColumn<double>("lon");
    const QByteArray points = "ABC,Label,40,-4\n";
    QTest::newRow("points") << "--points" << "P.DAT" << points << "" << QColor(255, 0, 0) << 40.0 << -4.0;
    QTest::newRow("prefixes") << "--prefixes" << "P.DAT" << points << "" << QColor(0, 0, 255) << 40.0 << -4.0;
    QTest::newRow("texts") << "--texts" << "P.DAT" << points << "" << QColor(0, 255, 0) << 40.0 << -4.0;
    // A line from 30 N 40 E to 30 N 60 E, seen at its middle.
    QTest::newRow("lines") << "--lines" << "L.LIN" << QByteArray("1001,40,30\n5,50,30\n5,60,30\n") << ":FF00FF"
                           << QColor(255, 0, 255) << 30.0 << 50.0;
  }
  void overlays() {
    QFETCH(QString, option);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, suffix);
    QFETCH(QColor, color);
    QFETCH(double, lat);
    QFETCH(double, lon);
    Folder f;
    const int32_t bgr = Rgb(color.red(), color.green(), color.blue());
    f.set.PointColor = option == "--points" ? bgr : 0;
    f.set.PrefixColor = option == "--prefixes" ? bgr : 0;
    f.set.TextColor = option == "--texts" ? bgr : 0;
    f.set.PrefixFontSize = f.set.TextFontSize = 12;
    QVERIFY(WriteRecordFile(f.Path("VRN.SET").toStdString(), f.set));
    QVERIFY(f.Write(file, content));

    const QString plain = f.Path("plain.png"), out = f.Path("m.png");
    QCOMPARE(RunTool({"--folder", f.dir.path(), "--out", plain}).status, 0);
    const Result r = RunTool({"--folder", f.dir.path(), "--out", out, option, f.Path(file) + suffix});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QImage drawn = Rgb32(out), before = Rgb32(plain);
    const Projected p = f.Proj().Project(lat, lon);
    const QPoint at = f.Pixel(drawn, p.x, p.y);
    QCOMPARE(TintedNear(before, at, 40, color), 0);
    QVERIFY2(TintedNear(drawn, at, 40, color) >= 5, qPrintable(QString::number(TintedNear(drawn, at, 40, color))));

    // The same option on a file that is not there.
    const QString missing = f.Path("missing.png");
    const Result bad = RunTool({"--folder", f.dir.path(), "--out", missing, option, f.Path("none" + file) + suffix});
    QCOMPARE(bad.status, 2);
    QCOMPARE(bad.err.trimmed().split('\n').size(), 1);
    QVERIFY2(bad.err.startsWith("vornel-render: "), qPrintable(bad.err));
    QVERIFY(!QFile::exists(missing));
  }

  // A bitmap gets its companion: the folder's settings record, byte for
  // byte, beside it with the extension ".VRN".
  void bitmapCompanion() {
    Folder f;
    f.set.RangeKm = 7000;
    f.set.CenterLat = -33.5f;
    QVERIFY(WriteRecordFile(f.Path("VRN.SET").toStdString(), f.set));
    const Result r = RunTool({"--folder", f.dir.path(), "--out", f.Path("map.bmp")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QFile companion(f.Path("map.VRN")), settings(f.Path("VRN.SET"));
    QVERIFY(companion.open(QIODevice::ReadOnly) && settings.open(QIODevice::ReadOnly));
    const QByteArray bytes = companion.readAll();
    QCOMPARE(bytes.left(kRecordSize), settings.read(kRecordSize));
    // Then what identifies the bitmap beside it.
    QFile bitmap(f.Path("map.bmp"));
    QVERIFY(bitmap.open(QIODevice::ReadOnly));
    const QByteArray picture = bitmap.readAll();
    const std::vector<uint8_t> expect =
        EncodeCompanion(f.set, IdentifyBitmap(reinterpret_cast<const uint8_t*>(picture.constData()), picture.size()));
    QCOMPARE(bytes, QByteArray(reinterpret_cast<const char*>(expect.data()), qsizetype(expect.size())));
  }

  // --pdf makes the print run on an A4 page in either orientation and,
  // with no --out, writes no picture. The portrait page carries the title
  // block above the map circle.
  void printRun_data() {
    QTest::addColumn<bool>("landscape");
    QTest::newRow("portrait") << false;
    QTest::newRow("landscape") << true;
  }
  void printRun() {
    QFETCH(bool, landscape);
    Folder f;
    const QString pdf = f.Path("map.pdf");
    QStringList args{"--folder", f.dir.path(), "--pdf", pdf, "--dx", "VK"};
    if (landscape) args << "--landscape";
    const Result r = RunTool(args, f.dir.path());
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(!QFile::exists(f.Path("map.png")));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(4), QByteArray("%PDF"));

    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty()) QSKIP("pdftoppm is not installed");
    const QImage page = test::PdfPage(pdftoppm, pdf, 40, f.Path("page"));
    QVERIFY(!page.isNull());
    QCOMPARE(page.width() > page.height(), landscape);
    if (landscape) return;
    // The short side spans 2.4 ranges; the rim's top lies a range above
    // the middle of the page.
    const int rimTop = page.height() / 2 - int(page.width() / 2.4);
    int ink = 0;
    for (int y = 0; y < rimTop - 2; ++y)
      for (int x = 0; x < page.width(); ++x)
        if (qGray(page.pixel(x, y)) < 128) ++ink;
    QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
  }
};

QTEST_MAIN(TestRenderTool)
#include "test_render_tool.moc"
