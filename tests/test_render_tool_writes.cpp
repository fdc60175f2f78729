// Every file vornel-render writes (PNG, BMP with its companion, PDF) is
// replaced whole or not at all: on a full disk, through links, and with
// many runs writing one name at once.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

#include "document/map_bitmap.h"
#include "io/files.h"
#include "settings/settings_file.h"

using namespace vornel;

namespace {

const QString kTool = QStringLiteral(VORNEL_BUILD_DIR "/vornel-render");

// A run whose files may grow to `limitBytes` at most (0: no limit): the
// writes beyond fail as on a full disk.
QProcess* StartTool(const QStringList& args, qint64 limitBytes = 0, QObject* parent = nullptr) {
  auto* p = new QProcess(parent);
  if (limitBytes > 0) {
    p->setChildProcessModifier([limitBytes] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
  }
  p->start(kTool, args);
  return p;
}

struct ToolRun {
  int status = -1;
  QString err;
};

ToolRun RunTool(const QStringList& args, qint64 limitBytes = 0) {
  std::unique_ptr<QProcess> p(StartTool(args, limitBytes));
  if (!p->waitForFinished(120000)) return {-1, "did not finish"};
  return {p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1, QString::fromUtf8(p->readAllStandardError())};
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Folder {
  QTemporaryDir dir;
  Folder() {
    SettingsRecord set;
    set.RangeKm = 9000;
    QVERIFY(WriteRecordFile(JoinPath(dir.path().toStdString(), kSettingsFileName), set));
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Files() const {
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.sort();
    return files;
  }
};

}  // namespace

class TestRenderToolWrites : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY2(QFile::exists(kTool), qPrintable(kTool)); }

  // A write that fails part-way ends the run with status 1 and the reason;
  // the earlier file stays whole and no temporary file is left.
  void fullDiskKeepsTheEarlierFile_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << "--out" << "m.png";
    QTest::newRow("bitmap") << "--out" << "m.bmp";
    QTest::newRow("pdf") << "--pdf" << "m.pdf";
  }
  void fullDiskKeepsTheEarlierFile() {
    QFETCH(QString, option);
    QFETCH(QString, name);
    Folder f;
    const ToolRun first = RunTool({"--folder", f.dir.path(), option, f.Path(name)});
    QVERIFY2(first.status == 0, qPrintable(first.err));
    const QStringList files = f.Files();
    QMap<QString, QByteArray> before;
    for (const QString& file : files) before[file] = ReadAll(f.Path(file));

    SettingsRecord other;
    other.RangeKm = 3000;  // another map, so that a cut file would differ
    QVERIFY(WriteRecordFile(f.Path("VRN.SET").toStdString(), other));
    before["VRN.SET"] = ReadAll(f.Path("VRN.SET"));
    const ToolRun full = RunTool({"--folder", f.dir.path(), option, f.Path(name)}, 4096);
    QCOMPARE(full.status, 1);
    QVERIFY2(full.err.startsWith("vornel-render: ") && full.err.contains(name), qPrintable(full.err));
    QCOMPARE(f.Files(), files);
    for (const QString& file : files) QVERIFY2(ReadAll(f.Path(file)) == before[file], qPrintable(file));
  }

  // An output named by a dangling link replaces the link: nothing is
  // created where it pointed.
  void outputsNeverFollowLinks_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << "--out" << "m.png";
    QTest::newRow("bitmap") << "--out" << "m.bmp";
    QTest::newRow("pdf") << "--pdf" << "m.pdf";
  }
  void outputsNeverFollowLinks() {
    QFETCH(QString, option);
    QFETCH(QString, name);
    Folder f;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(name);
    QVERIFY(QFile::link(target, f.Path(name)));
    const ToolRun r = RunTool({"--folder", f.dir.path(), option, f.Path(name)});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo(f.Path(name)).isSymLink());
    QVERIFY(QFileInfo(f.Path(name)).size() > 1000);
  }

  // Runs writing one name at once all succeed, and what stays is one
  // whole picture (a bitmap with the companion of its own save).
  void concurrentRunsLeaveOneWholeFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("runs");
    QTest::newRow("png") << "m.png" << 8;
    QTest::newRow("bitmap") << "m.bmp" << 16;
  }
  void concurrentRunsLeaveOneWholeFile() {
    QFETCH(QString, name);
    QFETCH(int, runs);
    Folder f;
    QObject owner;
    QList<QProcess*> started;
    for (int i = 0; i < runs; ++i) started << StartTool({"--folder", f.dir.path(), "--out", f.Path(name)}, 0, &owner);
    for (QProcess* p : started) {
      QVERIFY(p->waitForFinished(120000));
      QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardError().constData());
    }
    const QImage img(f.Path(name));
    QCOMPARE(img.width(), 1000);
    if (name.endsWith(".bmp")) {
      const MapBitmapLoad load = LoadMapBitmap(f.Path(name).toStdString());
      QVERIFY2(load.status && load.hasSettings, load.notice.c_str());
      QCOMPARE(f.Files(), (QStringList{"VRN.SET", "m.VRN", "m.bmp"}));
    } else {
      QCOMPARE(f.Files(), (QStringList{"VRN.SET", "m.png"}));
    }
  }
};

QTEST_GUILESS_MAIN(TestRenderToolWrites)
#include "test_render_tool_writes.moc"
