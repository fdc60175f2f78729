#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "geo/constants.h"
#include "render/outline_file.h"
#include "tools/data/outlines.h"

using namespace vornel;
using namespace vornel::data;

namespace {

std::vector<GeoLine> Parse(const char* text) {
  std::vector<GeoLine> lines;
  if (const Status s = ParseSegments(text, lines); !s) qFatal("fixture: %s", s.message.c_str());
  return lines;
}

// "lon lat,lon lat|next line" for compact expectations.
QString Show(const std::vector<GeoLine>& lines) {
  QStringList out;
  for (const GeoLine& l : lines) {
    QStringList pts;
    for (const GeoPoint& p : l) pts << QString("%1 %2").arg(p.Lon).arg(p.Lat);
    out << pts.join(',');
  }
  return out.join('|');
}

GeoLine Parallel(double lat, double step, bool eastward = true) {
  GeoLine ring;
  for (double lon = -180; lon <= 180; lon += step) ring.push_back({eastward ? lon : -lon, lat});
  return ring;
}

GeoLine Box(double lon0, double lat0, double lon1, double lat1) {
  return {{lon0, lat0}, {lon1, lat0}, {lon1, lat1}, {lon0, lat1}, {lon0, lat0}};
}

size_t LineCount(const std::vector<OutlinePoint>& recs) {
  size_t n = 0;
  for (const auto& r : recs) n += r.StartsLine();
  return n;
}

// Distance in km from a place to the nearest drawn segment (or lone point)
// of an outline file, in a local flat approximation that is ample for a few
// kilometres.
double NearestKm(const std::vector<OutlinePoint>& recs, double lat, double lon) {
  const double kmPerDeg = EarthRadiusKm * RadPerDeg;
  const double cosLat = std::cos(lat * RadPerDeg);
  auto local = [&](const OutlinePoint& p, double& x, double& y) {
    double dLon = p.LonMin / 60.0 - lon;
    if (dLon > 180) dLon -= 360;
    if (dLon < -180) dLon += 360;
    x = dLon * cosLat * kmPerDeg;
    y = (p.LatMin / 60.0 - lat) * kmPerDeg;
  };
  double best = 1e9;
  double px = 0, py = 0;
  for (size_t i = 0; i < recs.size(); ++i) {
    double x, y;
    local(recs[i], x, y);
    best = std::min(best, std::hypot(x, y));
    if (i > 0 && !recs[i].StartsLine() && std::hypot(x, y) < 500) {
      const double dx = x - px, dy = y - py, len2 = dx * dx + dy * dy;
      if (len2 > 0) {
        const double t = std::clamp(-(px * dx + py * dy) / len2, 0.0, 1.0);
        best = std::min(best, std::hypot(px + t * dx, py + t * dy));
      }
    }
    px = x;
    py = y;
  }
  return best;
}

QString BuildFile(const char* name) { return QString(VORNEL_BUILD_DIR "/") + name; }

bool LoadBuilt(const char* name, std::vector<OutlinePoint>& recs) {
  Expected<std::vector<OutlinePoint>> read = ReadOutlineFile(BuildFile(name).toStdString());
  if (read) recs = std::move(*read);
  return read && !recs.empty();
}

// The crude and low GSHHG resolutions are too coarse for the checks of
// places to a few kilometres.
bool BuiltCoarse() {
  QFile stamp(BuildFile("outlines.stamp"));
  if (!stamp.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stamp.readAll().trimmed();
  return text.endsWith(" c") || text.endsWith(" l");
}

QString Fixture(const char* name) { return QString(VORNEL_SOURCE_DIR "/data/fixtures/") + name; }

}  // namespace

class TestToolsDataOutlines : public QObject {
  Q_OBJECT
 private slots:
  // ------------------------------------------------------ builder pieces

  void stitch_data() {
    QTest::addColumn<QByteArray>("pieces");
    QTest::addColumn<QString>("lines");
    QTest::newRow("bin cut") << QByteArray(">\n0 0\n1 0\n>\n1 0\n2 0\n") << "0 0,1 0,2 0";
    QTest::newRow("head found from the middle")
        << QByteArray(">\n1 0\n2 0\n>\n0 0\n1 0\n>\n2 0\n3 0\n") << "0 0,1 0,2 0,3 0";
    QTest::newRow("piece running the other way is turned")
        << QByteArray(">\n0 0\n1 0\n>\n2 0\n1 0\n") << "0 0,1 0,2 0";
    QTest::newRow("ring out of order closes, first piece leads")
        << QByteArray(">\n1 0\n1 1\n>\n1 1\n0 0\n>\n0 0\n1 0\n") << "1 0,1 1,0 0,1 0";
    QTest::newRow("date line") << QByteArray(">\n179 0\n180 1\n>\n-180 1\n-179 2\n") << "179 0,180 1,-179 2";
    QTest::newRow("three ends at a tripoint stay apart")
        << QByteArray(">\n0 0\n1 0\n>\n1 0\n2 0\n>\n1 0\n1 1\n") << "0 0,1 0|1 0,2 0|1 0,1 1";
    QTest::newRow("closed piece is left alone")
        << QByteArray(">\n0 0\n1 0\n1 1\n0 0\n>\n1 0\n2 0\n") << "0 0,1 0,1 1,0 0|1 0,2 0";
  }
  void stitch() {
    QFETCH(QByteArray, pieces);
    QFETCH(QString, lines);
    QCOMPARE(Show(StitchPieces(Parse(pieces.constData()))), lines);
  }

  void repeatedPiecesAreDropped() {
    // The second piece is the first a hair apart, the third the first
    // reversed; the fourth differs by a whole minute and stays.
    std::vector<GeoLine> pieces = Parse(">\n0 0\n1 0\n>\n0.001 0\n1 0.001\n>\n1 0\n0 0\n>\n0 0\n1 0.02\n");
    DropRepeatedPieces(pieces);
    QCOMPARE(pieces.size(), size_t(2));
    QCOMPARE(pieces[1].back().Lat, 0.02);
  }

  void parseErrorNamesTheLine() {
    std::vector<GeoLine> lines;
    const Status bad = ParseSegments("> a\n10 20\n10 north\n", lines);
    QVERIFY(!bad);
    QVERIFY2(bad.message.find("line 3") != std::string::npos, bad.message.c_str());
    QVERIFY(!ParseSegments("10 95\n", lines));  // latitude out of range
  }

  void area_data() {
    const double r2 = EarthRadiusKm * EarthRadiusKm;
    QTest::addColumn<QString>("ring");
    QTest::addColumn<double>("km2");
    QTest::newRow("1 degree square on the equator") << "box" << r2 * RadPerDeg * std::sin(RadPerDeg);
    QTest::newRow("round the south pole at 60 S") << "cap60s" << 2 * Pi * r2 * (1 - std::sin(60 * RadPerDeg));
    QTest::newRow("same, westward") << "cap60s-west" << 2 * Pi * r2 * (1 - std::sin(60 * RadPerDeg));
    QTest::newRow("round the north pole at 70 N") << "cap70n" << 2 * Pi * r2 * (1 - std::sin(70 * RadPerDeg));
  }
  void area() {
    QFETCH(QString, ring);
    QFETCH(double, km2);
    GeoLine r = ring == "box"           ? Box(0, 0, 1, 1)
                : ring == "cap60s"      ? Parallel(-60, 10)
                : ring == "cap60s-west" ? Parallel(-60, 10, false)
                                        : Parallel(70, 5);
    QVERIFY(IsClosed(r));
    QVERIFY2(std::fabs(RingAreaKm2(r) - km2) < km2 * 1e-6, qPrintable(QString::number(RingAreaKm2(r))));
  }

  void continentsAndIslands() {
    OutlineSources src;
    src.Shores = {Parallel(70, 5),         // 15 million km²: a continent
                  Parallel(80, 5),         // 3.9 million km², Greenland's size: an island
                  Box(10, 10, 11, 11),     // a small island
                  {{20, 20}, {21, 20}}};   // a shoreline that did not close
    src.Borders = {{{0, 0}, {0, 1}}};
    const OutlineSet set = BuildOutlines(src);
    QCOMPARE(LineCount(set.Coast), size_t(1));
    QCOMPARE(set.Coast.front().LatMin, int16_t(70 * 60));
    QCOMPARE(LineCount(set.Island), size_t(3));
    QCOMPARE(set.OpenShores, 1);
    QCOMPARE(LineCount(set.Country), size_t(1));
    QCOMPARE(LineCount(set.Mapper), size_t(5));
    QVERIFY(set.State.empty() && set.Lake.empty() && set.River.empty());
  }

  void minutes() {
    // Rounded to whole minutes; repeats and the two sides of the date line
    // collapse into one point.
    GeoLine l{{10.0, 50.0}, {10.004, 50.004}, {10.01, 50.0}, {179.999, 0}, {-180, 0}, {-179.99, 0}};
    MinuteLine m = ToMinutes(l);
    QCOMPARE(m.size(), size_t(4));
    QCOMPARE(m[0], (MinutePoint{3000, 600}));
    QCOMPARE(m[1], (MinutePoint{3000, 601}));
    QCOMPARE(m[2], (MinutePoint{0, 10800}));
    QCOMPARE(m[3], (MinutePoint{0, -10799}));
  }

  void detailOfABump_data() {
    QTest::addColumn<int>("bumpMin");
    QTest::addColumn<int>("level");
    QTest::newRow("straight") << 0 << 1;
    QTest::newRow("2 minutes") << 2 << 2;
    QTest::newRow("5 minutes") << 5 << 3;
    QTest::newRow("12 minutes") << 12 << 4;
    QTest::newRow("30 minutes") << 30 << 5;
  }
  void detailOfABump() {
    QFETCH(int, bumpMin);
    QFETCH(int, level);
    // Along the equator, one point lifted north by bumpMin minutes: it ranks
    // by its distance from the chord.
    MinuteLine line;
    for (int16_t lon = 0; lon <= 600; lon += 100) line.push_back({lon == 300 ? int16_t(bumpMin) : int16_t(0), lon});
    const std::vector<double> ranks = DetailRanks(line);
    QVERIFY(std::isinf(ranks.front()) && std::isinf(ranks.back()));
    QVERIFY2(std::fabs(ranks[3] - bumpMin) < 0.01, qPrintable(QString::number(ranks[3])));
    QCOMPARE(int(LevelForRank(ranks[3])), level);
    // The points beside it never outrank it.
    for (size_t i = 1; i + 1 < ranks.size(); ++i) QVERIFY(ranks[i] <= ranks[3] + 1e-9);
  }

  void levelsFromTolerances_data() {
    QTest::addColumn<double>("rank");
    QTest::addColumn<int>("level");
    QTest::newRow("0") << 0.0 << 1;
    QTest::newRow("1 exactly") << 1.0 << 1;
    QTest::newRow("just above 1") << 1.01 << 2;
    QTest::newRow("3.5") << 3.5 << 3;
    QTest::newRow("8.5") << 8.5 << 4;
    QTest::newRow("20 exactly") << 20.0 << 4;
    QTest::newRow("25") << 25.0 << 5;
  }
  void levelsFromTolerances() {
    QFETCH(double, rank);
    QFETCH(int, level);
    QCOMPARE(int(LevelForRank(rank)), level);
  }

  void smallIslandKeepsItsShape() {
    // A 3-minute square island: every point is well inside the coarsest
    // tolerance, yet the coarsest level still draws a figure, not a dash.
    MinuteLine ring{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2},
                    {3, 1}, {3, 0}, {2, 0}, {1, 0}, {0, 0}};
    std::vector<OutlinePoint> recs;
    AppendLine(recs, ring);
    QCOMPARE(recs.size(), ring.size());
    QVERIFY(recs[0].StartsLine());
    std::vector<MinutePoint> places;
    for (const OutlinePoint& r : recs) {
      if (!r.StartsLine() && r.Code < 5) continue;
      MinutePoint p{r.LatMin, r.LonMin};
      if (std::find(places.begin(), places.end(), p) == places.end()) places.push_back(p);
    }
    QVERIFY2(places.size() >= 3, qPrintable(QString::number(places.size())));
    QVERIFY(places.size() < ring.size() - 1);  // but it is thinned
    QCOMPARE(recs.back().Code, int16_t(5));
  }

  void keepInside() {
    PolygonSet area({Box(-10, -10, 10, 10)});
    QVERIFY(area.Contains({0, 0}));
    QVERIFY(!area.Contains({11, 0}));
    const std::vector<GeoLine> lines{
        {{-5, 0}, {0, 1}, {5, 0}},                           // inside
        {{20, 20}, {21, 21}},                                // outside
        {{8, 0}, {12, 0}, {14, 0}, {16, 0}, {18, 0}},        // mostly outside
        {{-8, 0}, {-4, 0}, {0, 0}, {4, 0}, {12, 0}}};        // mostly inside
    QCOMPARE(Show(KeepInside(lines, area)), Show({lines[0], lines[3]}));
  }

  // ---------------------------------------------------------- the tool

  void toolIsDeterministic() {
    QTemporaryDir a, b;
    const QString tool = BuildFile("vornel-build-outlines");
    if (!QFile::exists(tool)) QSKIP("vornel-build-outlines is not built");
    const QStringList args{"--shores", Fixture("shore_pieces.txt"), "--borders", Fixture("border_pieces.txt")};
    for (const QTemporaryDir* dir : {&a, &b}) {
      QProcess p;
      p.start(tool, QStringList{"--out", dir->path()} + args);
      QVERIFY(p.waitForFinished(30000));
      QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }
    for (const char* name : {"coast.pnt", "island.pnt", "country.pnt", "mapper.pnt"}) {
      QFile fa(a.filePath(name)), fb(b.filePath(name));
      QVERIFY2(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly), name);
      QCOMPARE(fa.readAll(), fb.readAll());
    }
    // Layers without a source are not written.
    QVERIFY(!QFile::exists(a.filePath("state.pnt")) && !QFile::exists(a.filePath("river.pnt")));

    std::vector<OutlinePoint> island, country, coast;
    for (auto [name, recs] : {std::pair{"island.pnt", &island}, {"country.pnt", &country}, {"coast.pnt", &coast}}) {
      Expected<std::vector<OutlinePoint>> read = ReadOutlineFile(a.filePath(name).toStdString());
      QVERIFY2(read, read.message().c_str());
      *recs = std::move(*read);
    }
    QVERIFY(coast.empty());
    // The square cut in two is one closed line; the islet a second.
    QCOMPARE(LineCount(island), size_t(2));
    QCOMPARE(island[0], (OutlinePoint{kStartCode, 60, 600}));
    QCOMPARE(island[6], (OutlinePoint{5, 60, 600}));
    // The border runs on over the date line as one line.
    QCOMPARE(LineCount(country), size_t(1));
    QCOMPARE(country.size(), size_t(4));
    QCOMPARE(country.back(), (OutlinePoint{5, 360, -10740}));
  }

  void toolFailsOnBadInput() {
    const QString tool = BuildFile("vornel-build-outlines");
    if (!QFile::exists(tool)) QSKIP("vornel-build-outlines is not built");
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.txt"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("> x\n10 20\nten twenty\n");
    bad.close();
    QProcess p;
    p.start(tool, {"--out", dir.path(), "--shores", bad.fileName()});
    QVERIFY(p.waitForFinished(30000));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(p.readAllStandardError().contains("line 3"));
    QVERIFY(!QFile::exists(dir.filePath("coast.pnt")));
  }

  // ------------------------------------------- the files in the build folder

  void builtFile_data() {
    QTest::addColumn<QString>("name");
    for (const char* n : {"coast.pnt", "island.pnt", "country.pnt", "mapper.pnt", "state.pnt", "lake.pnt", "river.pnt"})
      QTest::newRow(n) << n;
  }
  void builtFile() {
    QFETCH(QString, name);
    std::vector<OutlinePoint> recs;
    if (!LoadBuilt(qPrintable(name), recs)) QSKIP("map data not built (make data)");
    QVERIFY(recs.front().StartsLine());
    for (size_t i = 0; i < recs.size(); ++i) {
      const OutlinePoint& r = recs[i];
      QVERIFY2(std::abs(r.LatMin) <= 5400 && std::abs(r.LonMin) <= 10800, qPrintable(QString::number(i)));
      QVERIFY2(r.StartsLine() || (r.Code >= 1 && r.Code <= 5), qPrintable(QString::number(i)));
      // No point repeats the one before it.
      if (i > 0 && !r.StartsLine())
        QVERIFY2(!SamePlace(MinutePoint{recs[i - 1].LatMin, recs[i - 1].LonMin}, MinutePoint{r.LatMin, r.LonMin}),
                 qPrintable(QString::number(i)));
    }
  }

  void knownPlaces_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<bool>("near");  // within km, or else farther than km
    QTest::addColumn<double>("km");
    QTest::newRow("Cape Agulhas on a continent") << "coast.pnt" << -34.833 << 20.003 << true << 3.0;
    QTest::newRow("Cabo da Roca on a continent") << "coast.pnt" << 38.78 << -9.50 << true << 3.0;
    QTest::newRow("Cape York on a continent") << "coast.pnt" << -10.69 << 142.53 << true << 3.0;
    QTest::newRow("Hope Bay, Antarctica, on a continent") << "coast.pnt" << -63.40 << -57.0 << true << 5.0;
    QTest::newRow("Cape Horn on an island") << "island.pnt" << -55.98 << -67.27 << true << 3.0;
    QTest::newRow("Cape Horn not on a continent") << "coast.pnt" << -55.98 << -67.27 << false << 100.0;
    QTest::newRow("North Cape on an island") << "island.pnt" << 71.17 << 25.78 << true << 3.0;
    QTest::newRow("Nuuk, Greenland, on an island") << "island.pnt" << 64.175 << -51.735 << true << 3.0;
    QTest::newRow("Greenland not a continent") << "coast.pnt" << 64.175 << -51.735 << false << 500.0;
    QTest::newRow("Reykjavik on an island") << "island.pnt" << 64.146 << -21.94 << true << 3.0;
    QTest::newRow("Iceland not a continent") << "coast.pnt" << 64.146 << -21.94 << false << 500.0;
    QTest::newRow("Duluth on Lake Superior") << "lake.pnt" << 46.78 << -92.10 << true << 3.0;
    QTest::newRow("Chicago on Lake Michigan") << "lake.pnt" << 41.88 << -87.62 << true << 3.0;
    QTest::newRow("Toronto on Lake Ontario") << "lake.pnt" << 43.64 << -79.38 << true << 3.0;
    QTest::newRow("Four Corners on state borders") << "state.pnt" << 36.998 << -109.045 << true << 3.0;
    QTest::newRow("Agulhas in the world outline") << "mapper.pnt" << -34.833 << 20.003 << true << 3.0;
    QTest::newRow("Cape Horn in the world outline") << "mapper.pnt" << -55.98 << -67.27 << true << 3.0;
  }
  void knownPlaces() {
    QFETCH(QString, file);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(bool, near);
    QFETCH(double, km);
    std::vector<OutlinePoint> recs;
    if (!LoadBuilt(qPrintable(file), recs)) QSKIP("map data not built (make data)");
    if (BuiltCoarse()) QSKIP("map data built at a coarse resolution");
    const double d = NearestKm(recs, lat, lon);
    QVERIFY2(near ? d <= km : d > km, qPrintable(QString("%1 km").arg(d)));
  }

  void statesOnlyInTheUsa() {
    std::vector<OutlinePoint> recs;
    if (!LoadBuilt("state.pnt", recs)) QSKIP("map data not built (make data)");
    // Only the lower 48 have state borders; Canada's, Mexico's, Brazil's
    // and Australia's are left out.
    for (const OutlinePoint& r : recs)
      QVERIFY2(r.LatMin >= 24 * 60 && r.LatMin <= 50 * 60 && r.LonMin >= -125 * 60 && r.LonMin <= -66 * 60,
               qPrintable(QString("%1 %2").arg(r.LatMin / 60.0).arg(r.LonMin / 60.0)));
  }

  void detailThinsTheMap() {
    // The points each detail setting draws over every filtered layer.
    if (BuiltCoarse()) QSKIP("map data built at a coarse resolution");
    size_t drawn[6] = {};
    for (const char* name : {"coast.pnt", "island.pnt", "country.pnt", "state.pnt", "lake.pnt", "river.pnt"}) {
      std::vector<OutlinePoint> recs;
      if (!LoadBuilt(name, recs)) QSKIP("map data not built (make data)");
      for (int detail = 1; detail <= 5; ++detail)
        for (const OutlinePoint& r : recs) drawn[detail] += r.Code >= detail;
    }
    for (int detail = 2; detail <= 5; ++detail) QVERIFY(drawn[detail] < drawn[detail - 1]);
    QVERIFY2(drawn[1] >= 3 * drawn[5], qPrintable(QString("%1 -> %2").arg(drawn[1]).arg(drawn[5])));
  }
};

QTEST_APPLESS_MAIN(TestToolsDataOutlines)
#include "test_tools_data_outlines.moc"
