// vornel-render draws what the program draws, and refuses bad input.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "io/files.h"
#include "render/draw_run.h"
#include "render/outline_file.h"
#include "render/qt_surface.h"
#include "settings/settings_file.h"

using namespace vornel;

namespace {

const QString kTool = QStringLiteral(VORNEL_BUILD_DIR "/vornel-render");

struct Result {
  int status;
  QString out, err;
};

Result RunTool(const QStringList& args) {
  QProcess p;
  p.start(kTool, args);
  if (!p.waitForFinished(60000)) return {-1, {}, "did not finish"};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// A few lines: one across Europe, one across the Pacific, and a line
// whose middle point lies at home.
std::vector<OutlinePoint> Fixture() {
  std::vector<OutlinePoint> pts;
  auto line = [&](std::initializer_list<std::pair<int, int>> degrees) {
    bool first = true;
    for (auto [lat, lon] : degrees) {
      pts.push_back({int16_t(first ? 1001 : 1), int16_t(lat * 60), int16_t(lon * 60)});
      first = false;
    }
  };
  line({{36, -10}, {43, -9}, {48, -5}, {51, 2}, {54, 8}, {58, 11}, {63, 17}, {70, 25}});
  line({{-40, 175}, {-20, -170}, {0, -160}, {20, -155}, {50, -130}});
  line({{60, 10}, {63, 17}, {66, 24}});
  return pts;
}

}  // namespace

class TestRenderTool : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY2(QFile::exists(kTool), qPrintable(kTool)); }

  void drawsWhatTheProgramDraws() {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    SettingsRecord set;
    set.RangeKm = 8000;
    set.CenterLat = -33.5f;
    set.CenterLon = -70.25f;
    set.LinesMeridians = kFalse;
    set.LinesFieldsSquares = kTrue;
    set.SquareFigures = 1;
    QVERIFY(WriteRecordFile(JoinPath(folder, "VRN.SET"), set));
    QVERIFY(WriteOutlineFile(JoinPath(folder, "mapper.pnt"), Fixture()));

    for (const char* name : {"map.png", "map.bmp"}) {
      const QString out = dir.filePath(name);
      const Result r = RunTool({"--folder", dir.path(), "--out", out});
      QVERIFY2(r.status == 0, qPrintable(r.err));
      QImage fromTool(out);
      QVERIFY(!fromTool.isNull());

      // The same run in this process, set up as the program sets it up.
      SettingsRecord read;
      QVERIFY(ReadRecordFile(JoinPath(folder, "VRN.SET"), read));
      MapPicture picture(96);
      MapPainter painter(picture);
      RunState run;
      RunObserver observer;
      RunOptions options;
      options.headingNumbers = read.BeamHeadings == 1;
      DrawContext ctx(read, painter, run, observer, options, folder);
      RunDrawing(ctx);
      const QImage inProcess = picture.Image();
      QCOMPARE(fromTool.size(), inProcess.size());
      QVERIFY(fromTool.convertToFormat(QImage::Format_RGB32) == inProcess);
    }
  }

  void timingsListTheStepsAndTheTotal() {
    QTemporaryDir dir;
    QVERIFY(WriteRecordFile(JoinPath(dir.path().toStdString(), "VRN.SET"), SettingsRecord{}));
    const Result r = RunTool({"--folder", dir.path(), "--out", dir.filePath("m.png"), "--timings"});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.trimmed().split('\n');
    QVERIFY(lines.size() >= 3);
    for (const QString& l : lines) QVERIFY2(l.endsWith(" ms"), qPrintable(l));
    QVERIFY(lines.last().startsWith("Total"));
    QVERIFY(r.out.contains("Outlines") && r.out.contains("Legend"));
  }

  void refusesBadInput_data() {
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<int>("settingsBytes");  // -1: no settings file
    QTest::addColumn<QString>("outName");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << false << -1 << "map.png" << QStringList{} << "no such folder";
    QTest::newRow("missing settings") << true << -1 << "map.png" << QStringList{} << "no settings file";
    QTest::newRow("short settings") << true << kRecordSize - 1 << "map.png" << QStringList{}
                                    << "damaged settings file";
    QTest::newRow("unknown format") << true << kRecordSize << "map.gif" << QStringList{} << "must end in .png or .bmp";
    QTest::newRow("unknown argument") << true << kRecordSize << "map.png" << QStringList{"--colour"}
                                      << "unknown or incomplete argument";
  }
  void refusesBadInput() {
    QFETCH(bool, folderExists);
    QFETCH(int, settingsBytes);
    QFETCH(QString, outName);
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString folder = folderExists ? dir.path() : dir.filePath("nothing here");
    const QString out = dir.filePath(outName);
    if (settingsBytes >= 0) {
      const RecordBytes bytes = EncodeRecord(SettingsRecord{});
      QFile f(dir.filePath("VRN.SET"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(reinterpret_cast<const char*>(bytes.data()), settingsBytes);
    }
    const Result r = RunTool(QStringList{"--folder", folder, "--out", out} + extra);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.err.trimmed().split('\n').last().startsWith("vornel-render: "));
    QVERIFY(!QFile::exists(out));
  }
};

QTEST_MAIN(TestRenderTool)
#include "test_render_tool.moc"
