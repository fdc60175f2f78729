#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <unistd.h>

#include "dx/prefix_db.h"

using namespace vornel;

namespace {

QByteArray Bytes(const PrefixRecordBytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())); }

// "PREFIX|name|lat|lon" per record, prefix without its padding, texts as
// their code-page bytes.
QStringList Rows(const std::vector<PrefixRecord>& records) {
  QStringList rows;
  for (const PrefixRecord& r : records)
    rows << QString("%1|%2|%3|%4")
                .arg(QString::fromLatin1(r.PrefixText()).trimmed(), QString::fromLatin1(r.NameText()))
                .arg(double(r.PrefixLat))
                .arg(double(r.PrefixLon));
  return rows;
}

void WriteFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(data);
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kSample =
    "JA,Japan,36.0,138.0\n"
    "JD1,Ogasawara,27.05,142.20\n"
    "JT,Mongolia,46.77,102.17\n"
    "FT/j,\"Juan de Nova, Europa\",-17.05,42.72\n"
    "VK9X,Christmas Island,-10.48,105.62\n"
    "ZL,New Zealand,-41.83,173.27\n";

}  // namespace

class TestDxPrefixDb : public QObject {
  Q_OBJECT
 private slots:
  void recordLayout_data() {
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("prefixField");
    QTest::addColumn<QByteArray>("nameField");
    QTest::addColumn<int>("nameLen");
    QTest::addColumn<QByteArray>("nameText");
    const QByteArray name40 = QByteArray("0123456789").repeated(4);
    QTest::newRow("padded") << QByteArray("JA") << QByteArray("Japan") << QByteArray("JA          ")
                            << QByteArray("Japan").leftJustified(35, ' ') << 5 << QByteArray("Japan");
    QTest::newRow("cut") << QByteArray("ABCDEFGHIJKLMN") << name40 << QByteArray("ABCDEFGHIJKL") << name40.left(35)
                         << 40 << name40.left(35);
    QTest::newRow("exactly full") << QByteArray("ABCDEFGHIJKL") << name40.left(35) << QByteArray("ABCDEFGHIJKL")
                                  << name40.left(35) << 35 << name40.left(35);
    QTest::newRow("empty name") << QByteArray("K") << QByteArray() << QByteArray("K").leftJustified(12, ' ')
                                << QByteArray(35, ' ') << 0 << QByteArray();
    QTest::newRow("length held at 16 bits") << QByteArray("K") << QByteArray(40000, 'x')
                                            << QByteArray("K").leftJustified(12, ' ') << QByteArray(35, 'x')
                                            << 32767 << QByteArray(35, 'x');
  }
  void recordLayout() {
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, prefixField);
    QFETCH(QByteArray, nameField);
    QFETCH(int, nameLen);
    QFETCH(QByteArray, nameText);
    const PrefixRecord rec = MakePrefixRecord(prefix.toStdString(), name.toStdString(), -36.5f, 138.25f);
    const QByteArray b = Bytes(EncodePrefixRecord(rec));
    QCOMPARE(b.size(), 57);
    QCOMPARE(b.mid(0, 12), prefixField);
    QCOMPARE(b.mid(12, 35), nameField);
    // 16-bit little-endian length at the odd offset 47, the floats right after.
    QCOMPARE(int(int16_t(uint8_t(b[47]) | (uint8_t(b[48]) << 8))), nameLen);
    float lat, lon;
    const QByteArray latLe = b.mid(49, 4), lonLe = b.mid(53, 4);
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t(uint8_t(latLe[i])) << (8 * i);
    std::memcpy(&lat, &bits, 4);
    bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t(uint8_t(lonLe[i])) << (8 * i);
    std::memcpy(&lon, &bits, 4);
    QCOMPARE(lat, -36.5f);
    QCOMPARE(lon, 138.25f);
    const PrefixRecord back = DecodePrefixRecord(reinterpret_cast<const uint8_t*>(b.constData()));
    QVERIFY(back == rec);
    QCOMPARE(QByteArray::fromStdString(back.NameText()), nameText);
  }

  void nameTextOfDamagedLength() {
    PrefixRecord rec = MakePrefixRecord("K", "USA", 1, 2);
    rec.PrefixNameLen = -3;
    QCOMPARE(rec.NameText(), std::string());
  }

  void parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("refused");
    QTest::newRow("one record") << QByteArray("JA,Japan,36.0,138.0\n") << QStringList{"JA|Japan|36|138"} << 0;
    QTest::newRow("quoted name with a comma")
        << QByteArray("FT/j,\"Juan de Nova, Europa\",-17.05,42.72") << QStringList{"FT/j|Juan de Nova, Europa|-17.05|42.72"}
        << 0;
    QTest::newRow("trailing blanks of unquoted texts dropped")
        << QByteArray("  JA  ,  Japan  , 36 , 138 \n") << QStringList{"JA|Japan|36|138"} << 0;
    QTest::newRow("blanks inside quotes kept") << QByteArray("\"JA\",\" Japan \",36,138")
                                               << QStringList{"JA| Japan |36|138"} << 0;
    // A damaged line costs only itself: the next line is the next record.
    QTest::newRow("missing field costs its line")
        << QByteArray("A,Alpha,1\n2,Beta,3,4\n") << QStringList{"2|Beta|3|4"} << 1;
    QTest::newRow("three fields between good lines")
        << QByteArray("JA,Japan,36,138\nK,USA,37\nVE,Canada,44,-78\r\nZL,New Zealand,-41.83,173.27")
        << QStringList{"JA|Japan|36|138", "VE|Canada|44|-78", "ZL|New Zealand|-41.83|173.27"} << 1;
    QTest::newRow("five fields") << QByteArray("K,USA,37,-91,9\nVE,Canada,44,-78\n")
                                 << QStringList{"VE|Canada|44|-78"} << 1;
    QTest::newRow("prefix alone") << QByteArray("K\nVE,Canada,44,-78\n") << QStringList{"VE|Canada|44|-78"} << 1;
    QTest::newRow("latitude not a number") << QByteArray("A,x,abc,1\nB,y,2,3\n") << QStringList{"B|y|2|3"} << 1;
    QTest::newRow("longitude empty") << QByteArray("A,x,1,\nB,y,2,3\n") << QStringList{"B|y|2|3"} << 1;
    QTest::newRow("nan and inf") << QByteArray("A,x,nan,1\nB,x,1,inf\nC,y,2,3\n") << QStringList{"C|y|2|3"} << 2;
    QTest::newRow("overflowing number") << QByteArray("A,x,1e999,1\nC,y,2,3\n") << QStringList{"C|y|2|3"} << 1;
    QTest::newRow("beyond the globe") << QByteArray("A,x,90.5,1\nB,x,1,-180.01\nC,y,2,3\n")
                                      << QStringList{"C|y|2|3"} << 2;
    QTest::newRow("globe's edges") << QByteArray("N,x,90,180\nS,y,-90,-180\n")
                                   << QStringList{"N|x|90|180", "S|y|-90|-180"} << 0;
    QTest::newRow("empty prefix") << QByteArray(",Nowhere,1,2\nB,y,2,3\n") << QStringList{"B|y|2|3"} << 1;
    QTest::newRow("ends after the name") << QByteArray("JA,Japan,36,138\nK,USA") << QStringList{"JA|Japan|36|138"}
                                         << 1;
    QTest::newRow("empty text") << QByteArray() << QStringList{} << 0;
    QTest::newRow("blank lines only") << QByteArray("\n  \r\n") << QStringList{} << 0;
    QTest::newRow("utf-8 text to the code page")
        << QByteArray("\xEF\xBB\xBFOH0,\xC3\x85land,60.2,20") << QStringList{QString::fromUtf8("OH0|Åland|60.2|20")} << 0;
    QTest::newRow("code-page text as it is")
        << QByteArray("OH0,\xC5land,60.2,20") << QStringList{QString::fromUtf8("OH0|Åland|60.2|20")} << 0;
  }
  void parse() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, rows);
    QFETCH(int, refused);
    const PrefixList list = ParsePrefixList(text.toStdString());
    QCOMPARE(Rows(list.records), rows);
    QCOMPARE(list.refused, refused);
    QCOMPARE(int(list.problems.size()), refused);
    for (const std::string& p : list.problems) QVERIFY2(p.find("prefix.dat line ") == 0, p.c_str());
  }

  void problemsKeptBounded() {
    QByteArray text;
    for (int i = 0; i < 500; ++i) text += "A,x,bad,1\n";
    const PrefixList list = ParsePrefixList(text.toStdString());
    QCOMPARE(list.refused, 500);
    QCOMPARE(int(list.problems.size()), PrefixList::kMaxProblems);
    PrefixDatabase db;
    QTemporaryDir dir;
    WriteFile(dir.filePath("prefix.dat"), text);
    const Status loaded = db.LoadPrefixDatabase(dir.path().toStdString());
    const std::string& error = loaded.message;
    QVERIFY(!loaded);
    QVERIFY(error.find("500 records") == 0);
    QVERIFY(error.find("and 495 more") != std::string::npos);
  }

  void loadAndLookup() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("prefix.dat"), kSample);
    // A longer leftover index is emptied first.
    WriteFile(dir.filePath("pfx.tmp"), QByteArray(57 * 20, 'x'));
    PrefixDatabase db;
    const Status loaded = db.LoadPrefixDatabase(dir.path().toStdString());
    QVERIFY(loaded && loaded.message.empty());
    QVERIFY(!db.IndexInMemory());
    QCOMPARE(db.Count(), 6);
    QCOMPARE(db.Prefixes()[0], std::string("JA          "));
    QCOMPARE(db.Prefixes()[3], std::string("FT/j        "));

    const QByteArray index = ReadFile(dir.filePath("pfx.tmp"));
    QCOMPARE(index.size(), 6 * 57);
    QCOMPARE(index.left(57), Bytes(EncodePrefixRecord(MakePrefixRecord("JA", "Japan", 36, 138))));

    // The fifth entry is record 5.
    const Expected<PrefixRecord> rec = db.Lookup(4);
    QVERIFY(rec);
    QCOMPARE(Bytes(EncodePrefixRecord(*rec)), index.mid(4 * 57, 57));
    QCOMPARE(rec->NameText(), std::string("Christmas Island"));

    const Expected<PrefixRecord> none = db.Lookup(-1);
    QVERIFY(!none && none.message().empty());
    const Expected<PrefixRecord> beyond = db.Lookup(6);
    QVERIFY(!beyond && !beyond.message().empty());
    QVERIFY(!db.Lookup(-2));
  }

  void damagedIndexRecordIsRefused() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("prefix.dat"), kSample);
    PrefixDatabase db;
    QVERIFY(db.LoadPrefixDatabase(dir.path().toStdString()));
    // Something else writes a NaN latitude into record 2.
    QFile f(dir.filePath("pfx.tmp"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek(57 + 49);
    f.write(QByteArray("\x00\x00\xC0\x7F", 4));
    f.close();
    const Expected<PrefixRecord> damaged = db.Lookup(1);
    QVERIFY(!damaged);
    QVERIFY2(damaged.message().find("damaged") != std::string::npos, damaged.message().c_str());
    QVERIFY(db.Lookup(2));
  }

  void missingEmptyAndUnreadableLists_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("indexFile");
    QTest::newRow("missing") << "missing" << true << false;
    QTest::newRow("empty") << "empty" << true << true;
    QTest::newRow("a folder") << "folder" << false << false;
    QTest::newRow("too large") << "large" << false << false;
  }
  void missingEmptyAndUnreadableLists() {
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    QFETCH(bool, indexFile);
    QTemporaryDir dir;
    const QString list = dir.filePath("prefix.dat");
    if (kind == "empty") WriteFile(list, QByteArray());
    if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("prefix.dat"));
    if (kind == "large") {
      QFile f(list);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.resize(kMaxPrefixListBytes + 1));
    }
    PrefixDatabase db;
    const Status loaded = db.LoadPrefixDatabase(dir.path().toStdString());
    QCOMPARE(loaded.ok, ok);
    QCOMPARE(loaded.message.empty(), ok);
    QCOMPARE(db.Count(), 0);
    QCOMPARE(QFile::exists(dir.filePath("pfx.tmp")), indexFile);
    if (indexFile) QCOMPARE(QFileInfo(dir.filePath("pfx.tmp")).size(), 0);
    QVERIFY(!db.Lookup(-1));
    QVERIFY(!db.Lookup(0));
  }

  // The index stays in memory and nothing outside the folder is written.
  void unwritableIndex_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("name taken by a folder") << "folder";
    QTest::newRow("link to a file outside") << "symlink";
    QTest::newRow("second name of a file outside") << "hardlink";
    QTest::newRow("read-only folder") << "readonly";
  }
  void unwritableIndex() {
    QFETCH(QString, kind);
    QTemporaryDir outside, dir;
    const QString program = dir.filePath("program");
    QVERIFY(QDir(dir.path()).mkdir("program"));
    WriteFile(program + "/prefix.dat", kSample);
    const QString victim = outside.filePath("victim");
    WriteFile(victim, "keep me");
    const QString index = program + "/pfx.tmp";
    if (kind == "folder") QVERIFY(QDir(program).mkdir("pfx.tmp"));
    if (kind == "symlink") QVERIFY(QFile::link(victim, index));
    if (kind == "hardlink") QCOMPARE(::link(victim.toLocal8Bit().constData(), index.toLocal8Bit().constData()), 0);
    if (kind == "readonly") {
      if (::geteuid() == 0) QSKIP("a read-only folder does not stop root");
      QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    PrefixDatabase db;
    const Status loaded = db.LoadPrefixDatabase(program.toStdString());
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(loaded, loaded.message.c_str());
    QVERIFY(db.IndexInMemory());
    QVERIFY(!db.IndexNote().empty());
    QCOMPARE(db.Count(), 6);
    const Expected<PrefixRecord> rec = db.Lookup(5);
    QVERIFY(rec);
    QCOMPARE(rec->NameText(), std::string("New Zealand"));
    QCOMPARE(rec->PrefixLat, -41.83f);
    QCOMPARE(ReadFile(victim), QByteArray("keep me"));
  }

  void deleteIndex() {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    WriteFile(dir.filePath("prefix.dat"), kSample);
    {
      PrefixDatabase db;
      QVERIFY(db.LoadPrefixDatabase(folder));
    }
    QVERIFY(QFile::exists(dir.filePath("pfx.tmp")));
    QVERIFY(DeletePrefixIndex(folder));
    QVERIFY(!QFile::exists(dir.filePath("pfx.tmp")));
    QVERIFY(DeletePrefixIndex(folder));  // nothing left to delete
    QVERIFY(QDir(dir.path()).mkdir("pfx.tmp"));
    QVERIFY(!DeletePrefixIndex(folder));
    QVERIFY(QFileInfo(dir.filePath("pfx.tmp")).isDir());
  }

  // The list the data tools build reads without a record left out.
  void builtList() {
    const QString built = QStringLiteral(VORNEL_BUILD_DIR "/prefix.dat");
    const QByteArray text = ReadFile(built);
    if (text.isEmpty()) QSKIP("map data not built (make data)");
    QTemporaryDir dir;
    WriteFile(dir.filePath("prefix.dat"), text);
    PrefixDatabase db;
    const Status loaded = db.LoadPrefixDatabase(dir.path().toStdString());
    QVERIFY2(loaded, loaded.message.c_str());
    QCOMPARE(db.Count(), int(text.count('\n')));
    const auto& list = db.Prefixes();
    const auto ja = std::find(list.begin(), list.end(), std::string("JA          "));
    QVERIFY(ja != list.end());
    const Expected<PrefixRecord> rec = db.Lookup(int(ja - list.begin()));
    QVERIFY(rec);
    QCOMPARE(rec->NameText(), std::string("Japan"));
  }
};

QTEST_GUILESS_MAIN(TestDxPrefixDb)
#include "test_dx_prefix_db.moc"
