// vornel-render draws what the program draws, and refuses bad input.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "render/draw_run.h"
#include "render/outline_file.h"
#include "render/qt_surface.h"
#include "render/raster_surface.h"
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

  // Each engine's file holds exactly the picture its surface draws in
  // process; BMP files come from the Qt engine.
  void drawsWhatTheProgramDraws_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("file");
    QTest::newRow("default engine, PNG") << "" << "map.png";
    QTest::newRow("raster, PNG") << "raster" << "map.png";
    QTest::newRow("Qt, PNG") << "qt" << "map.png";
    QTest::newRow("BMP") << "" << "map.bmp";
  }
  void drawsWhatTheProgramDraws() {
    QFETCH(QString, engine);
    QFETCH(QString, file);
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

    const QString out = dir.filePath(file);
    QStringList args{"--folder", dir.path(), "--out", out};
    if (!engine.isEmpty()) args << "--engine" << engine;
    const Result r = RunTool(args);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QImage fromTool(out);
    QVERIFY(!fromTool.isNull());

    MapState s;
    QVERIFY(ReadRecordFile(JoinPath(folder, "VRN.SET"), s.Settings));
    RunHooks hooks;
    QImage inProcess;
    if (engine == "qt" || file.endsWith(".bmp")) {
      MapPicture picture(96);
      DrawContext ctx(s, picture, nullptr, hooks, folder);
      RunDrawing(ctx);
      inProcess = picture.Image().copy();
    } else {
      RasterSurface picture(96);
      DrawContext ctx(s, picture, nullptr, hooks, folder);
      RunDrawing(ctx);
      const std::vector<uint32_t>& px = picture.Pixels();
      inProcess = QImage(reinterpret_cast<const uchar*>(px.data()), picture.DeviceWidth(), picture.DeviceHeight(),
                         picture.DeviceWidth() * 4, QImage::Format_RGB32)
                      .copy();
    }
    QCOMPARE(fromTool.size(), inProcess.size());
    QVERIFY(fromTool.convertToFormat(QImage::Format_RGB32) == inProcess);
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
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << "no folder" << "no such folder";
    QTest::newRow("missing settings") << "no settings" << "no settings file";
    QTest::newRow("short settings") << "short settings" << "damaged settings file";
    QTest::newRow("unknown format") << "gif" << "must end in .png or .bmp";
    QTest::newRow("unknown argument") << "bad argument" << "unknown or incomplete argument";
    QTest::newRow("unknown engine") << "bad engine" << "unknown engine";
    QTest::newRow("Qt engine, missing settings") << "qt, no settings" << "no settings file";
  }
  void refusesBadInput() {
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString folder = dir.path(), out = dir.filePath("map.png");
    QStringList extra;
    if (setup == "no folder") folder = dir.filePath("nothing here");
    if (!setup.contains("no settings") && setup != "no folder") {
      const RecordBytes bytes = EncodeRecord(SettingsRecord{});
      QFile f(dir.filePath("VRN.SET"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(reinterpret_cast<const char*>(bytes.data()), setup == "short settings" ? 185 : kRecordSize);
    }
    if (setup == "gif") out = dir.filePath("map.gif");
    if (setup == "bad argument") extra << "--colour";
    if (setup == "bad engine") extra << "--engine" << "cairo";
    if (setup.startsWith("qt")) extra << "--engine" << "qt";
    const Result r = RunTool(QStringList{"--folder", folder, "--out", out} + extra);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.err.trimmed().split('\n').last().startsWith("vornel-render: "));
    QVERIFY(!QFile::exists(out));
  }
};

QTEST_MAIN(TestRenderTool)
#include "test_render_tool.moc"
