// Damaged and hostile input files: what the window and the tool read from
// them, and what they say about the rest.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QPrinterInfo>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/frm_map.h"
#include "document/map_document.h"
#include "document/readout.h"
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
  QString answer;        // what the file dialogs return
  QList<bool> answers;   // the questions' answers, from the front
  std::unique_ptr<frmMap> Window() {
    MapWindowOptions o;
    o.folder = dir.path();
    o.quitOnExit = false;
    o.message = [this](const QString& t) { messages << t; };
    o.openFile = [this](const QString&, const QString&) { return answer; };
    o.saveFile = [this](const QString&, const QString&) { return answer; };
    o.ask = [this](const QString&) { return answers.isEmpty() ? false : answers.takeFirst(); };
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

  // A point file whose record 2 of 300 is damaged: one marker, and the
  // status box and the tool's standard error say how many records were
  // drawn and which line stopped the reading.
  void pointFileEndingAtADamagedRecord() {
    Folder f;
    QByteArray points = "JA,Japan,36,138\nK,USA,north,-91\n";
    for (int i = 3; i <= 300; ++i) points += "VK,Australia,-25,134\n";
    QVERIFY(f.Write("P.DAT", points));
    const QString said = f.Path("P.DAT") + ": 1 record drawn; the reading stopped at line 2";
    const ToolRun r = RunTool({"--folder", f.dir.path(), "--out", f.Path("m.png"), "--points", f.Path("P.DAT")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.err.startsWith("vornel-render: " + said), qPrintable(r.err));

    std::unique_ptr<frmMap> w = f.Window();
    w->StartOrStopDrawing();
    f.answer = f.Path("P.DAT");
    w->AddPoints();
    QVERIFY2(w->Status().startsWith(said), qPrintable(w->Status()));
    QVERIFY(f.messages.isEmpty());
  }

  // A damaged line start between two lines: no segment joins them.
  void damagedLineStartLiftsThePen() {
    Folder f;
    QVERIFY(f.Write("L.LIN", "1001,0,0\n2,10,0\n1OO1,50,50\n2,60,50\n2,70,50\n"));
    std::unique_ptr<frmMap> w = f.Window();
    w->StartOrStopDrawing();
    MapDocument& doc = w->Document();
    const std::vector<uint32_t> before(doc.Picture().Pixels().begin(), doc.Picture().Pixels().end());
    RunObserver quiet;
    QVERIFY(doc.AddLineFile(f.Path("L.LIN").toStdString(), 0x00FF00FF, quiet).status);
    const std::span<const uint32_t> after = doc.Picture().Pixels();
    const int side = doc.Picture().DeviceWidth();
    const MapScale scale = doc.CurrentMapScale();
    // Pixels changed near the straight line between two places.
    auto changedAlong = [&](double lat1, double lon1, double lat2, double lon2) {
      const Projected a = doc.Proj().Project(lat1, lon1), b = doc.Proj().Project(lat2, lon2);
      int changed = 0;
      for (int i = 2; i <= 8; ++i) {
        const double x = a.x + (b.x - a.x) * i / 10, y = a.y + (b.y - a.y) * i / 10;
        const int px = int((x - scale.left) / (scale.right - scale.left) * side);
        const int py = int((scale.top - y) / (scale.top - scale.bottom) * side);
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const size_t at = size_t(py + dy) * size_t(side) + size_t(px + dx);
            near |= after[at] != before[at];
          }
        changed += near;
      }
      return changed;
    };
    QCOMPARE(changedAlong(50, 60, 50, 70), 7);  // the line after the damage is drawn
    QCOMPARE(changedAlong(0, 10, 50, 60), 0);   // and not joined to the one before
  }

  // A start and an exit store the window's place in record 1 and keep the
  // rest of "VRN.SET"; one that is a link becomes a file of its own and
  // the file it pointed to stays whole.
  void startAndExitKeepTheSettingsFile() {
    Folder f;
    QTemporaryDir elsewhere;
    QFile set(f.Path("VRN.SET"));
    QVERIFY(set.open(QIODevice::ReadOnly));
    QByteArray before = set.readAll();
    set.close();
    for (int i = before.size(); i < 10500; ++i) before += char(i % 251);
    const QString target = elsewhere.filePath("mine.SET");
    QFile t(target);
    QVERIFY(t.open(QIODevice::WriteOnly) && t.write(before) == before.size());
    t.close();
    QVERIFY(QFile::remove(f.Path("VRN.SET")));
    QVERIFY(QFile::link(target, f.Path("VRN.SET")));
    {
      std::unique_ptr<frmMap> w = f.Window();
      w->ExitSequence();
    }
    QVERIFY(!QFileInfo(f.Path("VRN.SET")).isSymLink());
    QVERIFY(set.open(QIODevice::ReadOnly));
    const QByteArray after = set.readAll();
    QCOMPARE(after.size(), 10500);
    QCOMPARE(after.mid(kRecordSize), before.mid(kRecordSize));
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), before);
  }

  // "&Print" into a PDF file on a full disk: a message, and the earlier
  // PDF stays whole.
  void printToAPdfOnAFullDisk() {
    if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("a printer is installed: the page would go to it");
    Folder f;
    const QString pdf = f.Path("map.pdf");
    QFile earlier(pdf);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("%PDF-1.4 earlier\n%%EOF\n") > 0);
    earlier.close();
    std::unique_ptr<frmMap> w = f.Window();
    f.answer = pdf;
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    f.answers = {true, false};  // redraw the map; eject the page at once
    w->PrintOrEject();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY2(f.messages.size() == 1 && f.messages[0].startsWith("Could not write " + pdf),
             qPrintable(f.messages.join('|')));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("%PDF-1.4 earlier\n%%EOF\n"));
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files).size(), 2);  // VRN.SET and the PDF
    earlier.close();

    // With room on the disk the page replaces the earlier file.
    f.messages.clear();
    f.answers = {true, false};
    w->PrintOrEject();
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('|')));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray page = earlier.readAll();
    QVERIFY(page.startsWith("%PDF") && page.size() > 10000);
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files).size(), 2);
  }
};

QTEST_MAIN(TestAppDamagedFiles)
#include "test_app_damaged_files.moc"
