// vornel-render's settings options: every field by its name, home and
// range, the settings printed and given back, the defaults without a
// settings file, and the values it refuses.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "geo/locator.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "tests/run_tool.h"

using namespace vornel;

namespace {

using test::kTool;
using test::Result;
using test::RunTool;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record unlike the defaults in every field a test changes back.
SettingsRecord Base() {
  SettingsRecord r;
  r.CenterLat = 48.8566f;
  r.CenterLon = 2.3522f;
  r.SetLocator("JN18EU");
  r.RangeKm = 3000;
  r.LinesMeridians = kFalse;
  r.LinesFieldsSquares = kTrue;
  r.SquareFigures = 1;
  r.RangeInKm = kFalse;
  r.OutlineDatabase = 1;
  r.ShowLakes = 2;
  r.RiverColor = Rgb(1, 2, 3);
  return r;
}

struct Folder {
  QTemporaryDir dir;
  QString Path(const QString& name) const { return dir.filePath(name); }
  void WriteSettings(const SettingsRecord& r) const { QVERIFY(WriteRecordFile(Path("VRN.SET").toStdString(), r)); }
};

using Change = std::function<void(SettingsRecord&)>;

int32_t SettingsRecord::*const kColors[] = {
    &SettingsRecord::MeridianColor, &SettingsRecord::SquareLineColor, &SettingsRecord::FieldLineColor,
    &SettingsRecord::SquareFontColor, &SettingsRecord::FieldFontColor, &SettingsRecord::CoastColor,
    &SettingsRecord::BackgroundColor, &SettingsRecord::BorderColor, &SettingsRecord::StateColor,
    &SettingsRecord::IslandColor, &SettingsRecord::RiverColor, &SettingsRecord::LakeColor,
    &SettingsRecord::PointColor, &SettingsRecord::PrefixColor, &SettingsRecord::TextColor};
const char* const kColorNames[] = {"MeridianColor", "SquareLineColor", "FieldLineColor", "SquareFontColor",
                                   "FieldFontColor", "CoastColor", "BackgroundColor", "BorderColor",
                                   "StateColor", "IslandColor", "RiverColor", "LakeColor",
                                   "PointColor", "PrefixColor", "TextColor"};

}  // namespace

class TestToolsRenderSettings : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY2(QFile::exists(kTool), qPrintable(kTool)); }

  // Each --set lands in its field, in the field's own convention; the
  // bitmap's companion holds the settings the map was drawn with.
  void setEachField_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<Change>("change");
    auto row = [](const char* set, Change c) { QTest::newRow(set) << QString(set) << c; };
    row("CenterLat=-33.5", [](auto& r) { r.CenterLat = -33.5f; });
    row("CenterLon=151.25", [](auto& r) { r.CenterLon = 151.25f; });
    row("PrefixFontSize=12", [](auto& r) { r.PrefixFontSize = 12; });
    row("TextFontSize=20", [](auto& r) { r.TextFontSize = 20; });
    row("WindowTop=-100", [](auto& r) { r.WindowTop = -100; });
    row("WindowLeft=0", [](auto& r) { r.WindowLeft = 0; });
    row("WindowWidth=9000", [](auto& r) { r.WindowWidth = 9000; });
    row("WindowHeight=32767", [](auto& r) { r.WindowHeight = 32767; });
    row("Spare1=1.5", [](auto& r) { r.Spare1 = 1.5f; });
    row("Spare2=-2", [](auto& r) { r.Spare2 = -2; });
    row("Spare3=0.125", [](auto& r) { r.Spare3 = 0.125f; });
    row("Spare4=1e6", [](auto& r) { r.Spare4 = 1e6f; });
    row("CenterLocator=QF56OD", [](auto& r) { r.SetLocator("QF56OD"); });
    row("SpareText=ab c", [](auto& r) { r.SpareText = FixedText<6>("ab c"); });
    row("LinesMeridians=on", [](auto& r) { r.LinesMeridians = -1; });
    row("LinesFields=true", [](auto& r) { r.LinesFields = -1; });
    row("LinesNone=1", [](auto& r) { r.LinesNone = -1; });
    row("RangeKm=100", [](auto& r) { r.RangeKm = 100; });
    row("LinesFieldsSquares=OFF", [](auto& r) { r.LinesFieldsSquares = 0; });
    row("BeamHeadings=2", [](auto& r) { r.BeamHeadings = 2; });
    row("HeadingLines=false", [](auto& r) { r.HeadingLines = 0; });
    row("FieldLetters=0", [](auto& r) { r.FieldLetters = 0; });
    row("SquareFigures=off", [](auto& r) { r.SquareFigures = 0; });
    row("SquareFontSize=7", [](auto& r) { r.SquareFontSize = 7; });
    row("BeamHeadingStep=1", [](auto& r) { r.BeamHeadingStep = 1; });
    row("HeadingLineStep=45", [](auto& r) { r.HeadingLineStep = 45; });
    row("FieldFontSize=20", [](auto& r) { r.FieldFontSize = 20; });
    row("RangeInKm=true", [](auto& r) { r.RangeInKm = -1; });
    row("MapWindowSize=1000", [](auto& r) { r.MapWindowSize = 1000; });
    row("OutlineDatabase=0", [](auto& r) { r.OutlineDatabase = 0; });
    row("OutlineDetail=5", [](auto& r) { r.OutlineDetail = 5; });
    row("ShowBorders=0", [](auto& r) { r.ShowBorders = 0; });
    row("ShowStates=2", [](auto& r) { r.ShowStates = 2; });
    row("ShowIslands=off", [](auto& r) { r.ShowIslands = 0; });
    row("ShowLakes=on", [](auto& r) { r.ShowLakes = 1; });
    row("ShowRivers=0", [](auto& r) { r.ShowRivers = 0; });
    row("SpareInt=-7", [](auto& r) { r.SpareInt = -7; });
    for (size_t i = 0; i < std::size(kColors); ++i) {
      const QByteArray set = QByteArray(kColorNames[i]) + "=#12aB56";
      QTest::newRow(set) << QString(set) << Change([i](SettingsRecord& r) { r.*kColors[i] = Rgb(0x12, 0xAB, 0x56); });
    }
    for (int i = 0; i < 8; ++i) {
      const QByteArray set = "SpareColor" + QByteArray::number(i + 1) + "=#FF0001";
      QTest::newRow(set) << QString(set) << Change([i](SettingsRecord& r) { r.SpareColor[i] = Rgb(255, 0, 1); });
    }
  }
  void setEachField() {
    QFETCH(QString, set);
    QFETCH(Change, change);
    Folder f;
    f.WriteSettings(Base());
    const Result r = RunTool({"--folder", f.dir.path(), "--set", set, "--out", f.Path("m.bmp")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.err.isEmpty());
    SettingsRecord want = Base();
    change(want);
    const Expected<SettingsRecord> drawn = ReadRecordFile(f.Path("m.VRN").toStdString());
    QVERIFY(drawn);
    QVERIFY(EncodeRecord(*drawn) == EncodeRecord(want));
    // VRN.SET itself stays as it was.
    QVERIFY(*ReadRecordFile(f.Path("VRN.SET").toStdString()) == Base());
  }

  // --home takes degrees or a locator as the settings dialog derives them;
  // --range the range; later options win.
  void homeAndRange_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<float>("lat");
    QTest::addColumn<float>("lon");
    QTest::addColumn<QString>("locator");
    QTest::addColumn<int>("range");
    QTest::newRow("degrees, four decimals") << QStringList{"--home", "-33.86882,151.20929"} << -33.8688f
                                            << 151.2093f << "QF56OD" << 3000;
    QTest::newRow("locator, its centre") << QStringList{"--home=jo65ha"} << 55.0208f << 12.625f << "JO65HA" << 3000;
    QTest::newRow("square, its centre") << QStringList{"--home", "JO65"} << 55.5f << 13.0f << "JO65MM" << 3000;
    QTest::newRow("range, the last wins")
        << QStringList{"--range", "500", "--home", "0,0", "--range=12000"} << 0.0f << 0.0f << "JJ00AA" << 12000;
  }
  void homeAndRange() {
    QFETCH(QStringList, options);
    QFETCH(float, lat);
    QFETCH(float, lon);
    QFETCH(QString, locator);
    QFETCH(int, range);
    Folder f;
    f.WriteSettings(Base());
    const Result r = RunTool(QStringList{"--folder", f.dir.path(), "--out", f.Path("m.bmp")} + options);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const SettingsRecord got = *ReadRecordFile(f.Path("m.VRN").toStdString());
    QCOMPARE(got.CenterLat, lat);
    QCOMPARE(got.CenterLon, lon);
    QCOMPARE(QString::fromStdString(got.Locator()), locator);
    QCOMPARE(LatLonToLocator(got.CenterLat, got.CenterLon), locator.toStdString());
    QCOMPARE(int(got.RangeKm), range);
  }

  // The printed settings, given back with --set in a folder without a
  // settings file, draw the same map and print the same lines.
  void showSettingsRoundTrip() {
    Folder f;
    SettingsRecord odd = Base();
    odd.LinesFields = 1;  // true, though not as the program writes it
    odd.ShowRivers = 7;   // off
    odd.SetLocator("JN18");
    f.WriteSettings(odd);
    const Result shown = RunTool({"--folder", f.dir.path(), "--show-settings"});
    QVERIFY2(shown.status == 0 && shown.err.isEmpty(), qPrintable(shown.err));
    const QStringList lines = shown.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 60);  // every field
    QVERIFY(lines.contains("CenterLocator=JN18") && lines.contains("RiverColor=#010203"));
    QVERIFY(lines.contains("LinesFields=1") && lines.contains("ShowRivers=0"));
    QVERIFY(!QFile::exists(f.Path("map.png")));

    Folder empty;
    QStringList sets{"--folder", empty.dir.path()};
    for (const QString& l : lines) sets << "--set" << l;
    const Result again = RunTool(sets + QStringList{"--show-settings"});
    QCOMPARE(again.status, 0);
    QCOMPARE(again.out, shown.out);
    QVERIFY(RunTool({"--folder", f.dir.path(), "--out", f.Path("a.png")}).status == 0);
    QVERIFY(RunTool(sets + QStringList{"--out", empty.Path("b.png")}).status == 0);
    QCOMPARE(QImage(empty.Path("b.png")), QImage(f.Path("a.png")));
  }

  // Without a settings file: the defaults, one note, and no file made.
  void defaultsWithoutSettingsFile() {
    Folder f;
    const Result r = RunTool({"--folder", f.dir.path(), "--out", f.Path("m.bmp")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QStringList err = r.err.trimmed().split('\n');
    QCOMPARE(err.size(), 1);
    QVERIFY2(err[0].startsWith("vornel-render: no settings file ") && err[0].contains("default settings"),
             qPrintable(r.err));
    QVERIFY(!QFile::exists(f.Path("VRN.SET")));
    QCOMPARE(*ReadRecordFile(f.Path("m.VRN").toStdString()), SettingsRecord{});
  }

  // A value the dialog would not store: status 2, one line naming the
  // option, nothing written.
  void refusesBadValues_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("range too small") << QStringList{"--range", "99"} << "--range 99: must be a range from 100";
    QTest::newRow("range not a number") << QStringList{"--range=abc"} << "--range abc: not a whole number";
    QTest::newRow("range field too large") << QStringList{"--set", "RangeKm=20001"} << "--set RangeKm=20001: must be";
    QTest::newRow("step 0") << QStringList{"--set", "BeamHeadingStep=0"} << "at least 1";
    QTest::newRow("window too small") << QStringList{"--set", "MapWindowSize=999"} << "1000 to 30001";
    QTest::newRow("font too large") << QStringList{"--set", "PrefixFontSize=21"} << "6 to 20";
    QTest::newRow("field font too small") << QStringList{"--set", "FieldFontSize=5"} << "6 to 20";
    QTest::newRow("detail 6") << QStringList{"--set", "OutlineDetail=6"} << "1 (more) to 5";
    QTest::newRow("database 2") << QStringList{"--set", "OutlineDatabase=2"} << "0 (Mapper) or 1";
    QTest::newRow("whole with a fraction") << QStringList{"--set", "WindowTop=1.5"} << "not a whole number";
    QTest::newRow("colour without #") << QStringList{"--set", "RiverColor=123456"} << "#RRGGBB";
    QTest::newRow("colour not hex") << QStringList{"--set", "RiverColor=#12345G"} << "#RRGGBB";
    QTest::newRow("boolean word") << QStringList{"--set", "LinesMeridians=maybe"} << "1/0, true/false or on/off";
    QTest::newRow("boolean 2") << QStringList{"--set", "RangeInKm=2"} << "1/0, true/false or on/off";
    QTest::newRow("check state 3") << QStringList{"--set", "BeamHeadings=3"} << "1, 0 or 2";
    QTest::newRow("latitude off the globe") << QStringList{"--set", "CenterLat=91"} << "-90 to 90";
    QTest::newRow("longitude not a number") << QStringList{"--set", "CenterLon=nan"} << "not a number";
    QTest::newRow("locator too long") << QStringList{"--set", "CenterLocator=JP83RG1"} << "at most 6";
    QTest::newRow("no such field") << QStringList{"--set", "RangeMiles=10"} << "--set RangeMiles=10: no such field";
    QTest::newRow("no value") << QStringList{"--set", "RangeKm"} << "FIELD=VALUE";
    QTest::newRow("home beyond 89.9") << QStringList{"--home", "89.95,0"} << "--home 89.95,0: the latitude";
    QTest::newRow("home without longitude") << QStringList{"--home", "10,"} << "the longitude";
    QTest::newRow("home lettered") << QStringList{"--home", "north,0"} << "the latitude";
    QTest::newRow("home locator of 5") << QStringList{"--home", "JO65H"} << "not a locator";
    QTest::newRow("home square off the grid") << QStringList{"--home", "ZZ99"} << "not a locator";
  }
  void refusesBadValues() {
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    Folder f;
    f.WriteSettings(Base());
    const QByteArray before = ReadAll(f.Path("VRN.SET"));
    const Result r = RunTool(QStringList{"--folder", f.dir.path(), "--out", f.Path("m.bmp")} + options);
    QCOMPARE(r.status, 2);
    const QStringList err = r.err.trimmed().split('\n');
    QCOMPARE(err.size(), 1);
    QVERIFY2(err[0].startsWith("vornel-render: " + options[0].section('=', 0, 0)) && err[0].contains(message),
             qPrintable(r.err));
    QVERIFY(!QFile::exists(f.Path("m.bmp")) && !QFile::exists(f.Path("m.VRN")));
    QCOMPARE(ReadAll(f.Path("VRN.SET")), before);
  }
};

QTEST_GUILESS_MAIN(TestToolsRenderSettings)
#include "test_tools_render_settings.moc"
