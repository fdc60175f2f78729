#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/frm_map.h"
#include "app/map_widgets.h"

using namespace vornel;

namespace {

struct Started {
  QStringList messages;
  std::unique_ptr<frmMap> w;
};

std::unique_ptr<Started> Start(const QString& folder) {
  auto s = std::make_unique<Started>();
  MapWindowOptions o;
  o.folder = folder;
  o.quitOnExit = false;
  Started* raw = s.get();
  o.message = [raw](const QString& t) { raw->messages << t; };
  s->w = std::make_unique<frmMap>(o);
  return s;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Bytes(const SettingsRecord& r) {
  const RecordBytes b = EncodeRecord(r);
  return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

// Pixels at the window's logical resolution, computed here on its own.
int Px(frmMap& w, int twips) { return qRound(twips * w.LogicalDpi() / 1440.0); }

}  // namespace

class TestAppWindow : public QObject {
  Q_OBJECT
 private slots:
  void firstStartCreatesDefaults() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    QVERIFY(s->messages.isEmpty());

    const QByteArray file = ReadAll(dir.filePath("VRN.SET"));
    QCOMPARE(file.size(), 186);
    QCOMPARE(file, Bytes(SettingsRecord{}));
    QCOMPARE(file.left(4), QByteArray("\x7B\x14\x7D\x42"));
    QCOMPARE(file.mid(36, 6), QByteArray("JP83RG"));
    QCOMPARE(file.mid(42, 6), QByteArray("      "));
    QCOMPARE(file.mid(48, 2), QByteArray("\xFF\xFF"));
    QCOMPARE(file.mid(54, 2), QByteArray("\x20\x4E"));
    QCOMPARE(file.mid(126, 4), QByteArray("\xFF\x00\x00\x00", 4));

    QCOMPARE(w.pos(), QPoint(Px(w, 3840), Px(w, 1080)));
    QCOMPARE(w.size(), QSize(Px(w, 5865), Px(w, 5865)));
    QCOMPARE(w.piclabel->pos(), QPoint(Px(w, 225), Px(w, 225)));
    QCOMPARE(w.picMapChild->size(), QSize(Px(w, 15000), Px(w, 15000)));
    QCOMPARE(w.windowTitle(), QString(" Vornel - V2.1 - "));

    MapState& st = w.State();
    QCOMPARE(st.HomeLat, float(63.27f * M_PI / 180));
    QCOMPARE(st.HomeLon, float(17.46f * M_PI / 180));
    QCOMPARE(st.CosLimit, -0.99);
    QVERIFY(st.StopDraw);  // the readout works from the start
    QVERIFY(w.SettingsChannel().IsOpen());

    // Start-up switching, mirrored in the menu.
    for (QAction* a : {w.mnupnt, w.mnucty, w.mnupfx, w.mnuline, w.mnudxpos, w.mnuSave})
      QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    for (QAction* a : {w.mnuStart, w.mnuFile->menuAction(), w.mnuLoadbmp, w.mnuprint, w.mnupref, w.mnuexit})
      QVERIFY2(a->isEnabled(), qPrintable(a->text()));
  }

  void menuCaptions() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    QStringList top, file;
    for (QAction* a : s->w->menuBar()->actions()) top << a->text();
    for (QAction* a : s->w->mnuFile->actions()) file << a->text();
    QCOMPARE(top, (QStringList{"&Start", "&File", "&Print", "&DX pos", "S&ettings", "E&xit"}));
    QCOMPARE(file, (QStringList{"&Save as bmp", "&Load bmp", "Add &points", "Add pre&fix", "Add &text", "Add &lines"}));
  }

  void existingFileIsUsed() {
    QTemporaryDir dir;
    SettingsRecord r;
    r.WindowLeft = 1440;
    r.WindowTop = 720;
    r.WindowWidth = 9000;
    r.WindowHeight = 7200;
    r.CenterLat = -33.5f;
    r.CenterLon = -70.25f;
    r.SetLocator("FF46PQ");
    r.Spare3 = 42;  // reserved fields come back as stored
    QVERIFY(WriteRecordFile(dir.filePath("VRN.SET").toStdString(), r));
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    QVERIFY(s->messages.isEmpty());
    QVERIFY(w.State().Settings == r);
    QCOMPARE(w.State().HomeLat, float(-33.5f * M_PI / 180));
    QCOMPARE(w.pos(), QPoint(Px(w, 1440), Px(w, 720)));
    QCOMPARE(w.size(), QSize(Px(w, 9000), Px(w, 7200)));
    QCOMPARE(ReadAll(dir.filePath("VRN.SET")), Bytes(r));  // not rewritten
  }

  // The settings file cannot be created or read: the program still starts,
  // with the defaults, and says once which file and why.
  void unusableSettingsFile_data() {
    QTest::addColumn<QString>("sub");
    QTest::addColumn<bool>("settingsIsFolder");
    QTest::newRow("folder missing, cannot create") << "gone/away" << false;
    QTest::newRow("not a readable file") << "" << true;
  }
  void unusableSettingsFile() {
    QFETCH(QString, sub);
    QFETCH(bool, settingsIsFolder);
    QTemporaryDir dir;
    const QString folder = sub.isEmpty() ? dir.path() : dir.filePath(sub);
    if (settingsIsFolder) QVERIFY(QDir(folder).mkdir("VRN.SET"));
    auto s = Start(folder);
    frmMap& w = *s->w;
    QCOMPARE(s->messages.size(), 1);
    QVERIFY2(s->messages[0].contains(QDir(folder).filePath("VRN.SET")), qPrintable(s->messages[0]));
    QVERIFY(w.State().Settings == SettingsRecord{});
    QCOMPARE(w.size(), QSize(Px(w, 5865), Px(w, 5865)));
    QVERIFY(w.State().StopDraw);
    w.ExitSequence();  // nothing to write to; must not fail
    QCOMPARE(s->messages.size(), 1);
  }

  void exitStoresGeometryInNormalStateOnly() {
    QTemporaryDir dir;
    const QString path = dir.filePath("VRN.SET");
    QFile(dir.filePath("pfx.tmp")).open(QIODevice::WriteOnly);
    {
      auto s = Start(dir.path());
      frmMap& w = *s->w;
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      w.move(Px(w, 2880), Px(w, 1440));
      w.resize(Px(w, 10080), Px(w, 8640));
      // Unsaved in-memory changes (a bitmap's companion record) are dropped.
      w.State().Settings.CenterLat = 10;
      w.ExitSequence();
    }
    SettingsRecord expect;
    expect.WindowLeft = 2880;
    expect.WindowTop = 1440;
    expect.WindowWidth = 10080;
    expect.WindowHeight = 8640;
    QCOMPARE(ReadAll(path), Bytes(expect));
    QVERIFY(!QFile::exists(dir.filePath("pfx.tmp")));

    {  // The next start comes up there; maximized at the exit leaves the file.
      auto s = Start(dir.path());
      frmMap& w = *s->w;
      QCOMPARE(w.pos(), QPoint(Px(w, 2880), Px(w, 1440)));
      QCOMPARE(w.size(), QSize(Px(w, 10080), Px(w, 8640)));
      w.showMaximized();
      w.ExitSequence();
    }
    QCOMPARE(ReadAll(path), Bytes(expect));
  }

  void layoutFollowsTheWindow() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Default window: both bars, the map centred in the view.
    QVERIFY(w.HScroll1->isVisible() && w.VScroll1->isVisible());
    const QPoint mapCentre = w.picMapChild->geometry().center();
    const QPoint viewCentre = w.picMap->rect().center();
    QVERIFY(std::abs(mapCentre.x() - viewCentre.x()) <= 1 && std::abs(mapCentre.y() - viewCentre.y()) <= 1);
    QVERIFY(std::abs(w.HScroll1->value() - w.HScroll1->maximum() / 2) <= 1);

    // Either end of a bar shows that edge of the map at the view's edge.
    w.HScroll1->setValue(w.HScroll1->maximum());
    QCOMPARE(w.picMapChild->geometry().right(), w.picMap->rect().right());
    w.VScroll1->setValue(0);
    QCOMPARE(w.picMapChild->y(), 0);

    // Wider than the map: no horizontal bar, the map in the middle.
    const int side = w.picMapChild->width();
    w.resize(side + 300, side / 2);
    QTRY_VERIFY(w.centralWidget()->width() >= side + 300 - 2);
    QVERIFY(!w.HScroll1->isVisible());
    QVERIFY(w.VScroll1->isVisible());
    QCOMPARE(w.picMapChild->x(), (w.picMap->width() - side) / 2);
    QVERIFY(w.picMapChild->x() > 0);

    // Minimized: the locator is the caption; restored: the title and the
    // centred view come back.
    w.VScroll1->setValue(0);
    w.setWindowState(Qt::WindowMinimized);
    QTRY_COMPARE(w.windowTitle(), QString("JP83RG"));
    w.setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(w.windowTitle(), QString(" Vornel - V2.1 - "));
    QVERIFY(std::abs(w.VScroll1->value() - w.VScroll1->maximum() / 2) <= 1);
  }

  void statusBox() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.piclabel->isVisible());  // nothing to say yet

    w.SetStatus(QString("Meridians 42 %"));
    const QSize one = w.lblinfo->size();
    QCOMPARE(w.piclabel->size(), one);
    w.SetStatus(QString("Mouse: 5000 km/ 37\u00B0\nLat: 1.00 N\nLon: 2.00 E"));
    QCOMPARE(w.piclabel->size(), w.lblinfo->size());
    QVERIFY(w.lblinfo->height() > 2 * one.height() - 10);  // three lines
    QVERIFY(w.piclabel->isVisible());
    // Above the view.
    QCOMPARE(w.centralWidget()->childAt(w.piclabel->geometry().center()), static_cast<QWidget*>(w.lblinfo));

    QTest::mouseClick(w.lblinfo, Qt::LeftButton);
    QCOMPARE(w.Status(), QString());
    QVERIFY(!w.piclabel->isVisible());
  }

  void mouseReadout() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Before any run the readout uses the run's scale at the current range:
    // +-24000 km over the surface. Pick a pixel on the 1/1000 grid of it.
    const int side = w.picMapChild->width();
    const QPoint at(side * 560 / 1000, side * 420 / 1000);
    const double x = -24000 + at.x() * 48000.0 / side, y = 24000 - at.y() * 48000.0 / side;
    const QString expect = QString::fromStdString(*MouseReadout(w.State(), x, y));
    QVERIFY(expect.startsWith("Mouse: "));
    QTest::mouseClick(w.picMapChild, Qt::RightButton, Qt::ShiftModifier, at);
    QCOMPARE(w.Status(), expect);
    if (side == 1000) QVERIFY(expect.startsWith("Mouse: 4800 km/ 37\u00B0\n"));

    // A scale set by a run or a bitmap load takes over.
    w.SetMapScale(RunMapScale(1000));
    QTest::mouseClick(w.picMapChild, Qt::LeftButton, {}, at);
    QVERIFY(w.Status().startsWith("Mouse: " + QString::number(qRound(std::hypot(x, y) / 20))));

    // The next run scales the surface anew: its range, not the earlier scale.
    w.SetDrawRun([](frmMap& m) {
      m.Hooks().CommandEvent(CmdEvent::RunStarts);
      m.State().MapRadius = 20000;
      m.Hooks().CommandEvent(CmdEvent::RunEnds);
    });
    w.mnuStart->trigger();
    QTest::mouseClick(w.picMapChild, Qt::LeftButton, {}, at);
    QCOMPARE(w.Status(), expect);

    // Busy (a run in progress): nothing changes.
    w.SetStatus(QString("Map 12 %"));
    w.State().StopDraw = false;
    QTest::mouseClick(w.picMapChild, Qt::LeftButton, {}, at);
    QCOMPARE(w.Status(), QString("Map 12 %"));
  }

  // The run plugs in through SetDrawRun and the window's hooks; "&Stop"
  // stops it and a second "&Start" cannot nest a run inside it.
  void startStopAndEsc() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int runs = 0, checkpoints = 0;
    w.SetDrawRun([&](frmMap& m) {
      ++runs;
      RunHooks& h = m.Hooks();
      h.CommandEvent(CmdEvent::RunStarts);
      m.State().StopDraw = false;
      h.SetStartCaption(true);
      h.LayoutStep();
      while (!m.State().StopDraw && checkpoints < 1000) {
        ++checkpoints;
        h.SetStatus("Map " + std::to_string(checkpoints) + " %");
        if (checkpoints == 3) m.mnuStart->trigger();  // "&Stop"
        if (checkpoints == 3) m.mnuStart->trigger();  // "&Start" again while it finishes
        h.ProcessEvents();
      }
      h.SetStartCaption(false);
      m.State().StopDraw = true;
      h.CommandEvent(CmdEvent::RunEnds);
    });
    w.mnuStart->trigger();
    QCOMPARE(runs, 1);
    QCOMPARE(checkpoints, 3);
    QCOMPARE(w.mnuStart->text(), QString("&Start"));
    QVERIFY(w.mnuSave->isEnabled() && w.mnuFile->menuAction()->isEnabled() && w.mnudxpos->isEnabled());

    // Esc in the view sets the stop flag.
    w.State().StopDraw = false;
    w.picMap->setFocus();
    QTest::keyClick(w.picMap, Qt::Key_Escape);
    QVERIFY(w.State().StopDraw);
  }

  // The run's surface lends its image; a resize by its owner is taken up by
  // the layout step, and the run's range sets the readout's scale.
  void runImagePlugsIn() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.resize(1000, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::red);
    w.picMapChild->setImage(&img);
    img = QImage(600, 600, QImage::Format_RGB32);
    img.fill(Qt::blue);
    w.State().MapRadius = 1000;
    w.Hooks().LayoutStep();
    QCOMPARE(w.picMapChild->size(), QSize(600, 600));
    QVERIFY(!w.HScroll1->isVisible());
    QCOMPARE(w.picMapChild->geometry().center().x(), w.picMap->rect().center().x());
    QCOMPARE(w.picMapChild->grab().toImage().pixelColor(300, 300), QColor(Qt::blue));

    // 600 px for +-1200 km: 4 km a pixel. 150 px right and up of the centre.
    QTest::mouseClick(w.picMapChild, Qt::LeftButton, {}, QPoint(450, 150));
    QVERIFY2(w.Status().startsWith("Mouse: 849 km/ 45°\n"), qPrintable(w.Status()));
  }

  void commandStatesReachTheMenu() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.ApplyCommandEvent(CmdEvent::RunStarts);
    for (int i = 0; i < kCmdCount; ++i)
      QCOMPARE(w.CommandAction(Cmd(i))->isEnabled(), w.Commands().Enabled(Cmd(i)));
    QVERIFY(!w.mnuFile->menuAction()->isEnabled());
    w.ApplyCommandEvent(CmdEvent::PageKeptOpen);
    QVERIFY(!w.mnuStart->isEnabled());
    w.SetCommandEnabled(Cmd::Start, true);
    QVERIFY(w.mnuStart->isEnabled());
  }

  void helpKeyWithoutHelpFile() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.picMap, Qt::Key_F1);
    QCOMPARE(s->messages.size(), 1);
    QVERIFY2(s->messages[0].contains("vrnwin.hlp"), qPrintable(s->messages[0]));
  }
};

QTEST_MAIN(TestAppWindow)
#include "test_app_window.moc"
