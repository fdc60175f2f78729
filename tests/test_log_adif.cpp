#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "dx/prefix_db.h"
#include "log/adif.h"
#include "log/bands.h"
#include "log/qso_log.h"

using namespace vornel;

namespace {

// What a parser reports, as text: "NAME=value" fields, "|" for a record's
// end, "#" for the header's end.
struct Seen {
  std::string text;
  AdifParser::Sink Sink() {
    AdifParser::Sink s;
    s.field = [this](const AdifParser::Field& f) {
      text += std::string(f.name) + "=" + std::string(f.value);
      if (f.type) text += std::string(":") + f.type;
      if (f.cut) text += "(cut)";
      text += ";";
    };
    s.recordEnd = [this] { text += "|"; };
    s.headerEnd = [this] { text += "#"; };
    return s;
  }
};

const char* const kPrefixes =
    "K,United States,37.53,-91.67\n"
    "PY,Brazil,-10.0,-53.0\n"
    "UA9,Asiatic Russia,55.0,73.0\n"
    "UA,European Russia,55.75,37.62\n"
    "DL,Germany,51.0,10.0\n"
    "VE3,Ontario,50.0,-85.0\n";

std::string Fixture(const char* name) { return std::string(VORNEL_SOURCE_DIR) + "/data/fixtures/" + name; }

}  // namespace

class TestLogAdif : public QObject {
  Q_OBJECT
 private slots:
  void parser_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("seen");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("header and records")
        << "Written by hand\n<ADIF_VER:5>3.1.4<EOH>\n<CALL:4>K1AB<BAND:3>20M<EOR>\n<CALL:3>G3X<EOR>\n"
        << "ADIF_VER=3.1.4;#CALL=K1AB;BAND=20M;|CALL=G3X;|" << false;
    QTest::newRow("no header") << "<CALL:4>K1AB<EOR><CALL:3>G3X<EOR>" << "CALL=K1AB;|CALL=G3X;|" << false;
    QTest::newRow("tags in any case") << "x<eoh><call:4>K1AB<Band:3>20m<eOr>" << "#CALL=K1AB;BAND=20m;|" << false;
    QTest::newRow("data holds < > and a line break")
        << "<EOH><COMMENT:11>a <b>\nc:d e<CALL:4>K1AB<EOR>" << "#COMMENT=a <b>\nc:d e;CALL=K1AB;|" << false;
    QTest::newRow("type letters") << "<EOH><LAT:11:L>N051 30.000<FREQ:5:n>7.010<EOR>"
                                  << "#LAT=N051 30.000:L;FREQ=7.010:N;|" << false;
    QTest::newRow("empty field") << "<EOH><CALL:0><BAND:3>40M<EOR>" << "#CALL=;BAND=40M;|" << false;
    QTest::newRow("text between fields") << "<EOH> <CALL:4>K1AB  garbage\n <EOR>\n" << "#CALL=K1AB;|" << false;
    QTest::newRow("last EOR missing") << "<EOH><CALL:4>K1AB<EOR><CALL:3>G3X\n" << "#CALL=K1AB;|CALL=G3X;|" << false;
    QTest::newRow("header only") << "Nothing logged yet <PROGRAMID:4>TEST" << "PROGRAMID=TEST;" << false;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF<CALL:4>K1AB<EOR>" << "CALL=K1AB;|" << false;
    QTest::newRow("length past the end") << "<EOH><CALL:4>K1AB<EOR><CALL:40>G3X<EOR>" << "#CALL=K1AB;|" << true;
    QTest::newRow("huge length") << "<EOH><CALL:99999999999999999999999>G3X" << "#" << true;
    QTest::newRow("bad tags are text") << "Say <hello> a<b <CALL:x>K1 <:3>abc<EOH><CALL:4>K1AB<EOR>"
                                       << "#CALL=K1AB;|" << false;
    QTest::newRow("markers with a length") << "<EOH:0><CALL:4>K1AB<EOR:0>" << "#CALL=K1AB;|" << false;
    QTest::newRow("unclosed tag at the end") << "<EOH><CALL:4>K1AB<EOR><CALL:4" << "#CALL=K1AB;|" << false;
  }
  void parser() {
    QFETCH(QString, input);
    QFETCH(QString, seen);
    QFETCH(bool, stopped);
    const std::string in = input.toLatin1().toStdString();
    // In one piece, and a byte at a time: the same.
    Seen whole, bytes;
    AdifParser a(whole.Sink()), b(bytes.Sink());
    a.Feed(in);
    a.Finish();
    for (char c : in) b.Feed(std::string_view(&c, 1));
    b.Finish();
    QCOMPARE(QString::fromStdString(whole.text), seen);
    QCOMPARE(bytes.text, whole.text);
    QCOMPARE(!a.Stopped().empty(), stopped);
    QCOMPARE(b.Stopped(), a.Stopped());
  }

  // A long field keeps its first bytes and is passed over whole; what
  // follows it reads as usual.
  void longFieldIsCut() {
    const std::string big(kAdifMaxKeptData * 3 + 7, 'x');
    const std::string in = "<EOH><NOTES:" + std::to_string(big.size()) + ">" + big + "<CALL:4>K1AB<EOR>";
    Seen seen;
    AdifParser p(seen.Sink());
    p.Feed(in);
    p.Finish();
    QCOMPARE(seen.text, "#NOTES=" + std::string(kAdifMaxKeptData, 'x') + "(cut);CALL=K1AB;|");
  }

  void location_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("latitude");
    QTest::addColumn<double>("degrees");  // NaN: refused
    const double no = std::nan("");
    QTest::newRow("north") << "N051 30.000" << true << 51.5;
    QTest::newRow("south") << "S033 52.200" << true << -33.87;
    QTest::newRow("west") << "W000 07.500" << false << -0.125;
    QTest::newRow("east, lower case") << "e151 12.600" << false << 151.21;
    QTest::newRow("pole") << "N090 00.000" << true << 90.0;
    QTest::newRow("date line") << "W180 00.000" << false << -180.0;
    QTest::newRow("beyond the pole") << "N090 00.001" << true << no;
    QTest::newRow("beyond 180") << "E180 30.000" << false << no;
    QTest::newRow("minutes 60") << "N051 60.000" << true << no;
    QTest::newRow("east for a latitude") << "E051 30.000" << true << no;
    QTest::newRow("north for a longitude") << "N051 30.000" << false << no;
    QTest::newRow("decimal degrees") << "51.5" << true << no;
    QTest::newRow("no blank") << "N05130.000" << true << no;
    QTest::newRow("letters in the minutes") << "N051 3x.000" << true << no;
    QTest::newRow("empty") << "" << true << no;
  }
  void location() {
    QFETCH(QString, text);
    QFETCH(bool, latitude);
    QFETCH(double, degrees);
    const std::optional<double> got = ParseAdifLocation(text.toStdString(), latitude);
    if (std::isnan(degrees)) {
      QVERIFY(!got);
    } else {
      QVERIFY(got);
      QVERIFY2(std::fabs(*got - degrees) < 1e-9, qPrintable(QString::number(*got)));
    }
  }

  void bands() {
    QCOMPARE(QString(BandName(BandByName("20M"))), QString("20m"));
    QCOMPARE(QString(BandName(BandByName(" 70CM "))), QString("70cm"));
    QCOMPARE(BandByName("21m"), -1);
    QCOMPARE(QString(BandName(BandByFrequency(7.0135))), QString("40m"));
    QCOMPARE(QString(BandName(BandByFrequency(144.3))), QString("2m"));
    QCOMPARE(BandByFrequency(8.0), -1);
    QCOMPARE(BandByFrequency(std::nan("")), -1);
    QCOMPARE(BandColor(-1), kUnknownBandColor);
    // Neighbouring HF bands are told apart by their colours.
    for (int i = BandByName("160m"); i < BandByName("6m"); ++i) QVERIFY(BandColor(i) != BandColor(i + 1));
  }

  void callLookup_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("lat");  // NaN: no country
    QTest::newRow("one letter") << "K1ABC" << 37.53;
    QTest::newRow("longest prefix") << "UA9AA" << 55.0;
    QTest::newRow("shorter prefix") << "UA3AB" << 55.75;
    QTest::newRow("lower case") << "py2xyz" << -10.0;
    QTest::newRow("portable") << "DL1AB/P" << 51.0;
    QTest::newRow("country before") << "DL/K1ABC" << 51.0;
    QTest::newRow("country after") << "K1ABC/VE3" << 50.0;
    QTest::newRow("call area") << "K1ABC/4" << 37.53;
    QTest::newRow("unknown") << "QQ1Q" << std::nan("");
    QTest::newRow("empty") << "" << std::nan("");
  }
  void callLookup() {
    QFETCH(QString, call);
    QFETCH(double, lat);
    const PrefixCallLookup lookup(ParsePrefixList(kPrefixes));
    const std::optional<GeoPoint> got = lookup(call.toStdString());
    QCOMPARE(bool(got), !std::isnan(lat));
    if (got) QCOMPARE(got->lat, static_cast<double>(static_cast<float>(lat)));
  }

  // A real-looking log: grids of every length, LAT/LON, a call alone, a
  // damaged grid falling back to the call, QSOs without a place, and a
  // last record that runs past the end of the file.
  void stationLog() {
    QsoLogBuilder b(PrefixCallLookup(ParsePrefixList(kPrefixes)));
    const Status read = b.ReadFile(Fixture("station_log.adi"));
    QVERIFY2(read, read.message.c_str());
    const QsoLog& log = b.Log();
    QCOMPARE(log.qsos.size(), size_t(7));
    QCOMPARE(log.bySource[size_t(QsoSource::Grid)], 4LL);
    QCOMPARE(log.bySource[size_t(QsoSource::LatLon)], 1LL);
    QCOMPARE(log.bySource[size_t(QsoSource::Call)], 2LL);
    QCOMPARE(log.skipped[size_t(QsoSkip::UnknownCall)], 1LL);
    QCOMPARE(log.skipped[size_t(QsoSkip::NoPlace)], 1LL);
    QCOMPARE(log.skipped[size_t(QsoSkip::BadLatLon)], 1LL);
    QCOMPARE(log.Skipped(), 3LL);
    QVERIFY(log.stopped.find("COMMENT") != std::string::npos);
    // Places and bands, in file order.
    struct Want {
      double lat, lon;
      const char* band;
    };
    const Want want[] = {{42.5, -71.0, "20m"},          {35.6875, 139.7917, "15m"}, {-33.84375, 151.20417, "40m"},
                         {-25.0, 30.0, "40m"},          {51.5, -0.125, "80m"},      {-10.0, -53.0, "10m"},
                         {55.0, 73.0, "20m"}};
    for (size_t i = 0; i < 7; ++i) {
      const LoggedQso& q = log.qsos[i];
      QVERIFY2(std::fabs(q.lat - want[i].lat) < 1e-3 && std::fabs(q.lon - want[i].lon) < 1e-3,
               qPrintable(QString("%1: %2 %3").arg(i).arg(q.lat).arg(q.lon)));
      QCOMPARE(QString(BandName(q.band)), QString(want[i].band));
    }
    const std::string summary = QsoLogSummary(log);
    QCOMPARE(summary, std::string("7 QSOs marked (4 by grid square, 1 by LAT/LON, 2 by call sign); 3 skipped (1 "
                                  "without a place, 1 with a bad LAT/LON, 1 with an unknown call); reading stopped: "
                                  "record 11: COMMENT gives 100 characters, the file ends after 26"));
    QVERIFY(summary.find('\n') == std::string::npos);
  }

  // Without a call-sign list the QSOs known only by their call are skipped.
  void withoutCallLookup() {
    QsoLogBuilder b(nullptr);
    b.ParseAll("<CALL:4>K1AB<EOR><CALL:4>K1AB<GRIDSQUARE:4>FN42<EOR>");
    QCOMPARE(b.Log().qsos.size(), size_t(1));
    QCOMPARE(b.Log().skipped[size_t(QsoSkip::UnknownCall)], 1LL);
  }

  // The folder's country file places calls by its rules (exact calls,
  // areas); without one the prefix list does; without either nothing.
  void callRulesOfTheFolder() {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::string source;
    QVERIFY(!FolderCallLookup(folder, source));
    QCOMPARE(source, std::string());
    {
      std::ofstream(folder + "/prefix.dat") << kPrefixes;
    }
    CallLookup byPrefix = FolderCallLookup(folder, source);
    QCOMPARE(source, std::string("prefix.dat"));
    QVERIFY(byPrefix && byPrefix("VE3ABC") && byPrefix("VE3ABC")->lat == double(50.0f));
    QVERIFY(std::filesystem::copy_file(Fixture("cty_sample.dat"), folder + "/cty.dat"));
    CallLookup byCountry = FolderCallLookup(folder, source);
    QCOMPARE(source, std::string("cty.dat"));
    QVERIFY(byCountry);
    const std::optional<GeoPoint> fiji = byCountry("3D2AB");
    QVERIFY(fiji && std::fabs(fiji->lat - -17.78) < 1e-9 && std::fabs(fiji->lon - 177.92) < 1e-9);
    QVERIFY(!byCountry("QQ1Q"));
  }

  void unreadableFiles() {
    QsoLogBuilder b(nullptr);
    const Status missing = b.ReadFile(Fixture("no_such_log.adi"));
    QVERIFY(!missing && missing.message.find("no such file") != std::string::npos);
    const Status folder = b.ReadFile(std::string(VORNEL_SOURCE_DIR) + "/data/fixtures");
    QVERIFY(!folder && folder.message.find("not a regular file") != std::string::npos);
  }
};

QTEST_APPLESS_MAIN(TestLogAdif)
#include "test_log_adif.moc"
