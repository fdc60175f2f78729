#include <QFile>
#include <QTest>
#include <cmath>
#include <set>

#include "io/field_reader.h"
#include "io/files.h"
#include "tools/data/prefixes.h"

using namespace vornel;
using namespace vornel::data;

namespace {

std::string Fixture(const char* name) { return std::string(VORNEL_SOURCE_DIR "/data/fixtures/") + name; }
std::string Built(const char* name) { return std::string(VORNEL_BUILD_DIR "/") + name; }

std::vector<CtyEntity> ParseFile(const std::string& path) {
  std::vector<CtyEntity> entities;
  const Expected<std::string> text = ReadTextFile(path);
  if (!text) return entities;
  if (const Status s = ParseCty(*text, entities); !s) qFatal("%s: %s", path.c_str(), s.message.c_str());
  return entities;
}

// Reads prefix.dat text under the field rules: four fields a record.
bool ReadBack(const std::string& text, std::vector<PrefixLine>& lines, QString& why) {
  FieldReader r(text);
  while (!r.AtEnd()) {
    PrefixLine l;
    const int line = r.Line();
    if (!r.ReadText(l.Prefix) || !r.ReadText(l.Name) || !r.ReadNumber(l.Lat) || !r.ReadNumber(l.Lon)) {
      why = QString("record at line %1 is not prefix,name,lat,lon").arg(line);
      return false;
    }
    lines.push_back(l);
  }
  return true;
}

}  // namespace

class TestToolsDataPrefixes : public QObject {
  Q_OBJECT
 private slots:
  void parsesEntities() {
    const std::vector<CtyEntity> e = ParseFile(Fixture("cty_sample.dat"));
    QCOMPARE(e.size(), size_t(8));
    const CtyEntity& canada = e[3];
    QCOMPARE(canada.Name, std::string("Canada"));
    QCOMPARE(canada.Prefix, std::string("VE"));
    // The source counts longitude positive to the west.
    QCOMPARE(canada.Lat, 44.35);
    QCOMPARE(canada.Lon, -78.75);
    QStringList aliases;
    for (const CtyAlias& a : canada.Aliases) aliases << QString::fromStdString(a.Prefix);
    // Single calls (and the version stamp among them) are left out; zone
    // overrides are cut off.
    QCOMPARE(aliases.join(','), QString("CF,CG,VA,VE,CF2,VA2,VE2,CF3,VA3,VE3,VY0,VE"));
    const CtyAlias& vy0 = canada.Aliases[10];
    QVERIFY(vy0.HasPosition);
    QCOMPARE(vy0.Lat, 70.0);
    QCOMPARE(vy0.Lon, -95.0);
    QVERIFY(!canada.Aliases[0].HasPosition);
    // '*' marks an entity of one award; it is not part of the prefix.
    QCOMPARE(e[5].Prefix, std::string("IT9"));
    QVERIFY(e[5].AwardOnly && !e[4].AwardOnly);
    // An entity of single calls only keeps its primary prefix.
    QCOMPARE(e[2].Prefix, std::string("3D2/c"));
    QVERIFY(e[2].Aliases.empty());
  }

  void buildsThePrefixFile() {
    const std::string out = FormatPrefixFile(BuildPrefixLines(ParseFile(Fixture("cty_sample.dat"))));
    QCOMPARE(QString::fromStdString(out),
             QString("1A,Sov Mil Order of Malta,41.90,12.43\n"
                     "3D2,Fiji,-17.78,177.92\n"
                     "3D2/c,Conway Reef,-22.00,175.00\n"
                     "9G,Ghana,7.70,-1.57\n"
                     "CF,Canada,44.35,-78.75\n"
                     "CF2,Canada,44.35,-78.75\n"
                     "CF3,Canada,44.35,-78.75\n"
                     "CG,Canada,44.35,-78.75\n"
                     "FR/j,\"Juan de Nova, Europa\",-17.05,42.72\n"
                     "I,Italy,42.82,12.58\n"
                     "IA,Italy,42.82,12.58\n"
                     "IB9,Sicily,37.50,14.00\n"
                     "IT,Italy,42.82,12.58\n"
                     "IT9,Sicily,37.50,14.00\n"
                     "VA,Canada,44.35,-78.75\n"
                     "VA2,Canada,44.35,-78.75\n"
                     "VA3,Canada,44.35,-78.75\n"
                     "VE,Canada,44.35,-78.75\n"
                     "VE2,Canada,44.35,-78.75\n"
                     "VE3,Canada,44.35,-78.75\n"
                     "VY0,Canada,70.00,-95.00\n"));
    // And it reads back whole under the field rules.
    std::vector<PrefixLine> back;
    QString why;
    QVERIFY2(ReadBack(out, back, why), qPrintable(why));
    QCOMPARE(back.size(), size_t(21));
    QCOMPARE(back[8].Name, std::string("Juan de Nova, Europa"));
  }

  void dxccEntityBeforeAnAwardEntity() {
    std::vector<CtyEntity> e(2);
    e[0] = {"Award Isle", "XX1", true, 1, 2, {{"XX", false, 0, 0}}};
    e[1] = {"Real Land", "XX", false, 3, 4, {}};
    const std::vector<PrefixLine> lines = BuildPrefixLines(e);
    QCOMPARE(lines.size(), size_t(3));
    QCOMPARE(lines[0].Name, std::string("Real Land"));
    QCOMPARE(lines[1].Name, std::string("Award Isle"));
    QCOMPARE(lines[2].Prefix, std::string("XX1"));
  }

  void formatsLines_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "Japan" << 36.4 << 138.38 << "P,Japan,36.40,138.38";
    QTest::newRow("comma is quoted") << "Heard, McDonald" << -53.08 << 73.5 << "P,\"Heard, McDonald\",-53.08,73.50";
    QTest::newRow("double quote becomes single")
        << "The \"Rock\"" << 0.0 << 0.0 << "P,The 'Rock',0.00,0.00";
    QTest::newRow("no negative zero") << "Null Island" << -0.001 << -0.004 << "P,Null Island,0.00,0.00";
  }
  void formatsLines() {
    QFETCH(QString, name);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(FormatPrefixLine({"P", name.toStdString(), lat, lon})), line);
  }

  void rejectsBrokenEntities_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("too few fields") << QByteArray("Japan: 25: 45: AS: 36.40:\n  JA;\n") << "line 1";
    QTest::newRow("bad latitude")
        << QByteArray("Fiji: 32: 56: OC: -17.78: -177.92: -12.0: 3D2:\n 3D2;\nJapan: 25: 45: AS: north: -138.38: -9.0: JA:\n JA;\n")
        << "line 3: Japan";
    QTest::newRow("no prefix") << QByteArray("Japan: 25: 45: AS: 36.40: -138.38: -9.0: :\n JA;\n") << "Japan";
  }
  void rejectsBrokenEntities() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    std::vector<CtyEntity> e;
    const Status parsed = ParseCty(text.toStdString(), e);
    QVERIFY(!parsed);
    QVERIFY2(QString::fromStdString(parsed.message).contains(message), parsed.message.c_str());
  }

  // ------------------------------------------ prefix.dat in the build folder

  void builtFileReadsBackWhole() {
    const Expected<std::string> built = ReadTextFile(Built("prefix.dat"));
    if (!built) QSKIP("prefix.dat not built (make data)");
    const std::string& text = *built;
    std::vector<PrefixLine> lines;
    QString why;
    QVERIFY2(ReadBack(text, lines, why), qPrintable(why));
    // One record per line: nothing spilled into the next.
    QCOMPARE(lines.size(), size_t(std::count(text.begin(), text.end(), '\n')));
    std::set<std::pair<std::string, std::string>> seen;
    for (size_t i = 0; i < lines.size(); ++i) {
      const PrefixLine& l = lines[i];
      QVERIFY2(!l.Prefix.empty() && l.Prefix.size() <= 12, l.Prefix.c_str());
      QVERIFY2(!l.Name.empty(), l.Prefix.c_str());
      QVERIFY2(std::fabs(l.Lat) <= 90 && std::fabs(l.Lon) <= 180, l.Prefix.c_str());
      QVERIFY2(seen.insert({l.Prefix, l.Name}).second, l.Prefix.c_str());
      if (i > 0) QVERIFY2(lines[i - 1].Prefix <= l.Prefix, l.Prefix.c_str());
    }
  }

  void knownPrefixes_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("within");  // degrees
    QTest::newRow("JA") << "JA" << "Japan" << 36.4 << 138.4 << 0.5;
    QTest::newRow("K") << "K" << "United States of America" << 37.5 << -91.0 << 10.0;
    QTest::newRow("VK") << "VK" << "Australia" << -25.0 << 135.0 << 10.0;
    QTest::newRow("IT9 has Sicily's own position") << "IT9" << "Sicily" << 37.5 << 14.0 << 1.0;
  }
  void knownPrefixes() {
    QFETCH(QString, prefix);
    QFETCH(QString, name);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, within);
    const Expected<std::string> built = ReadTextFile(Built("prefix.dat"));
    if (!built) QSKIP("prefix.dat not built (make data)");
    const std::string& text = *built;
    std::vector<PrefixLine> lines;
    QString why;
    QVERIFY2(ReadBack(text, lines, why), qPrintable(why));
    // Type-ahead meets the first entry that starts with the prefix.
    auto it = std::find_if(lines.begin(), lines.end(), [&](const PrefixLine& l) {
      return QString::fromStdString(l.Prefix).startsWith(prefix);
    });
    QVERIFY(it != lines.end());
    QCOMPARE(QString::fromStdString(it->Prefix), prefix);
    QCOMPARE(QString::fromStdString(it->Name), name);
    QVERIFY2(std::fabs(it->Lat - lat) <= within && std::fabs(it->Lon - lon) <= within,
             qPrintable(QString("%1 %2").arg(it->Lat).arg(it->Lon)));
  }

  void everyEntityOfTheSource() {
    const Expected<std::string> built = ReadTextFile(Built("prefix.dat"));
    if (!built) QSKIP("prefix.dat not built (make data)");
    const std::string& text = *built;
    if (!QFile::exists(kDebianCtyPath)) QSKIP("the country file is not installed (hamradio-files)");
    const std::vector<CtyEntity> entities = ParseFile(kDebianCtyPath);
    QVERIFY(entities.size() > 300);
    std::vector<PrefixLine> lines;
    QString why;
    QVERIFY2(ReadBack(text, lines, why), qPrintable(why));
    std::set<std::pair<std::string, std::string>> have;
    for (const PrefixLine& l : lines) have.insert({l.Prefix, l.Name});
    for (const CtyEntity& e : entities)
      QVERIFY2(have.count({e.Prefix, e.Name}), (e.Prefix + " " + e.Name).c_str());
  }
};

QTEST_APPLESS_MAIN(TestToolsDataPrefixes)
#include "test_tools_data_prefixes.moc"
