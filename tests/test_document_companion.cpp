#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <fstream>
#include <limits>

#include "document/companion.h"
#include "settings/record.h"

using namespace vornel;

namespace {

void WriteBytes(const QString& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> Encoded(const SettingsRecord& r) {
  RecordBytes b = EncodeRecord(r);
  return {b.begin(), b.end()};
}

// A usable record unlike the defaults.
SettingsRecord Saved() {
  SettingsRecord r;
  r.CenterLat = -33.5f;
  r.CenterLon = -70.25f;
  r.RangeKm = 5000;
  r.MapWindowSize = 9000;
  r.SetLocator("FF46");
  r.CoastColor = 0x00123456;
  return r;
}

}  // namespace

class TestDocumentCompanion : public QObject {
  Q_OBJECT
 private slots:
  void companionName_data() {
    QTest::addColumn<QString>("bitmap");
    QTest::addColumn<QString>("companion");
    QTest::newRow("upper case") << "MAP.BMP" << "MAP.VRN";
    QTest::newRow("lower case") << "JP83RG.bmp" << "JP83RG.VRN";
    QTest::newRow("windows folder") << "C:\\maps\\a.bmp" << "C:\\maps\\a.VRN";
    QTest::newRow("no extension") << "map" << "map.VRN";
    QTest::newRow("short extension") << "x.b" << "x.VRN";
    QTest::newRow("long extension") << "x.bitmap" << "x.VRN";
    QTest::newRow("two dots") << "a.tar.bmp" << "a.tar.VRN";
    QTest::newRow("trailing dot") << "map." << "map.VRN";
    QTest::newRow("dotted folder") << "dir.v2/map" << "dir.v2/map.VRN";
    QTest::newRow("dotted windows folder") << "C:\\v.1\\map" << "C:\\v.1\\map.VRN";
    QTest::newRow("hidden file") << "/tmp/.hidden" << "/tmp/.hidden.VRN";
    QTest::newRow("hidden with extension") << "/tmp/.hidden.bmp" << "/tmp/.hidden.VRN";
    QTest::newRow("four characters") << "a.bm" << "a.VRN";
  }
  void companionName() {
    QFETCH(QString, bitmap);
    QFETCH(QString, companion);
    QCOMPARE(QString::fromStdString(CompanionName(bitmap.toStdString())), companion);
  }

  void defaultExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("none") << "map" << "map.BMP";
    QTest::newRow("own") << "map.bmp" << "map.bmp";
    QTest::newRow("other") << "map.png" << "map.png";
    QTest::newRow("dotted folder") << "dir.v2/map" << "dir.v2/map.BMP";
    QTest::newRow("hidden") << "dir/.map" << "dir/.map.BMP";
    QTest::newRow("folder only") << "dir/" << "dir/";
  }
  void defaultExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QCOMPARE(QString::fromStdString(WithDefaultExtension(typed.toStdString(), kBitmapDefaultExtension)), saved);
  }

  void suggestedName_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("locator");  // stored locator text
    QTest::addColumn<QString>("name");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("defaults") << 63.27 << 17.46 << "JP83RG" << "JP83RG.BMP";
    QTest::newRow("from the degrees") << -33.5 << -70.25 << "JP83RG" << "FF46VM.BMP";
    QTest::newRow("north pole") << 90.0 << 0.0 << "" << "JR09AX.BMP";
    QTest::newRow("no position") << nan << 17.46 << "KO85TS" << "KO85TS.BMP";
    QTest::newRow("out of range") << 12.0 << 500.0 << "KO85TS" << "KO85TS.BMP";
    QTest::newRow("nothing usable") << nan << nan << "??" << "MAP.BMP";
  }
  void suggestedName() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, locator);
    QFETCH(QString, name);
    SettingsRecord r;
    r.CenterLat = float(lat);
    r.CenterLon = float(lon);
    r.SetLocator(locator.toStdString());
    QCOMPARE(QString::fromStdString(SuggestedBitmapName(r)), name);
  }

  // The record alone (as older saves wrote it), or the record and the
  // identity of its bitmap.
  void roundTrip() {
    QTemporaryDir dir;
    const std::string path = CompanionName(dir.filePath("FF46VM.BMP").toStdString());
    QVERIFY(WriteCompanion(path, Saved()));
    QCOMPARE(QFileInfo(QString::fromStdString(path)).size(), qint64(kRecordSize));
    Expected<Companion> r = ReadCompanion(path);
    QVERIFY2(r, r.message().c_str());
    QVERIFY(r->settings == Saved());
    QVERIFY(!r->bitmap);

    const uint8_t picture[] = {'B', 'M', 1, 2, 3};
    const BitmapIdentity id = IdentifyBitmap(picture, sizeof picture);
    QCOMPARE(id.size, 5u);
    QVERIFY(id != IdentifyBitmap(picture, 4));
    QVERIFY(WriteCompanion(path, Saved(), id));
    QCOMPARE(QFileInfo(QString::fromStdString(path)).size(), qint64(kRecordSize + kCompanionTrailerSize));
    r = ReadCompanion(path);
    QVERIFY2(r, r.message().c_str());
    QVERIFY(r->settings == Saved());
    QVERIFY(r->bitmap && *r->bitmap == id);
  }

  // Anything but one record, or one record and the identity, is refused.
  void strictSize_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one short") << kRecordSize - 1;
    QTest::newRow("one long") << kRecordSize + 1;
    QTest::newRow("trailer's length without its mark") << kRecordSize + int(kCompanionTrailerSize);
    QTest::newRow("two records") << 2 * kRecordSize;
  }
  void strictSize() {
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.VRN");
    std::vector<uint8_t> bytes = Encoded(Saved());
    bytes.resize(size_t(size), 0);
    WriteBytes(path, bytes);
    const Expected<Companion> r = ReadCompanion(path.toStdString());
    QVERIFY(!r);
    QVERIFY2(r.message().find("186") != std::string::npos, r.message().c_str());
  }

  void refusesUnusableValues_data() {
    QTest::addColumn<float>("lat");
    QTest::addColumn<float>("lon");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("mapSize");
    QTest::addColumn<QString>("reason");
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    QTest::newRow("lat nan") << nan << 0.f << 5000 << 9000 << "latitude";
    QTest::newRow("lat 91") << 91.f << 0.f << 5000 << 9000 << "latitude";
    QTest::newRow("lon -inf") << 0.f << -inf << 5000 << 9000 << "longitude";
    QTest::newRow("lon 181") << 0.f << 181.f << 5000 << 9000 << "longitude";
    QTest::newRow("range 0") << 0.f << 0.f << 0 << 9000 << "range";
    QTest::newRow("range negative") << 0.f << 0.f << -100 << 9000 << "range";
    QTest::newRow("map size 0") << 0.f << 0.f << 5000 << 0 << "MapWindowSize";
    QTest::newRow("map size 299") << 0.f << 0.f << 5000 << 299 << "MapWindowSize";
  }
  void refusesUnusableValues() {
    QFETCH(float, lat);
    QFETCH(float, lon);
    QFETCH(int, range);
    QFETCH(int, mapSize);
    QFETCH(QString, reason);
    SettingsRecord bad = Saved();
    bad.CenterLat = lat, bad.CenterLon = lon;
    bad.RangeKm = int16_t(range), bad.MapWindowSize = int16_t(mapSize);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.VRN");
    WriteBytes(path, Encoded(bad));
    const Expected<Companion> r = ReadCompanion(path.toStdString());
    QVERIFY(!r);
    QVERIFY2(QString::fromStdString(r.message()).contains(reason), r.message().c_str());
  }

  // A companion takes the map sizes the settings file takes, the dialog's
  // range and beyond it.
  void acceptsWhatTheSettingsFileAccepts_data() {
    QTest::addColumn<int>("mapSize");
    for (int size : {300, 999, 1000, 30001, 32767}) QTest::newRow(qPrintable(QString::number(size))) << size;
  }
  void acceptsWhatTheSettingsFileAccepts() {
    QFETCH(int, mapSize);
    SettingsRecord rec = Saved();
    rec.MapWindowSize = int16_t(mapSize);
    QVERIFY(CheckRecord(rec));
    QTemporaryDir dir;
    const QString path = dir.filePath("a.VRN");
    WriteBytes(path, Encoded(rec));
    const Expected<Companion> r = ReadCompanion(path.toStdString());
    QVERIFY2(r, r.message().c_str());
    QCOMPARE(r->settings.MapWindowSize, int16_t(mapSize));
  }

  void missingOrUnwritable() {
    QTemporaryDir dir;
    const Expected<Companion> none = ReadCompanion(dir.filePath("none.VRN").toStdString());
    QVERIFY(!none && !none.message().empty());
    const Status unwritable = WriteCompanion(dir.filePath("no/such/a.VRN").toStdString(), SettingsRecord{});
    QVERIFY(!unwritable && !unwritable.message.empty());
  }
};

QTEST_GUILESS_MAIN(TestDocumentCompanion)
#include "test_document_companion.moc"
