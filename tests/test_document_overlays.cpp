#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <random>

#include "document/overlay_files.h"
#include "io/field_reader.h"

using namespace vornel;

namespace {

// Each record handed on as "prefix|text|lat|lon".
QStringList Points(const QByteArray& text, PointReadResult* out = nullptr) {
  QStringList got;
  PointReadResult r = ReadPointText(text.toStdString(), [&](const PointRecord& p) {
    got << QString("%1|%2|%3|%4").arg(QString::fromStdString(p.prefix), QString::fromStdString(p.text)).arg(p.lat).arg(p.lon);
  });
  if (out) *out = r;
  return got;
}

// Each point as "code lon lat", with "+" before a line start, "!" before
// a point that is no place on Earth and "|" before one that follows
// unreadable records.
QStringList Lines(const QByteArray& text, int detail, LineReadResult* out = nullptr) {
  QStringList got;
  LineReadResult r = ReadLineText(text.toStdString(), detail, [&](const LinePoint& p) {
    got << QString("%1%2%3%4 %5 %6")
               .arg(p.afterSkipped ? "|" : "", p.startsLine ? "+" : "", p.onMap ? "" : "!")
               .arg(p.code)
               .arg(p.lon)
               .arg(p.lat);
    return true;
  });
  if (out) *out = r;
  return got;
}

}  // namespace

class TestDocumentOverlays : public QObject {
  Q_OBJECT
 private slots:
  void points_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<int>("badLine");
    QTest::addColumn<int>("offMap");
    QTest::newRow("two records") << QByteArray("JA,Japan,36.0,138.0\nK,USA,37,-91\n")
                                 << QStringList{"JA|Japan|36|138", "K|USA|37|-91"} << 0 << 0;
    QTest::newRow("quoted text with a comma, unquoted trimmed")
        << QByteArray("  FR/j ,\"Juan de Nova, Europa\",-17.05,42.72\r\n")
        << QStringList{"FR/j|Juan de Nova, Europa|-17.05|42.72"} << 0 << 0;
    QTest::newRow("numbers end at a blank") << QByteArray("K,USA,37 -91\nJA,Japan,36,138")
                                            << QStringList{"K|USA|37|-91", "JA|Japan|36|138"} << 0 << 0;
    QTest::newRow("record over two lines") << QByteArray("JA,Japan\n36,138\n") << QStringList{"JA|Japan|36|138"}
                                           << 0 << 0;
    QTest::newRow("bad record ends the reading")
        << QByteArray("JA,Japan,36,138\nK,USA,north,-91\nVK,Australia,-25,134\n") << QStringList{"JA|Japan|36|138"}
        << 2 << 0;
    QTest::newRow("incomplete last record") << QByteArray("JA,Japan,36,138\nK,USA\n")
                                            << QStringList{"JA|Japan|36|138"} << 2 << 0;
    QTest::newRow("no place on Earth is passed over")
        << QByteArray("A,a,95,0\nB,b,0,180.5\nC,c,-90,-180\n") << QStringList{"C|c|-90|-180"} << 0 << 2;
    QTest::newRow("inf and nan are not numbers") << QByteArray("A,a,inf,0\n") << QStringList{} << 1 << 0;
    QTest::newRow("empty file") << QByteArray("") << QStringList{} << 0 << 0;
    QTest::newRow("label cut to a sane length")
        << ("K," + QByteArray(5000, 'x') + ",37,-91\nJA,Japan,36,138\n")
        << QStringList{"K|" + QString(int(FieldReader::kMaxFieldChars), 'x') + "|37|-91", "JA|Japan|36|138"} << 0 << 0;
  }
  void points() {
    QFETCH(QByteArray, text);
    PointReadResult r;
    QTEST(Points(text, &r), "records");
    QTEST(r.badLine, "badLine");
    QTEST(r.offMap, "offMap");
  }

  void lines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("detail");
    QTest::addColumn<QStringList>("points");
    QTest::addColumn<int>("bad");
    QTest::newRow("detail 1: code 1 skipped, 2 to 1000 continue, above starts")
        << QByteArray("1001,10,20\n1,11,21\n2,12,22\n1000,13,23\n1002,14,24\n") << 1
        << QStringList{"+1001 10 20", "2 12 22", "1000 13 23", "+1002 14 24"} << 0;
    QTest::newRow("detail 3 skips 2 and 3") << QByteArray("1001,10,20\n2,11,21\n3,12,22\n4,13,23\n") << 3
                                            << QStringList{"+1001 10 20", "4 13 23"} << 0;
    QTest::newRow("all at or below the detail") << QByteArray("1,10,20\n1,11,21\n") << 1 << QStringList{} << 0;
    QTest::newRow("blank-separated numbers") << QByteArray("1001 10.5 20.5\n5\t11 21\n") << 1
                                             << QStringList{"+1001 10.5 20.5", "5 11 21"} << 0;
    QTest::newRow("bad record passed over with its line")
        << QByteArray("1001,10,20\n5,east,21,99\n6,12,22\n") << 1 << QStringList{"+1001 10 20", "|6 12 22"} << 1;
    QTest::newRow("bad last field of a line keeps the next")
        << QByteArray("5,11,x\n6,12,22\n") << 1 << QStringList{"|6 12 22"} << 1;
    // A damaged line start does not join the line before it to its own.
    QTest::newRow("damaged line start lifts the pen")
        << QByteArray("1001,0,0\n2,10,0\n1OO1,50,50\n2,60,50\n2,70,50\n") << 1
        << QStringList{"+1001 0 0", "2 10 0", "|2 60 50", "2 70 50"} << 1;
    QTest::newRow("letters only") << QByteArray("abc\ndef\n") << 1 << QStringList{} << 2;
    QTest::newRow("no place on Earth breaks the line")
        << QByteArray("1001,10,20\n5,200,21\n6,12,nan\n7,12,22\n") << 1
        << QStringList{"+1001 10 20", "!5 200 21", "|7 12 22"} << 1;
  }
  void lines() {
    QFETCH(QByteArray, text);
    QFETCH(int, detail);
    LineReadResult r;
    QTEST(Lines(text, detail, &r), "points");
    QTEST(r.badRecords, "bad");
  }

  // The callback stops the reading at a line start.
  void lineStop() {
    int starts = 0;
    LineReadResult r = ReadLineText("1001,1,1\n5,2,2\n1001,3,3\n5,4,4\n", 1, [&](const LinePoint& p) {
      return !(p.startsLine && ++starts == 2);
    });
    QVERIFY(r.stopped);
    QCOMPARE(r.points, 3);
  }

  // Random bytes end the reading of either kind of file.
  void randomBytesTerminate() {
    std::mt19937 gen(7);
    const char alphabet[] = "0123456789.,-+ \t\r\n\"eEabc\0\xff";
    for (int round = 0; round < 20; ++round) {
      std::string text(50000, ' ');
      for (char& c : text) c = alphabet[gen() % (sizeof alphabet - 1)];
      if (round % 2) {
        for (char& c : text) c = static_cast<char>(gen());
      }
      int visited = 0;
      PointReadResult p = ReadPointText(text, [&](const PointRecord&) { ++visited; });
      LineReadResult l = ReadLineText(text, 1, [&](const LinePoint&) { return ++visited > 0; });
      QVERIFY(p.points >= 0 && l.points + l.badRecords + l.detailSkipped <= static_cast<int>(text.size()));
    }
  }

  // A file read a piece at a time: a label of 64 MB (a hole of zero
  // bytes) comes cut, and the records after it are read.
  void hugeLabelInAFile() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("BIG.DAT").toStdString();
    {
      std::ofstream out(path, std::ios::binary);
      out << "K,";
      out.seekp(64 << 20, std::ios::cur);
      out << ",37,-91\nJA,Japan,36,138\n";
    }
    QStringList got;
    const PointReadResult r = ReadPointFile(path, [&](const PointRecord& p) {
      got << QString("%1|%2|%3").arg(QString::fromStdString(p.prefix)).arg(p.text.size()).arg(p.lat);
    });
    QVERIFY(r.status);
    QCOMPARE(got, (QStringList{QString("K|%1|37").arg(FieldReader::kMaxFieldChars), "JA|5|36"}));
  }

  // A file is read in pieces of 64 KiB: records, quotes and line ends
  // that straddle a piece read as they do in one text.
  void fileReadsAsItsText() {
    std::mt19937 gen(11);
    const char* const fields[] = {"1001", "2", "-12.5", "7 8", "\"3\"", "bad", "  40.25 "};
    const char* const ends[] = {"\n", "\r\n", "\r", "\n\n"};
    std::string text;
    while (text.size() < 300000) {
      for (int f = 0; f < 4; ++f) {
        // Now and then a field longer than a field is kept.
        text += gen() % 50 == 0 ? "\"" + std::string(700, char('a' + gen() % 26)) + "\"" : fields[gen() % 7];
        text += f < 3 ? "," : ends[gen() % 4];
      }
    }
    QTemporaryDir dir;
    const std::string path = dir.filePath("MIXED.DAT").toStdString();
    std::ofstream(path, std::ios::binary) << text;
    QStringList fromText, fromFile;
    auto point = [](QStringList& out) {
      return [&out](const PointRecord& p) {
        out << QString("%1|%2|%3|%4|%5").arg(QString::fromStdString(p.prefix), QString::fromStdString(p.text))
                   .arg(p.lat).arg(p.lon).arg(p.line);
      };
    };
    auto line = [](QStringList& out) {
      return [&out](const LinePoint& p) {
        out << QString("%1 %2 %3 %4 %5").arg(p.code).arg(p.lon).arg(p.lat).arg(p.line).arg(p.afterSkipped);
        return true;
      };
    };
    const PointReadResult pt = ReadPointText(text, point(fromText)), pf = ReadPointFile(path, point(fromFile));
    QCOMPARE(fromFile, fromText);
    QCOMPARE(pf.badLine, pt.badLine);
    fromText.clear(), fromFile.clear();
    const LineReadResult lt = ReadLineText(text, 1, line(fromText)), lf = ReadLineFile(path, 1, line(fromFile));
    QVERIFY(fromText.size() > 1000);
    QCOMPARE(fromFile, fromText);
    QCOMPARE(lf.badRecords, lt.badRecords);
  }

  void files() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("EU.DAT").toStdString();
    std::ofstream(path) << "DL,Germany,51,10\n";
    int n = 0;
    PointReadResult p = ReadPointFile(path, [&](const PointRecord&) { ++n; });
    QVERIFY(p.status);
    QCOMPARE(n, 1);
    p = ReadPointFile(dir.filePath("none.DAT").toStdString(), [&](const PointRecord&) { ++n; });
    QVERIFY(!p.status && !p.status.message.empty());
    LineReadResult l = ReadLineFile(dir.path().toStdString(), 1, [](const LinePoint&) { return true; });
    QVERIFY(!l.status && !l.status.message.empty());
  }

  void commands_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("rimLimit");
    QTest::newRow("points") << int(OverlayCommand::Points) << int(LabelSide::None) << "" << 960.0;
    QTest::newRow("prefix") << int(OverlayCommand::Prefix) << int(LabelSide::Left) << "JA" << 960.0;
    QTest::newRow("text") << int(OverlayCommand::Text) << int(LabelSide::Right) << "Japan" << 900.0;
    QTest::newRow("lines") << int(OverlayCommand::Lines) << int(LabelSide::None) << "" << 960.0;
  }
  void commands() {
    QFETCH(int, command);
    QFETCH(double, rimLimit);
    const auto cmd = static_cast<OverlayCommand>(command);
    SettingsRecord rec;
    rec.RangeKm = 1000;
    PointRecord p{"JA", "Japan", 36, 138, 1};
    QTEST(int(StyleOf(cmd, rec).side), "side");
    QTEST(QString::fromStdString(LabelOf(cmd, p)), "label");
    QCOMPARE(OverlayMaxDist(cmd, rec, 32000), rimLimit);
    rec.BeamHeadings = 2;  // only 1 is rim mode
    QCOMPARE(OverlayMaxDist(cmd, rec, 32000), 32000.0);
  }

  void dialogs() {
    QCOMPARE(QString::fromStdString(NameFilter(kPointFileDialog)), QString("Point data (*.DAT)"));
    QCOMPARE(QString::fromStdString(NameFilter(kLineFileDialog)), QString("Line data (*.LIN)"));
    QCOMPARE(QString(kPointFileDialog.initialName), QString("*.DAT"));
    QCOMPARE(QString(kLineFileDialog.initialName), QString("*.LIN"));
  }
};

QTEST_APPLESS_MAIN(TestDocumentOverlays)
#include "test_document_overlays.moc"
