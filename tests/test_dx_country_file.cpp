#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "dx/call_sign.h"
#include "dx/country_file.h"

using namespace vornel;

namespace {

const char* kBuiltFile = VORNEL_BUILD_DIR "/cty.dat";

// The country file the data tools copy into the build folder.
const CountryFile* BuiltFile() {
  static CountryFile file;
  static const bool ok = file.Read(kBuiltFile).ok;
  return ok ? &file : nullptr;
}

const char* kGood =
    "Ghana:                    35:  46:  AF:    7.70:     1.57:     0.0:  9G:\n"
    "    9G;\n";

std::string Write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
  return path.toStdString();
}

}  // namespace

class TestDxCountryFile : public QObject {
  Q_OBJECT
 private slots:
  // The header's west-positive longitude and time offset come out east
  // positive; overrides replace what they name and nothing else.
  void fixture() {
    CountryFile file;
    const Status read = file.Read(VORNEL_SOURCE_DIR "/data/fixtures/cty_sample.dat");
    QVERIFY2(read, read.message.c_str());
    const auto& c = file.Countries();
    QCOMPARE(int(c.size()), 8);
    QCOMPARE(c[3].name, std::string("Canada"));
    QCOMPARE(c[3].prefix, std::string("VE"));
    QCOMPARE(c[3].data, (CountryData{5, 9, "NA", 44.35, -78.75, -5.0}));
    QCOMPARE(c[2].prefix, std::string("3D2/c"));
    QVERIFY(c[5].otherList && !c[4].otherList);
    QCOMPARE(c[5].prefix, std::string("IT9"));

    const CountryAlias* vy0 = file.LongestPrefix("VY0ABC");
    QVERIFY(vy0);
    QCOMPARE(vy0->data, (CountryData{4, 4, "NA", 70.0, -95.0, -5.0}));
    const CountryAlias* ve2 = file.LongestPrefix("VE2XY");
    QCOMPARE(ve2->data, (CountryData{5, 4, "NA", 44.35, -78.75, -5.0}));
    const CountryAlias* exact = file.FindExactCall("4Y1CAO");
    QVERIFY(exact && exact->exactCall);
    QCOMPARE(c[exact->country].name, std::string("Canada"));
    QCOMPARE(exact->data.ituZone, 4);
    QVERIFY(!file.FindExactCall("VE2EM"));  // only VE2EM/M is listed
    // A primary prefix is no alias: "3D2/c" is a name for Conway Reef.
    QCOMPARE(file.LongestPrefix("3D2/C")->text, std::string("3D2"));
  }

  // A damaged country or alias is left out with its line and why; reading
  // goes on with the next one.
  void refused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("countries");
    QTest::addColumn<QString>("problem");
    const QByteArray good(kGood);
    auto header = [](const char* cq, const char* itu, const char* cont, const char* lat, const char* lon,
                     const char* tz, const char* prefix) {
      return QByteArray("Testland: ") + cq + ": " + itu + ": " + cont + ": " + lat + ": " + lon + ": " + tz +
             ": " + prefix + ":\n";
    };
    auto country = [&](const char* aliases) { return header("14", "28", "EU", "51.0", "-10.0", "-1.0", "TL") + aliases; };
    QTest::newRow("latitude nan") << header("14", "28", "EU", "nan", "-10", "-1", "TL") + "TL;\n" + good << 1
                                  << "line 1: Testland: latitude \"nan\" is not a number";
    QTest::newRow("longitude inf") << header("14", "28", "EU", "51", "inf", "-1", "TL") + "TL;\n" + good << 1
                                   << "longitude \"inf\" is not a number";
    QTest::newRow("latitude 91") << header("14", "28", "EU", "91", "-10", "-1", "TL") + "TL;\n" + good << 1
                                 << "latitude \"91\" is not within 90 degrees";
    QTest::newRow("longitude -180.5") << header("14", "28", "EU", "51", "-180.5", "-1", "TL") + "TL;\n" + good << 1
                                      << "longitude \"-180.5\" is not within 180 degrees";
    QTest::newRow("cq 0") << header("0", "28", "EU", "51", "-10", "-1", "TL") + "TL;\n" + good << 1
                          << "CQ zone 0 is not 1..40";
    QTest::newRow("itu 91") << header("14", "91", "EU", "51", "-10", "-1", "TL") + "TL;\n" + good << 1
                            << "ITU zone 91 is not 1..90";
    QTest::newRow("itu huge") << header("14", "99999999999", "EU", "51", "-10", "-1", "TL") + "TL;\n" + good << 1
                             << "ITU zone \"99999999999\" is not a number";
    QTest::newRow("continent") << header("14", "28", "XX", "51", "-10", "-1", "TL") + "TL;\n" + good << 1
                               << "continent \"XX\" is not one of";
    QTest::newRow("time offset") << header("14", "28", "EU", "51", "-10", "15", "TL") + "TL;\n" + good << 1
                                 << "time offset \"15\" is not within 14 hours";
    QTest::newRow("seven fields") << QByteArray("Testland: 14: 28: EU: 51: -10: -1.0 TL;\n") + good << 1
                                  << "line 1: a country needs eight fields";
    QTest::newRow("bad primary") << header("14", "28", "EU", "51", "-10", "-1", "T-L") + "TL;\n" + good << 1
                                 << "the primary prefix \"T-L\" is not a prefix";
    QTest::newRow("name control") << QByteArray("Test\x01land: 14: 28: EU: 51: -10: -1: TL:\n TL;\n") + good << 1
                                  << "the name \"Test?land\" is not text";
    QTest::newRow("missing semicolon") << country("    TL\n") + good << 0 << "(is the ';' after them missing?)";
    QTest::newRow("ends early") << good + country("    TL,TM\n") << 1
                                << "line 3: Testland: the file ends before the ';'";
    QTest::newRow("alias cq") << country("    TL,\n    TM(41);\n") + good << 2
                              << "line 3: Testland: alias \"TM(41)\": CQ zone 41 is not 1..40";
    QTest::newRow("alias itu open") << country("    TL,TM[4;\n") + good << 2 << "an override \"[4\" is not closed";
    QTest::newRow("alias position") << country("    TL,TM<91.0/10>;\n") + good << 2
                                    << "position \"91.0/10\" is not on the globe";
    QTest::newRow("alias position nan") << country("    TL,TM<nan/10>;\n") + good << 2
                                        << "position \"nan/10\" is not lat/lon";
    QTest::newRow("alias continent") << country("    TL,TM{EUR};\n") + good << 2 << "continent \"EUR\" is not one of";
    QTest::newRow("alias offset") << country("    TL,TM~-20~;\n") + good << 2
                                  << "time offset \"-20\" is not within 14 hours";
    QTest::newRow("alias twice") << country("    TL,TM(4)(5);\n") + good << 2 << "the override \"(\" is given twice";
    QTest::newRow("alias junk") << country("    TL,TM x;\n") + good << 2 << "unexpected \"x\" after the alias";
    QTest::newRow("alias empty") << country("    TL,,TM;\n") + good << 2 << "Testland: an empty alias";
    QTest::newRow("alias slash") << country("    TL,=/TM;\n") + good << 2 << "is not a prefix or call sign";
  }
  void refused() {
    QFETCH(QByteArray, text);
    QFETCH(int, countries);
    QFETCH(QString, problem);
    CountryFile file;
    const Status read = file.Parse(text.toStdString());
    const std::string& error = read.message;
    QVERIFY(!read);
    QCOMPARE(int(file.Countries().size()), countries);
    QCOMPARE(file.RefusedCount(), 1);
    QVERIFY2(QString::fromStdString(file.Problems().front()).contains(problem), file.Problems().front().c_str());
    QVERIFY2(QString::fromStdString(error).contains(problem), error.c_str());
    // What is kept resolves.
    if (countries > 0) QVERIFY(ResolveCall(file, "9G1AA").found);
  }

  void emptyOrNoCountry_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks and a semicolon") << QByteArray("  \n;\n");
    QTest::newRow("binary") << QByteArray("\x00\xff\x01:::;", 8);
  }
  void emptyOrNoCountry() {
    QFETCH(QByteArray, text);
    CountryFile file;
    const Status read = file.Parse(text.toStdString());
    const std::string& error = read.message;
    QVERIFY(!read);
    QVERIFY(file.Countries().empty());
    QVERIFY2(QString::fromStdString(error).startsWith("no country in the file"), error.c_str());
  }

  // What is no country file is refused before it is read.
  void files() {
    QTemporaryDir dir;
    CountryFile file;
    std::string error;
    auto read = [&](const std::string& path) {
      const Status s = file.Read(path);
      error = s.message;
      return s.ok;
    };
    QVERIFY(!read(dir.filePath("none.dat").toStdString()));
    QVERIFY(error.find("none.dat") != std::string::npos);
    QVERIFY(!read(dir.path().toStdString()));
    QVERIFY2(error.find("not a regular file") != std::string::npos, error.c_str());
    const std::string fifo = dir.filePath("fifo.dat").toStdString();
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    QVERIFY(!read(fifo));  // and does not wait for a writer
    QVERIFY2(error.find("not a regular file") != std::string::npos, error.c_str());

    const std::string longLine = Write(dir, "long.dat", QByteArray(kGood) + QByteArray(5000, ' ') + "\n");
    QVERIFY(!read(longLine));
    QVERIFY2(error.find("line 3 is longer than 4096 characters") != std::string::npos, error.c_str());
    QVERIFY(file.Countries().empty());

    const std::string huge = Write(dir, "huge.dat", kGood);
    QCOMPARE(::truncate(huge.c_str(), kMaxCountryFileBytes + 1), 0);
    QVERIFY(!read(huge));
    QVERIFY2(error.find("more than 8388608 bytes") != std::string::npos, error.c_str());

    QVERIFY(read(Write(dir, "good.dat", kGood)));
    QCOMPARE(int(file.Countries().size()), 1);
  }

  // The file Debian ships reads whole.
  void builtFile() {
    CountryFile file;
    if (!QFile::exists(kBuiltFile)) QSKIP("map data not built (make data)");
    const Status read = file.Read(kBuiltFile);
    QVERIFY2(read, read.message.c_str());
    QVERIFY(file.Countries().size() > 330 && file.Countries().size() < 360);
    QVERIFY(file.Aliases().size() > 10000);
  }

  // Real call forms against the real file: exact calls, prefixes and every
  // form with a '/'.
  void calls_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("country");
    QTest::addColumn<int>("cq");
    QTest::addColumn<int>("itu");
    QTest::addColumn<QString>("entry");
    QTest::newRow("plain") << "DL1ABC" << "Fed. Rep. of Germany" << 14 << 28 << "DL";
    QTest::newRow("small letters") << " dl1abc " << "Fed. Rep. of Germany" << 14 << 28 << "DL";
    QTest::newRow("longest prefix") << "W1AW" << "United States of America" << 5 << 8 << "W";
    QTest::newRow("zone of a prefix") << "VE3XYZ" << "Canada" << 4 << 4 << "VE3";
    QTest::newRow("prefix before") << "DL/K1ABC" << "Fed. Rep. of Germany" << 14 << 28 << "DL";
    QTest::newRow("prefix after") << "K1ABC/KH6" << "Hawaii" << 31 << 61 << "KH6";
    QTest::newRow("prefix of four") << "VP2E/K1ABC" << "Anguilla" << 8 << 11 << "VP2E";
    QTest::newRow("one-letter prefix") << "M/K1ABC" << "England" << 14 << 27 << "M";
    QTest::newRow("portable") << "K1ABC/P" << "United States of America" << 5 << 8 << "K";
    QTest::newRow("mobile") << "K1ABC/M" << "United States of America" << 5 << 8 << "K";
    QTest::newRow("qrp") << "k1abc/qrp" << "United States of America" << 5 << 8 << "K";
    QTest::newRow("a") << "K1ABC/A" << "United States of America" << 5 << 8 << "K";
    QTest::newRow("prefix and portable") << "DL/K1ABC/P" << "Fed. Rep. of Germany" << 14 << 28 << "DL";
    QTest::newRow("area 4") << "K1ABC/4" << "United States of America" << 5 << 8 << "K";
    QTest::newRow("area 6 zones") << "K1ABC/6" << "United States of America" << 3 << 6 << "K6";
    QTest::newRow("area 0 zones") << "W1AW/0" << "United States of America" << 4 << 7 << "W0";
    QTest::newRow("area elsewhere") << "DL1ABC/3" << "Fed. Rep. of Germany" << 14 << 28 << "DL";
    QTest::newRow("exact") << "9M4SDX" << "Spratly Islands" << 26 << 50 << "=9M4SDX";
    QTest::newRow("exact with slash") << "3D2AG/P" << "Rotuma Island" << 32 << 56 << "=3D2AG/P";
    QTest::newRow("not exact without") << "3D2AG" << "Fiji" << 32 << 56 << "3D2";
    QTest::newRow("exact before the suffix rule") << "N2NL/MM" << "United States of America" << 7 << 8 << "=N2NL/MM";
    QTest::newRow("exact under a suffix") << "9M4SDX/P" << "Spratly Islands" << 26 << 50 << "=9M4SDX";
    QTest::newRow("exact with zones") << "K1BJC" << "United States of America" << 4 << 7 << "=K1BJC";
    QTest::newRow("other list") << "IT9ABC" << "Sicily" << 15 << 28 << "IT9";
    QTest::newRow("shared exact call") << "4U1A" << "Austria" << 15 << 28 << "=4U1A";
  }
  void calls() {
    const CountryFile* file = BuiltFile();
    if (!file) QSKIP("map data not built (make data)");
    QFETCH(QString, call);
    QFETCH(QString, country);
    QFETCH(int, cq);
    QFETCH(int, itu);
    QFETCH(QString, entry);
    const CallCountry r = ResolveCall(*file, call.toStdString());
    QVERIFY2(r.found, r.error.c_str());
    QCOMPARE(QString::fromStdString(file->Countries()[r.country].name), country);
    QCOMPARE(r.data.cqZone, cq);
    QCOMPARE(r.data.ituZone, itu);
    QCOMPARE(QString::fromStdString(r.entry), entry);
    QCOMPARE(r.call, call.trimmed().toUpper().toStdString());
  }

  void noCountry_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    QTest::newRow("maritime mobile") << "K1ABC/MM" << "K1ABC/MM: /MM is maritime mobile, in no country";
    QTest::newRow("aeronautical mobile") << "dl1abc/am" << "DL1ABC/AM: /AM is aeronautical mobile, in no country";
    QTest::newRow("maritime after a prefix") << "DL/K1ABC/MM" << "maritime mobile";
    QTest::newRow("empty") << "  " << "no call sign";
    QTest::newRow("empty part") << "K1ABC//P" << "an empty part between '/'";
    QTest::newRow("leading slash") << "/K1ABC" << "an empty part between '/'";
    QTest::newRow("other characters") << "K1-ABC" << "not a call sign: only letters, figures and '/'";
    QTest::newRow("too long") << QString(30, 'K') << "at most 24 characters";
    QTest::newRow("no prefix") << "QQ1ABC" << "QQ1ABC: no prefix of the country file begins QQ1ABC";
  }
  void noCountry() {
    const CountryFile* file = BuiltFile();
    if (!file) QSKIP("map data not built (make data)");
    QFETCH(QString, call);
    QFETCH(QString, error);
    const CallCountry r = ResolveCall(*file, call.toStdString());
    QVERIFY(!r.found);
    QCOMPARE(r.country, -1);
    QVERIFY2(QString::fromStdString(r.error).contains(error), r.error.c_str());
  }

  void looksLikeCall_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("call");
    QTest::newRow("call") << "dl1abc" << true;
    QTest::newRow("slash forms") << "VP2E/K1ABC/P" << true;
    QTest::newRow("area digit") << "K1ABC/4" << true;
    QTest::newRow("special") << "4U1A" << true;
    QTest::newRow("short locator") << "jo65" << false;
    QTest::newRow("prefix") << "DL" << false;
    QTest::newRow("figures only") << "1234" << false;
    QTest::newRow("empty part") << "K1ABC//P" << false;
    QTest::newRow("other characters") << "K1-ABC" << false;
  }
  void looksLikeCall() {
    QFETCH(QString, text);
    QFETCH(bool, call);
    QCOMPARE(LooksLikeCall(text.toStdString()), call);
  }
};

QTEST_APPLESS_MAIN(TestDxCountryFile)
#include "test_dx_country_file.moc"
