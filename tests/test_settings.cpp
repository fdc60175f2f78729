#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "io/files.h"
#include "settings/record.h"
#include "settings/settings_file.h"

using namespace vornel;

namespace {

// The default record, byte for byte, worked out from the field table.
const char* kDefaultHex =
    "7B147D4214AE8B41060006003804000FE916E916000020410000DC4200C08A44"
    "00982D464A5038335247202020202020FFFF00000000204E0000010001000100"
    "000006000A001E000600FFFF983A00000100010001000100010001006E00C0C0"
    "C000C0C0C000828282000000FF00FF8000000F0F0F00FFFFFF0000800000FF00"
    "00000F0F0F000000FF0040008000008000000080000000800000C0C0C000C0C0"
    "C000C0C0C000C0C0C000C0C0C000C0C0C000C0C0C000C0C0C000";

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Bytes(const RecordBytes& r) { return {r.begin(), r.end()}; }

// Every field different from its default and from the others.
SettingsRecord Distinct() {
  SettingsRecord r;
  r.CenterLat = -33.5f;
  r.CenterLon = -70.25f;
  r.PrefixFontSize = 7;
  r.TextFontSize = 8;
  r.WindowTop = 9;
  r.WindowLeft = 10;
  r.WindowWidth = 11;
  r.WindowHeight = 12;
  r.Spare1 = 1.5f;
  r.Spare2 = 2.5f;
  r.Spare3 = 3.5f;
  r.Spare4 = 4.5f;
  r.SetLocator("FF46");
  r.SpareText = FixedText<6>("abcdef");
  r.LinesMeridians = 0;
  r.LinesFields = -1;
  r.LinesNone = 13;
  r.RangeKm = 5001;
  r.LinesFieldsSquares = 14;
  r.BeamHeadings = 2;
  r.HeadingLines = 0;
  r.FieldLetters = 2;
  r.SquareFigures = 1;
  r.SquareFontSize = 15;
  r.BeamHeadingStep = 7;
  r.HeadingLineStep = 40;
  r.FieldFontSize = 16;
  r.RangeInKm = 0;
  r.MapWindowSize = 30000;
  r.OutlineDatabase = 1;
  r.OutlineDetail = 5;
  r.ShowBorders = 0;
  r.ShowStates = 2;
  r.ShowIslands = 17;
  r.ShowLakes = 18;
  r.ShowRivers = 19;
  r.SpareInt = -2;
  int32_t c = 0x010203;
  for (int32_t* f : {&r.MeridianColor, &r.SquareLineColor, &r.FieldLineColor, &r.SquareFontColor,
                     &r.FieldFontColor, &r.CoastColor, &r.BackgroundColor, &r.BorderColor, &r.StateColor,
                     &r.IslandColor, &r.RiverColor, &r.LakeColor, &r.PointColor, &r.PrefixColor,
                     &r.TextColor})
    *f = c++;
  for (auto& s : r.SpareColor) s = c++;
  return r;
}

}  // namespace

class TestSettings : public QObject {
  Q_OBJECT
 private slots:
  void defaultRecordBytes() {
    QByteArray expected = QByteArray::fromHex(kDefaultHex);
    RecordBytes bytes = EncodeRecord(SettingsRecord{});
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes.data()), kRecordSize), expected);
  }

  void everyFieldRoundTripsAtItsOffset() {
    SettingsRecord r = Distinct();
    RecordBytes b = EncodeRecord(r);
    QVERIFY(DecodeRecord(b.data(), b.size()) == r);
    auto le16 = [&](int o) { return int16_t(b[o] | (b[o + 1] << 8)); };
    auto le32 = [&](int o) { return int32_t(b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (b[o + 3] << 24)); };
    QCOMPARE(le16(54), int16_t(5001));
    QCOMPARE(le16(76), int16_t(30000));
    QCOMPARE(le16(92), int16_t(-2));
    QCOMPARE(std::string(b.begin() + 36, b.begin() + 42), std::string("FF46  "));
    QCOMPARE(le32(150), r.TextColor);
    QCOMPARE(le32(182), r.SpareColor[7]);
  }

  void locatorIsPaddedOrCut() {
    SettingsRecord r;
    r.SetLocator("JO65");
    QCOMPARE(r.Locator(), std::string("JO65  "));
    r.SetLocator("JO65HQXX");
    QCOMPARE(r.Locator(), std::string("JO65HQ"));
  }

  void shortInputTakesDefaultsForMissingBytes() {
    RecordBytes full = EncodeRecord(Distinct());
    SettingsRecord r = DecodeRecord(full.data(), 50);  // up to LinesMeridians
    QCOMPARE(r.CenterLat, -33.5f);
    QCOMPARE(r.Locator(), std::string("FF46  "));
    QCOMPARE(r.LinesMeridians, int16_t(0));
    QCOMPARE(r.RangeKm, SettingsRecord{}.RangeKm);
    QCOMPARE(r.TextColor, SettingsRecord{}.TextColor);
  }

  void firstStartCreatesTheDefaultFile() {
    QTemporaryDir dir;
    SettingsFile file;
    SettingsRecord rec = Distinct();
    QVERIFY(file.Open(dir.path().toStdString(), rec));
    QVERIFY(rec == SettingsRecord{});
    QVERIFY(file.IsWritable());
    QCOMPARE(ReadAll(JoinPath(dir.path().toStdString(), "VRN.SET")), Bytes(EncodeRecord(SettingsRecord{})));
  }

  void existingFileIsReadAndReservedFieldsKept() {
    QTemporaryDir dir;
    std::string path = JoinPath(dir.path().toStdString(), "VRN.SET");
    WriteAll(path, Bytes(EncodeRecord(Distinct())));
    SettingsFile file;
    SettingsRecord rec;
    QVERIFY(file.Open(dir.path().toStdString(), rec));
    QVERIFY(rec == Distinct());
    rec.RangeKm = 1234;
    QVERIFY(file.Save(rec));
    SettingsRecord expected = Distinct();
    expected.RangeKm = 1234;
    QCOMPARE(ReadAll(path), Bytes(EncodeRecord(expected)));
  }

  void shortFileIsCompletedWithDefaults() {
    QTemporaryDir dir;
    std::string path = JoinPath(dir.path().toStdString(), "VRN.SET");
    RecordBytes full = EncodeRecord(Distinct());
    WriteAll(path, std::vector<uint8_t>(full.begin(), full.begin() + 8));
    SettingsFile file;
    SettingsRecord rec;
    QVERIFY(file.Open(dir.path().toStdString(), rec));
    QCOMPARE(rec.CenterLat, -33.5f);
    QCOMPARE(rec.CenterLon, -70.25f);
    QCOMPARE(rec.PrefixFontSize, SettingsRecord{}.PrefixFontSize);
    QCOMPARE(rec.Locator(), std::string("JP83RG"));
  }

  void emptyFileGivesDefaults() {
    QTemporaryDir dir;
    WriteAll(JoinPath(dir.path().toStdString(), "VRN.SET"), {});
    SettingsFile file;
    SettingsRecord rec = Distinct();
    QVERIFY(file.Open(dir.path().toStdString(), rec));
    QVERIFY(rec == SettingsRecord{});
  }

  void unusableFolderStartsWithDefaultsAndSaysWhy() {
    QTemporaryDir dir;
    // A regular file where the folder should be: nothing can be created in it,
    // whoever runs the test.
    std::string notAFolder = JoinPath(dir.path().toStdString(), "plain-file");
    WriteAll(notAFolder, {1, 2, 3});
    SettingsFile file;
    SettingsRecord rec = Distinct();
    const std::string problem = file.Open(notAFolder, rec).message;
    QVERIFY(rec == SettingsRecord{});
    QVERIFY(problem.find("VRN.SET") != std::string::npos);
    QVERIFY(problem.size() > std::string(notAFolder + "/VRN.SET: ").size());
    const Status saved = file.Save(rec);
    QVERIFY(!saved && !saved.message.empty());
  }

  void storeWindowDropsUnsavedChanges() {
    QTemporaryDir dir;
    SettingsFile file;
    SettingsRecord rec;
    QVERIFY(file.Open(dir.path().toStdString(), rec));
    rec.OutlineDetail = 4;  // changed in memory only, never saved
    rec.CenterLat = 1;
    QVERIFY(file.StoreWindow(rec, 100, 200, 3000, 4000));
    SettingsRecord expected;
    expected.WindowTop = 100;
    expected.WindowLeft = 200;
    expected.WindowWidth = 3000;
    expected.WindowHeight = 4000;
    QVERIFY(rec == expected);
    QCOMPARE(ReadAll(file.Path()), Bytes(EncodeRecord(expected)));
  }

  void companionFileRoundTrip() {
    QTemporaryDir dir;
    std::string path = JoinPath(dir.path().toStdString(), "JP83RG.VRN");
    QVERIFY(WriteRecordFile(path, Distinct()));
    QCOMPARE(ReadAll(path).size(), size_t(186));
    const Expected<SettingsRecord> back = ReadRecordFile(path);
    QVERIFY(back);
    QVERIFY(*back == Distinct());
    QVERIFY(!ReadRecordFile(path + ".missing"));
  }
};

QTEST_APPLESS_MAIN(TestSettings)
#include "test_settings.moc"
