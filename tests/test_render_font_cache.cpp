// The record of the faces fontconfig chose: read back as written, refused
// when damaged, taken while nothing it depends on changed, and made anew
// (fontconfig asked again) when anything did.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "render/font_match_cache.h"

using namespace vornel;

namespace {

// Writes a file and dates it an hour back: settled, as installed files are.
void WriteSettled(const QString& path, const QByteArray& content) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(content);
  f.close();
  const struct timeval past[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  QCOMPARE(::utimes(path.toLocal8Bit().constData(), past), 0);
}

FontCacheRecord SampleRecord() {
  FontCacheRecord r;
  r.fontconfigVersion = 21401;
  r.environment = {"LANG=C.UTF-8", "FC_LANG"};
  r.stamps = {{"/etc/fonts", "d4096:1.0:2.0:3:4"},
              {"/fonts/Sans Regular.ttf", "f100:1.5:2.5:7:8"},
              {"/fonts/none", "-"}};
  r.matches.regular.file = "/fonts/Sans Regular.ttf";
  r.matches.bold.note = "no font for the map's text: fontconfig finds no face for Arial";
  return r;
}

}  // namespace

class TestRenderFontCache : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // A resolver that counts its calls and depends on one watched file.
  int calls_ = 0;
  FontResolver Resolver() {
    return [this](std::vector<std::string>& watched) {
      ++calls_;
      watched.push_back(Path("watched.conf").toStdString());
      FontMatches m;
      m.regular.file = Path("face.ttf").toStdString();
      m.bold.note = "no bold face";
      return m;
    };
  }

 private slots:
  void init() {
    calls_ = 0;
    QFile::remove(Path("record"));
    WriteSettled(Path("watched.conf"), "<fontconfig/>");
    WriteSettled(Path("face.ttf"), "face");
    ::unsetenv("FC_LANG");
  }

  void readsBackAsWritten() {
    const FontCacheRecord r = SampleRecord();
    const std::optional<FontCacheRecord> back = ParseFontCache(FontCacheText(r));
    QVERIFY(back);
    QCOMPARE(back->fontconfigVersion, r.fontconfigVersion);
    QVERIFY(back->environment == r.environment);
    QVERIFY(back->stamps == r.stamps);
    QVERIFY(back->matches == r.matches);
  }

  void refusesWhatItDidNotWrite_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("another header") << "vornel font matches 1" << "vornel font matches 0";
    QTest::newRow("cut short") << "end\n" << "";
    QTest::newRow("after the end") << "end\n" << "end\nregular /x\n";
    QTest::newRow("unknown line") << "env FC_LANG\n" << "env FC_LANG\ncolour red\n";
    QTest::newRow("a face twice") << "regular-note" << "regular /x\nregular-note";
    QTest::newRow("a face not watched") << "regular /fonts/Sans Regular.ttf" << "regular /fonts/other.ttf";
    QTest::newRow("a relative face") << "regular /fonts/Sans Regular.ttf" << "regular fonts/Sans Regular.ttf";
    QTest::newRow("a relative path") << "\t/etc/fonts" << "\tetc/fonts";
    QTest::newRow("a stamp without its path") << "d4096:1.0:2.0:3:4\t/etc/fonts" << "d4096:1.0:2.0:3:4";
    QTest::newRow("a stamp of another kind") << "d4096:1.0" << "x4096:1.0";
    QTest::newRow("a version that is no number") << "fontconfig 21401" << "fontconfig 2e4";
    QTest::newRow("a version too large") << "fontconfig 21401" << "fontconfig 99999999999999999999";
    QTest::newRow("a control character") << "LANG=C.UTF-8" << "LANG=C\x01UTF-8";
    QTest::newRow("carriage returns") << "\n" << "\r\n";
  }
  void refusesWhatItDidNotWrite() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    std::string text = FontCacheText(SampleRecord());
    const std::string f = from.toStdString(), t = to.toStdString();
    const size_t at = f == "\n" ? 0 : text.find(f);
    QVERIFY(at != std::string::npos);
    if (f == "\n") {
      for (size_t p = 0; (p = text.find('\n', p)) != std::string::npos; p += 2) text.replace(p, 1, "\r\n");
    } else {
      text.replace(at, f.size(), t);
    }
    QVERIFY(!ParseFontCache(text));
  }

  void refusesHugeText() {
    std::string text = FontCacheText(SampleRecord());
    text.insert(text.find("end\n"), std::string(300 * 1024, 'x'));
    QVERIFY(!ParseFontCache(text));
  }

  // The record is taken while everything holds; any change asks again.
  void takenUntilSomethingChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "";
    QTest::newRow("a watched file edited") << "edit";
    QTest::newRow("a watched file removed") << "remove";
    QTest::newRow("the face replaced") << "face";
    QTest::newRow("the language") << "language";
    QTest::newRow("fontconfig's version") << "version";
    QTest::newRow("a damaged record") << "damage";
  }
  void takenUntilSomethingChanges() {
    QFETCH(QString, change);
    const std::string record = Path("record").toStdString();
    const FontMatches first = CachedFontMatches(record, 21401, Resolver());
    QCOMPARE(calls_, 1);
    QVERIFY(QFile::exists(Path("record")));
    int version = 21401;
    if (change == "edit") WriteSettled(Path("watched.conf"), "<fontconfig><dir>/x</dir></fontconfig>");
    if (change == "remove") QVERIFY(QFile::remove(Path("watched.conf")));
    if (change == "face") {
      QVERIFY(QFile::remove(Path("face.ttf")));
      WriteSettled(Path("face.ttf"), "another face");
    }
    if (change == "language") ::setenv("FC_LANG", "ja", 1);
    if (change == "version") version = 21500;
    if (change == "damage") WriteSettled(Path("record"), "vornel font matches 1\nregular");
    const FontMatches second = CachedFontMatches(record, version, Resolver());
    QVERIFY(second == first);
    QCOMPARE(calls_, change.isEmpty() ? 1 : 2);
    // What was asked again is what the next run takes.
    CachedFontMatches(record, version, Resolver());
    QCOMPARE(calls_, change.isEmpty() ? 1 : 2);
  }

  // A file fontconfig read while it was being written is not vouched for.
  void notRecordedWhileFilesSettle() {
    QFile f(Path("watched.conf"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(" ");
    f.close();
    CachedFontMatches(Path("record").toStdString(), 1, Resolver());
    QVERIFY(!QFile::exists(Path("record")));
  }

  // Where no record can be read or written, fontconfig answers every time,
  // without waiting on what is in the record's place.
  void withoutAUsableRecord_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a pipe") << "pipe";
    QTest::newRow("below a file") << "below";
    QTest::newRow("no path") << "none";
  }
  void withoutAUsableRecord() {
    QFETCH(QString, kind);
    QString path = Path("record");
    if (kind == "folder") QVERIFY(QDir().mkpath(path));
    if (kind == "pipe") QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    if (kind == "below") path = Path("face.ttf") + "/record";
    if (kind == "none") path.clear();
    for (int run = 1; run <= 2; ++run) {
      const FontMatches m = CachedFontMatches(path.toStdString(), 1, Resolver());
      QCOMPARE(QString::fromStdString(m.bold.note), QString("no bold face"));
      QCOMPARE(calls_, run);
    }
    QFileInfo info(Path("record"));
    if (kind == "folder") QVERIFY(info.isDir());
    QDir(Path("record")).removeRecursively();
    QFile::remove(Path("record"));
  }

  void recordFolder_data() {
    QTest::addColumn<QString>("cacheHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the cache home") << "/c" << "/h" << "/c/vornel/fonts";
    QTest::newRow("a relative cache home is ignored") << "c" << "/h" << "/h/.cache/vornel/fonts";
    QTest::newRow("home only") << "" << "/h" << "/h/.cache/vornel/fonts";
    QTest::newRow("neither") << "" << "" << "";
  }
  void recordFolder() {
    QFETCH(QString, cacheHome);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME"), savedHome = qgetenv("HOME");
    const bool hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    auto set = [](const char* name, const QString& v) {
      if (v.isEmpty()) ::unsetenv(name);
      else ::setenv(name, v.toLocal8Bit().constData(), 1);
    };
    set("XDG_CACHE_HOME", cacheHome);
    set("HOME", home);
    const std::string path = FontCachePath();
    if (hadCache) qputenv("XDG_CACHE_HOME", savedCache);
    else ::unsetenv("XDG_CACHE_HOME");
    qputenv("HOME", savedHome);
    QCOMPARE(QString::fromStdString(path), expected);
  }
};

QTEST_GUILESS_MAIN(TestRenderFontCache)
#include "test_render_font_cache.moc"
