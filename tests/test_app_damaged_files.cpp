// Damaged and hostile input files: what the window and the tool read from
// them, and what they say about the rest.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/frm_map.h"
#include "dx/toolbar.h"
#include "io/files.h"
#include "settings/settings_file.h"

using namespace vornel;

namespace {

const QString kTool = QStringLiteral(VORNEL_BUILD_DIR "/vornel-render");

struct ToolRun {
  int status = -1;
  QString out, err;
};

ToolRun RunTool(const QStringList& args) {
  QProcess p;
  p.start(kTool, args);
  if (!p.waitForFinished(60000)) return {-1, {}, "did not finish"};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// A folder with the default settings and the files given.
struct Folder {
  QTemporaryDir dir;
  QStringList messages;
  Folder() { QVERIFY(WriteRecordFile(JoinPath(dir.path().toStdString(), kSettingsFileName), SettingsRecord{})); }
  QString Path(const QString& name) const { return dir.filePath(name); }
  bool Write(const QString& name, const QByteArray& content) const {
    QFile f(Path(name));
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
  }
  std::unique_ptr<frmMap> Window() {
    MapWindowOptions o;
    o.folder = dir.path();
    o.quitOnExit = false;
    o.message = [this](const QString& t) { messages << t; };
    return std::make_unique<frmMap>(o);
  }
};

}  // namespace

class TestAppDamagedFiles : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY2(QFile::exists(kTool), qPrintable(kTool)); }

  // A line of three fields in "prefix.dat" costs only that line: the
  // prefixes after it are found, and the reason with its line number is
  // told once in the window and on the tool's standard error.
  void damagedPrefixLineCostsOnlyItself() {
    Folder f;
    QVERIFY(f.Write("prefix.dat", "JA,Japan,36.0,138.0\nK,USA,37\nPY,Brazil,-15.8,-47.9\nVK,Australia,-25,134\n"));
    const ToolRun r = RunTool({"--folder", f.dir.path(), "--out", f.Path("m.png"), "--dx", "PY", "--dx", "VK"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains("prefix.dat line 2: the line ends after the latitude"), qPrintable(r.err));
    QCOMPARE(r.err.count("line 2"), 1);

    {
      std::unique_ptr<frmMap> w = f.Window();
      QCOMPARE(f.messages.size(), 1);
      QVERIFY2(f.messages[0].contains("1 record of") && f.messages[0].contains("prefix.dat line 2"),
               qPrintable(f.messages[0]));
      const Toolbar* toolbar = w->findChild<Toolbar*>("Toolbar");
      QVERIFY(toolbar);
      QCOMPARE(toolbar->Database().Count(), 3);
      w->StartOrStopDrawing();
      QCOMPARE(f.messages.size(), 1);
    }
  }
};

QTEST_MAIN(TestAppDamagedFiles)
#include "test_app_damaged_files.moc"
