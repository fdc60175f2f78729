#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "geo/constants.h"
#include "geo/locator.h"
#include "settings/apply.h"
#include "settings/settings_file.h"
#include "settings/settings_host.h"

using namespace vornel;

namespace {

using Set = std::function<void(DialogControls&)>;
using Expect = std::function<void(SettingsRecord&)>;

// One row of the control-to-record table: what the control is changed to
// and how the stored record then differs from storing the loaded controls.
struct Row {
  const char* name;
  Set set;
  Expect expect;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // The degrees bring their locator.
      {"txtLatdec", [](auto& c) { c.latitude = std::string("-12,5"); },
       [](auto& r) { r.CenterLat = -12.5f, r.SetLocator("JH87RM"); }},
      {"txtLondec", [](auto& c) { c.longitude = std::string("-70.25"); },
       [](auto& r) { r.CenterLon = -70.25f, r.SetLocator("FP43VG"); }},
      {"txtfontsquare", [](auto& c) { c.squareFontSize = std::string("15"); }, [](auto& r) { r.SquareFontSize = 15; }},
      {"txtfontfield", [](auto& c) { c.fieldFontSize = std::string("16"); }, [](auto& r) { r.FieldFontSize = 16; }},
      {"txtfontpfx", [](auto& c) { c.prefixFontSize = std::string("7"); }, [](auto& r) { r.PrefixFontSize = 7; }},
      {"txtfontcty", [](auto& c) { c.textFontSize = std::string("8"); }, [](auto& r) { r.TextFontSize = 8; }},
      {"chkBorders", [](auto& c) { c.borders = 0; }, [](auto& r) { r.ShowBorders = 0; }},
      {"chkStates", [](auto& c) { c.states = 2; }, [](auto& r) { r.ShowStates = 2; }},
      {"chkIslands", [](auto& c) { c.islands = 0; }, [](auto& r) { r.ShowIslands = 0; }},
      {"chkLakes", [](auto& c) { c.lakes = 2; }, [](auto& r) { r.ShowLakes = 2; }},
      {"chkRivers", [](auto& c) { c.rivers = 0; }, [](auto& r) { r.ShowRivers = 0; }},
      {"Option1", [](auto& c) { c.mapper = false, c.mwdb = true; }, [](auto& r) { r.OutlineDatabase = 1; }},
      {"HScroll1", [](auto& c) { c.detail = 4; }, [](auto& r) { r.OutlineDetail = 4; }},
      {"optFieldSquare", [](auto& c) { c.meridians = false, c.fieldsAndSquares = true; },
       [](auto& r) { r.LinesMeridians = 0, r.LinesFieldsSquares = -1; }},
      {"chkHead", [](auto& c) { c.beamHeadings = 2; }, [](auto& r) { r.BeamHeadings = 2; }},
      {"chkDegs", [](auto& c) { c.headingLines = 0; }, [](auto& r) { r.HeadingLines = 0; }},
      {"chkFiltr", [](auto& c) { c.fieldLetters = 0; }, [](auto& r) { r.FieldLetters = 0; }},
      {"chkSQfig", [](auto& c) { c.squareFigures = 1; }, [](auto& r) { r.SquareFigures = 1; }},
      {"txtHeadDeg", [](auto& c) { c.beamHeadingStep = std::string("5"); }, [](auto& r) { r.BeamHeadingStep = 5; }},
      {"txtDegs", [](auto& c) { c.headingLineStep = std::string("45"); }, [](auto& r) { r.HeadingLineStep = 45; }},
      {"optMer", [](auto& c) { c.meridians = false; }, [](auto& r) { r.LinesMeridians = 0; }},
      {"optSquare", [](auto& c) { c.meridians = false, c.fields = true; },
       [](auto& r) { r.LinesMeridians = 0, r.LinesFields = -1; }},
      {"optNone", [](auto& c) { c.meridians = false, c.noLines = true; },
       [](auto& r) { r.LinesMeridians = 0, r.LinesNone = -1; }},
      {"hsbZoom", [](auto& c) { c.range = 5000; }, [](auto& r) { r.RangeKm = 5000; }},
      {"optkm", [](auto& c) { c.rangeInKm = false, c.rangeInMiles = true; }, [](auto& r) { r.RangeInKm = 0; }},
      {"txtviewportsize", [](auto& c) { c.mapWindowSize = std::string("12345.6"); }, [](auto& r) { r.MapWindowSize = 12346; }},
      {"txtLoc", [](auto& c) { c.locator = std::string("jp83rg"); }, [](auto& r) { r.SetLocator("JP83RG"); }},
  };
  return rows;
}

// The record after storing the default controls with one change.
SettingsRecord StoreWith(const Set& set, ApplyResult* out = nullptr) {
  SettingsRecord rec;
  DialogControls c = LoadControls(rec);
  if (set) set(c);
  ApplyResult r = StoreControls(c, rec, false);
  if (out) *out = r;
  return rec;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FakeHost : public SettingsHost {
 public:
  bool moved = false;
  int switchedOff = 0;
  float lat = 0, lon = 0;
  void RangeMoved() override { moved = true; }
  bool RangeWasMoved() const override { return moved; }
  void PositionTyped() override {}
  void SetHome(float la, float lo) override { lat = la, lon = lo; }
  void SwitchOffMapCommands() override { ++switchedOff; }
};

}  // namespace

class TestSettingsApply : public QObject {
  Q_OBJECT
 private slots:
  // Storing the loaded controls gives the record back (the colours included,
  // which the swatches stored already).
  void loadThenStoreIsIdentity() {
    SettingsRecord rec;
    rec.CenterLat = -33.5f;
    rec.CenterLon = -70.25f;
    rec.SetLocator("FF46VM");
    rec.RangeInKm = 0;
    rec.OutlineDatabase = 1;
    const SettingsRecord before = rec;
    ApplyResult r = StoreControls(LoadControls(rec), rec, false);
    QVERIFY(r.stored);
    QVERIFY(rec == before);
  }

  void controlTable_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < static_cast<int>(Rows().size()); ++i) QTest::newRow(Rows()[i].name) << i;
  }
  // Each control lands in its own field, and only there.
  void controlTable() {
    QFETCH(int, row);
    const Row& r = Rows()[row];
    SettingsRecord expected = StoreWith({});
    r.expect(expected);
    const SettingsRecord got = StoreWith(r.set);
    QVERIFY(got == expected);
  }

  void conversions_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("stored");
    QTest::newRow("latitude with a comma") << "lat" << "-12,5" << -12.5;
    QTest::newRow("latitude with a typographic minus") << "lat" << "\u221212,5" << -12.5;
    QTest::newRow("half rounds down to even") << "font" << "8.5" << 8.0;
    QTest::newRow("half rounds up to even") << "font" << "7.5" << 8.0;
    QTest::newRow("font with a comma") << "font" << "7,6" << 8.0;
    QTest::newRow("font at the lower end") << "font" << "5.5" << 6.0;
    QTest::newRow("font at the upper end") << "font" << "20" << 20.0;
    QTest::newRow("step rounds") << "step" << "14.5" << 14.0;
    QTest::newRow("size 1000 kept") << "size" << "1000" << 1000.0;
    QTest::newRow("size 30001 kept") << "size" << "30001" << 30001.0;
    QTest::newRow("size 999") << "size" << "999" << 15000.0;
    QTest::newRow("size 30002") << "size" << "30002" << 15000.0;
    QTest::newRow("size just below 1000") << "size" << "999.9" << 15000.0;
    QTest::newRow("size not a number") << "size" << "abc" << 15000.0;
    QTest::newRow("size overflowing") << "size" << "1e400" << 15000.0;
    QTest::newRow("size half to even") << "size" << "12344.5" << 12344.0;
  }
  void conversions() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(double, stored);
    const std::string t = text.toStdString();
    ApplyResult r;
    const SettingsRecord rec = StoreWith(
        [&](DialogControls& c) {
          if (control == "lat") c.latitude = t;
          if (control == "font") c.squareFontSize = t;
          if (control == "step") c.headingLineStep = t;
          if (control == "size") c.mapWindowSize = t;
        },
        &r);
    QVERIFY2(r.stored, r.stored.message.c_str());
    const double got = control == "lat"    ? rec.CenterLat
                       : control == "font" ? rec.SquareFontSize
                       : control == "step" ? rec.HeadingLineStep
                                           : rec.MapWindowSize;
    QCOMPARE(got, stored);
  }

  // The record always gets the locator of the stored degrees; a locator
  // box that holds something else than a locator refuses the Save.
  void locatorText_data() {
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("stored");  // empty: refused
    QTest::newRow("the degrees' locator") << "63.27" << "JP83RG" << QByteArray("JP83RG");
    QTest::newRow("lower case") << "63.27" << "jp83rg" << QByteArray("JP83RG");
    QTest::newRow("eight characters") << "63.27" << "JP83RGXY" << QByteArray("JP83RG");
    QTest::newRow("empty: from the degrees") << "63.27" << "" << QByteArray("JP83RG");
    QTest::newRow("another place: the degrees win") << "-12.5" << "JP83RG" << QByteArray("JH87RM");
    QTest::newRow("four characters") << "63.27" << "zz99" << QByteArray();
    QTest::newRow("short") << "63.27" << "JP8" << QByteArray();
    QTest::newRow("8-bit characters") << "63.27" << "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9" << QByteArray();
  }
  void locatorText() {
    QFETCH(QString, lat);
    QFETCH(QString, text);
    QFETCH(QByteArray, stored);
    ApplyResult r;
    const SettingsRecord rec = StoreWith(
        [&](DialogControls& c) {
          c.latitude = lat.toStdString();
          c.locator = text.toStdString();
        },
        &r);
    QCOMPARE(bool(r.stored), !stored.isEmpty());
    if (stored.isEmpty()) {
      QVERIFY2(r.stored.message.find("JP83RG") != std::string::npos, r.stored.message.c_str());
      QVERIFY(rec == SettingsRecord{});
    } else {
      QCOMPARE(QByteArray::fromStdString(rec.Locator()), stored);
      QCOMPARE(rec.Locator(), LatLonToLocator(rec.CenterLat, rec.CenterLon));
    }
  }

  void refused_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("latitude above 90") << "lat" << "95";
    QTest::newRow("latitude without a locator") << "lat" << "89.95";
    QTest::newRow("latitude emptied") << "lat" << "";
    QTest::newRow("latitude lettered") << "lat" << "abc";
    QTest::newRow("longitude lettered") << "lon" << "east";
    QTest::newRow("font not a number") << "font" << "abc";
    QTest::newRow("font emptied") << "font" << "";
    QTest::newRow("font below 6") << "font" << "5";
    QTest::newRow("font above 20") << "font" << "300";
    QTest::newRow("field font above 20") << "field font" << "21";
    QTest::newRow("square font emptied") << "square font" << "";
    QTest::newRow("latitude infinite") << "lat" << "1e400";
    QTest::newRow("longitude below -180") << "lon" << "-180.5";
    QTest::newRow("font beyond 16 bits") << "font" << "40000";
    QTest::newRow("font rounding beyond 16 bits") << "font" << "32767.5";
    QTest::newRow("step 0") << "step" << "0";
    QTest::newRow("step rounding to 0") << "step" << "0.4";
    QTest::newRow("step negative") << "step" << "-3";
    QTest::newRow("step not a number") << "step" << "abc";
    QTest::newRow("step empty") << "step" << "";
    QTest::newRow("step beyond 16 bits") << "step" << "40000";
  }
  // A refused value leaves the whole record untouched.
  void refused() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    const std::string t = text.toStdString();
    SettingsRecord rec;
    DialogControls c = LoadControls(rec);
    c.prefixFontSize = std::string("9");  // a change that must not be stored either
    if (control == "lat") c.latitude = t;
    if (control == "lon") c.longitude = t;
    if (control == "font") c.textFontSize = t;
    if (control == "field font") c.fieldFontSize = t;
    if (control == "square font") c.squareFontSize = t;
    if (control == "step") c.beamHeadingStep = t;
    ApplyResult r = StoreControls(c, rec, true);
    QVERIFY(!r.stored);
    QVERIFY(!r.stored.message.empty());
    QVERIFY(rec == SettingsRecord{});
  }

  void loadControls() {
    DialogControls c = LoadControls(SettingsRecord{});
    QCOMPARE(c.latitude, std::string("63.2700"));
    QCOMPARE(c.longitude, std::string("17.4600"));
    QCOMPARE(c.locator, std::string("JP83RG"));
    QCOMPARE(c.rangeLabel, std::string("20000 km"));
    QCOMPARE(c.rimLabel, std::string("Rim at km x 1.2"));
    QVERIFY(c.mapper && !c.mwdb && c.rangeInKm && !c.rangeInMiles);
    QVERIFY(c.meridians && !c.fields && !c.fieldsAndSquares && !c.noLines);
    QCOMPARE(c.mapWindowSize, std::string("15000"));
    QCOMPARE(c.swatches[int(Swatch::States)], 0x000000FF);

    SettingsRecord r;
    r.RangeInKm = 0;
    r.LinesMeridians = -1;
    r.LinesNone = -1;  // set last of the two, so it wins
    r.RangeKm = 30000;  // beyond the scroll bar
    c = LoadControls(r);
    QVERIFY(c.rangeInMiles && !c.rangeInKm);
    QCOMPARE(c.rangeLabel, std::string("12466 mi"));
    QCOMPARE(c.rimLabel, std::string("Rim at mi x 1.2"));
    QVERIFY(c.noLines && !c.meridians);
    QCOMPARE(c.range, 20000);

    r.LinesMeridians = r.LinesNone = 0;
    c = LoadControls(r);
    QVERIFY(!c.meridians && !c.fields && !c.fieldsAndSquares && !c.noLines);
  }

  void labels_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("km");
    QTest::addColumn<QString>("label");
    QTest::newRow("20000 km") << 20000 << true << "20000 km";
    QTest::newRow("20000 km in miles") << 20000 << false << "12466 mi";
    QTest::newRow("100 km in miles") << 100 << false << "62 mi";
  }
  void labels() {
    QFETCH(int, range);
    QFETCH(bool, km);
    QFETCH(QString, label);
    QCOMPARE(QString::fromStdString(RangeLabel(range, km)), label);
  }

  void clamps_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("font 3") << "font" << "3" << "6";
    QTest::newRow("font 25") << "font" << "25" << "20";
    QTest::newRow("font abc") << "font" << "abc" << "6";
    QTest::newRow("font fraction rounded down") << "font" << "12.9" << "12";
    QTest::newRow("font negative") << "font" << "-5" << "6";
    QTest::newRow("font huge") << "font" << "1e999" << "20";
    QTest::newRow("font with trailing text") << "font" << "14pt" << "14";
    QTest::newRow("size 500") << "size" << "500" << "1000";
    QTest::newRow("size 40000") << "size" << "40000" << "30000";
    QTest::newRow("size fraction stays") << "size" << "12345.6" << "12345.6";
    QTest::newRow("size abc") << "size" << "abc" << "1000";
  }
  void clamps() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, result);
    const std::string t = text.toStdString();
    const std::string got = box == "font" ? ClampFontSize(t) : CheckMapWindowSize(t);
    QCOMPARE(QString::fromStdString(got), result);
  }

  void positionSteps_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    QTest::addColumn<QString>("loc");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("latAfter");
    QTest::addColumn<QString>("lonAfter");
    QTest::addColumn<QString>("locAfter");
    const QString loc12 = QString::fromStdString(LatLonToLocator(12.5, 17.46));
    QTest::newRow("lat with a comma") << "lat" << "12,5" << "17.4600" << "JP83RG" << true << "12.5000" << "17.4600"
                                      << loc12;
    QTest::newRow("lat 95 ignored") << "lat" << "95" << "17.4600" << "JP83RG" << false << "95" << "17.4600"
                                    << "JP83RG";
    QTest::newRow("lat 89.9 taken") << "lat" << "89.9" << "0" << "JP83RG" << true << "89.9000" << "0"
                                    << QString::fromStdString(LatLonToLocator(89.9f, 0));
    QTest::newRow("lat -89.95 ignored") << "lat" << "-89.95" << "0" << "X" << false << "-89.95" << "0" << "X";
    QTest::newRow("lat with a bad longitude box") << "lat" << "10" << "500" << "JP83RG" << true << "10.0000"
                                                  << "500" << "JP83RG";
    QTest::newRow("lon 180 taken") << "lon" << "0" << "180" << "" << true << "0" << "180.0000" << "AJ00AA";
    QTest::newRow("lon -180 ignored") << "lon" << "0" << "-180" << "" << false << "0" << "-180" << "";
    QTest::newRow("lon not a number ignored") << "lon" << "0" << "abc" << "" << false << "0" << "abc" << "";
    QTest::newRow("lat emptied ignored") << "lat" << "" << "0" << "JJ00AA" << false << "" << "0" << "JJ00AA";
    QTest::newRow("locator lower case") << "loc" << "0" << "0" << "jp83rg" << true << "63.2708" << "17.4583"
                                        << "JP83RG";
    QTest::newRow("locator south-west") << "loc" << "0" << "0" << "AA00AA" << true << "-89.9792" << "-179.9583"
                                        << "AA00AA";
    QTest::newRow("locator of 5") << "loc" << "1" << "2" << "JP83R" << false << "1" << "2" << "JP83R";
    QTest::newRow("locator of 7") << "loc" << "1" << "2" << "JP83RGX" << false << "1" << "2" << "JP83RGX";
    QTest::newRow("locator invalid") << "loc" << "1" << "2" << "SP83RG" << false << "1" << "2" << "SP83RG";
  }
  void positionSteps() {
    QFETCH(QString, step);
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    QFETCH(QString, loc);
    QFETCH(bool, accepted);
    DialogControls c;
    c.latitude = lat.toStdString();
    c.longitude = lon.toStdString();
    c.locator = loc.toStdString();
    const bool ok = step == "lat" ? LatitudeStep(c) : step == "lon" ? LongitudeStep(c) : LocatorStep(c);
    QCOMPARE(ok, accepted);
    QTEST(QString::fromStdString(c.latitude), "latAfter");
    QTEST(QString::fromStdString(c.longitude), "lonAfter");
    QTEST(QString::fromStdString(c.locator), "locAfter");
  }

  // Save: record 1 of the file, the home position, and the commands only
  // when the range was moved.
  void applyWritesTheFile() {
    QTemporaryDir dir;
    SettingsFile file;
    SettingsRecord rec;
    QVERIFY(file.Open(dir.path().toStdString(), rec));
    FakeHost host;
    DialogControls c = LoadControls(rec);
    c.latitude = std::string("-12,5");
    c.longitude = std::string("100");
    ApplyResult r = ApplySettings(c, rec, file, host);
    QVERIFY(r.stored && r.saved);
    QCOMPARE(host.switchedOff, 0);
    QCOMPARE(host.lat, static_cast<float>(-12.5 * RadPerDeg));
    QCOMPARE(host.lon, static_cast<float>(100 * RadPerDeg));
    const RecordBytes bytes = EncodeRecord(rec);
    QVERIFY(ReadAll(file.Path()) == std::vector<uint8_t>(bytes.begin(), bytes.end()));
    QCOMPARE(rec.CenterLat, -12.5f);

    // Moved and moved back: still switched off.
    host.moved = true;
    r = ApplySettings(LoadControls(rec), rec, file, host);
    QVERIFY(r.switchOffCommands);
    QCOMPARE(host.switchedOff, 1);

    // Refused: neither the file nor the host hear of it.
    c = LoadControls(rec);
    c.headingLineStep = std::string("0");
    c.latitude = std::string("1");
    const auto before = ReadAll(file.Path());
    r = ApplySettings(c, rec, file, host);
    QVERIFY(!r.stored);
    QCOMPARE(host.switchedOff, 1);
    QCOMPARE(host.lat, static_cast<float>(-12.5 * RadPerDeg));
    QVERIFY(ReadAll(file.Path()) == before);
  }

  // A file that cannot be written: the settings still hold in memory.
  void applyWithoutFile() {
    SettingsFile closed;
    SettingsRecord rec;
    FakeHost host;
    DialogControls c = LoadControls(rec);
    c.prefixFontSize = std::string("12");
    ApplyResult r = ApplySettings(c, rec, closed, host);
    QVERIFY(r.stored);
    QVERIFY(!r.saved && !r.saved.message.empty());
    QCOMPARE(rec.PrefixFontSize, int16_t{12});
  }
};

QTEST_APPLESS_MAIN(TestSettingsApply)
#include "test_settings_apply.moc"
