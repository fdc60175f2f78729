// The main window on a temporary folder: start-up, layout, status box,
// commands, and real drawing runs (no outline files, so a run is quick).
#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

#include "app/frm_map.h"
#include "settings/settings_file.h"
#include "tests/qimage_bitmaps.h"
#include "tests/app_fixtures.h"

using namespace vornel;
using namespace vornel::test;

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

// The window's controls, by the names the rest of the program knows them by.
template <typename T>
T* Child(const frmMap& w, const char* name) {
  T* c = w.findChild<T*>(name);
  if (!c) qFatal("no control %s", name);
  return c;
}
QWidget* W(const frmMap& w, const char* name) { return Child<QWidget>(w, name); }
QScrollBar* Bar(const frmMap& w, const char* name) { return Child<QScrollBar>(w, name); }
QAction* Act(const frmMap& w, const char* name) { return Child<QAction>(w, name); }

// The object names of the enabled commands, in menu order.
// The commands a user can choose: enabled, and for the "&File" menu's
// items, in an enabled menu.
const QStringList kFileItems{"mnuSave", "mnuLoadbmp", "mnupnt", "mnupfx", "mnucty", "mnuline"};
QStringList EnabledCommands(const frmMap& w) {
  QStringList s;
  const bool fileOn = Act(w, "mnuFileAction")->isEnabled();
  for (const char* name : {"mnuStart", "mnuFileAction", "mnuSave", "mnuLoadbmp", "mnupnt", "mnupfx", "mnucty",
                           "mnuline", "mnuprint", "mnudxpos", "mnupref", "mnuexit"})
    if (Act(w, name)->isEnabled() && (fileOn || !kFileItems.contains(name))) s << name;
  return s;
}
// Every command, as after a run.
const QStringList kAll{"mnuStart", "mnuFileAction", "mnuSave", "mnuLoadbmp", "mnupnt", "mnupfx",
                       "mnucty", "mnuline", "mnuprint", "mnudxpos", "mnupref", "mnuexit"};
// At start-up: what needs a map is off.
const QStringList kAtStart{"mnuStart", "mnuFileAction", "mnuLoadbmp", "mnuprint", "mnupref", "mnuexit"};

// Whether the bar's items lie where a layout of their captions as they are
// now puts them.
bool LaidOut(QMenuBar* bar) {
  QList<QRect> was;
  for (QAction* a : bar->actions()) was << bar->actionGeometry(a);
  QActionEvent changed(QEvent::ActionChanged, bar->actions().first());
  QCoreApplication::sendEvent(bar, &changed);
  for (qsizetype i = 0; i < was.size(); ++i)
    if (bar->actionGeometry(bar->actions()[i]) != was[i]) return false;
  return true;
}

// Pixels at the window's logical resolution, computed here on its own.
int Px(frmMap& w, int twips) { return qRound(twips * w.LogicalDpi() / 1440.0); }

// The readout's first line for a point (x, y) km from home, worked out
// from the geometry: distance, and bearing clockwise from north.
QString MouseLine(double x, double y) {
  double b = std::atan2(x, y) * 180 / M_PI;
  if (b < 0) b += 360;
  return QString("Mouse: %1 km/ %2°").arg(qRound(std::hypot(x, y))).arg(qRound(b));
}


}  // namespace

Q_DECLARE_METATYPE(CmdEvent)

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
    QCOMPARE(file.left(4), QByteArray("\x7B\x14\x7D\x42"));  // 63.27 as a 32-bit float
    QCOMPARE(file.mid(36, 6), QByteArray("JP83RG"));
    QCOMPARE(file.mid(42, 6), QByteArray("      "));
    QCOMPARE(file.mid(48, 2), QByteArray("\xFF\xFF"));
    QCOMPARE(file.mid(54, 2), QByteArray("\x20\x4E"));  // 20000 km
    QCOMPARE(file.mid(126, 4), QByteArray("\xFF\x00\x00\x00", 4));

    QCOMPARE(w.pos(), QPoint(Px(w, 3840), Px(w, 1080)));
    QCOMPARE(w.size(), QSize(Px(w, 5865), Px(w, 5865)));
    QCOMPARE(W(w, "piclabel")->pos(), QPoint(Px(w, 225), Px(w, 225)));
    QCOMPARE(W(w, "picMapChild")->size(), QSize(Px(w, 15000), Px(w, 15000)));
    QCOMPARE(w.windowTitle(), QString(" Vornel - V2.1 - "));

    MapDocument& doc = w.Document();
    QCOMPARE(doc.Proj().HomeLat(), float(63.27f * M_PI / 180));
    QCOMPARE(doc.Proj().HomeLon(), float(17.46f * M_PI / 180));
    QCOMPARE(doc.Proj().CosLimit(), -0.99);
    QVERIFY(!doc.Busy());  // the readout works from the start
    QVERIFY(doc.SettingsChannel().IsOpen());

    // Start-up switches off what needs a map; unbuilt commands are off.
    QCOMPARE(EnabledCommands(w), kAtStart);
    for (Cmd c : {Cmd::AddPoints, Cmd::AddText, Cmd::AddPrefix, Cmd::AddLines, Cmd::DxPos, Cmd::Save})
      QVERIFY(!w.Commands().SwitchedOn(c));
    for (Cmd c : {Cmd::Start, Cmd::File, Cmd::LoadBmp, Cmd::Print, Cmd::Settings, Cmd::Exit})
      QVERIFY(w.Commands().SwitchedOn(c));
  }

  void menuCaptions() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    QStringList top, topNames, file, fileNames;
    for (QAction* a : w.menuBar()->actions()) {
      top << a->text();
      topNames << a->objectName();
    }
    for (QAction* a : Child<QMenu>(w, "mnuFile")->actions()) {
      file << a->text();
      fileNames << a->objectName();
    }
    // The classic commands first and in their places; later ones after them.
    QCOMPARE(top, (QStringList{"&Start", "&File", "&Print", "&DX pos", "S&ettings", "E&xit", "&Map"}));
    QCOMPARE(topNames,
             (QStringList{"mnuStart", "mnuFileAction", "mnuprint", "mnudxpos", "mnupref", "mnuexit", "mnuMapAction"}));
    QCOMPARE(file, (QStringList{"&Save as bmp", "&Load bmp", "Add &points", "Add pre&fix", "Add &text", "Add l&ines",
                                "Save as P&NG"}));
    QCOMPARE(fileNames, (QStringList{"mnuSave", "mnuLoadbmp", "mnupnt", "mnupfx", "mnucty", "mnuline", "mnuSavePng"}));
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
    QVERIFY(w.Document().Settings() == r);
    QCOMPARE(w.Document().Proj().HomeLat(), float(-33.5f * M_PI / 180));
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
    QVERIFY(w.Document().Settings() == SettingsRecord{});
    QCOMPARE(w.size(), QSize(Px(w, 5865), Px(w, 5865)));
    QVERIFY(!w.Document().Busy());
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
      w.Document().Settings().CenterLat = 10;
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
    QWidget* view = W(w, "picMap");
    QWidget* map = W(w, "picMapChild");
    QScrollBar* h = Bar(w, "HScroll1");
    QScrollBar* v = Bar(w, "VScroll1");

    // Default window: both bars, the map centred in the view.
    QVERIFY(h->isVisible() && v->isVisible());
    const QPoint mapCentre = map->geometry().center();
    const QPoint viewCentre = view->rect().center();
    QVERIFY(std::abs(mapCentre.x() - viewCentre.x()) <= 1 && std::abs(mapCentre.y() - viewCentre.y()) <= 1);
    QVERIFY(std::abs(h->value() - h->maximum() / 2) <= 1);

    // Either end of a bar shows that edge of the map at the view's edge.
    h->setValue(h->maximum());
    QCOMPARE(map->geometry().right(), view->rect().right());
    v->setValue(0);
    QCOMPARE(map->y(), 0);

    // Wider than the map: no horizontal bar, the map in the middle.
    const int side = map->width();
    w.resize(side + 300, side / 2);
    QTRY_VERIFY(w.centralWidget()->width() >= side + 300 - 2);
    QVERIFY(!h->isVisible());
    QVERIFY(v->isVisible());
    QCOMPARE(map->x(), (view->width() - side) / 2);
    QVERIFY(map->x() > 0);

    // Minimized: the locator is the caption; restored: the title and the
    // centred view come back.
    v->setValue(0);
    w.setWindowState(Qt::WindowMinimized);
    QTRY_COMPARE(w.windowTitle(), QString("JP83RG"));
    w.setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(w.windowTitle(), QString(" Vornel - V2.1 - "));
    QVERIFY(std::abs(v->value() - v->maximum() / 2) <= 1);
  }

  void statusBox() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget* box = W(w, "piclabel");
    QWidget* label = W(w, "lblinfo");
    QVERIFY(!box->isVisible());  // nothing to say yet

    w.SetStatus(QString("Meridians 42 %"));
    const QSize one = label->size();
    QCOMPARE(box->size(), one);
    w.SetStatus(QString("Mouse: 5000 km/ 37\u00B0\nLat: 1.00 N\nLon: 2.00 E"));
    QCOMPARE(box->size(), label->size());
    QVERIFY(label->height() > 2 * one.height() - 10);  // three lines
    QVERIFY(box->isVisible());
    // Above the view.
    QCOMPARE(w.centralWidget()->childAt(box->geometry().center()), label);
    // A text shown before gets its size again; a larger font fits it anew.
    w.SetStatus(QString("Meridians 42 %"));
    QCOMPARE(label->size(), one);
    QCOMPARE(box->size(), one);
    QFont larger = label->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    label->setFont(larger);
    w.SetStatus(QString("Meridians 42 %"));
    QVERIFY(label->width() > one.width() * 3 / 2);
    QCOMPARE(box->size(), label->size());

    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(w.Status(), QString());
    QVERIFY(!box->isVisible());
  }

  // A press anywhere on the map, any button: distance and bearing at the
  // scale in force; a run sets its own scale, a bitmap-like scale takes
  // over until the next run.
  void mouseReadout() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget* map = W(w, "picMapChild");
    // Before any run: the run's scale at the current range, +-24000 km.
    const int side = map->width();
    const QPoint at(side * 560 / 1000, side * 420 / 1000);
    auto km = [&](double range) {
      const double k = 2.4 * range / side;
      return std::make_pair((at.x() - side / 2.0) * k, (side / 2.0 - at.y()) * k);
    };
    const auto [x, y] = km(20000);
    QTest::mouseClick(map, Qt::RightButton, Qt::ShiftModifier, at);
    const QStringList lines = w.Status().split('\n');
    QCOMPARE(lines.first(), MouseLine(x, y));
    QCOMPARE(lines.size(), 3);
    if (side == 1000) QCOMPARE(lines.first(), QString("Mouse: 4800 km/ 37°"));

    // A scale set by a bitmap load takes over.
    w.Document().SetMapScale(RunMapScale(1000));
    QTest::mouseClick(map, Qt::LeftButton, {}, at);
    QCOMPARE(w.Status().split('\n').first(), MouseLine(km(1000).first, km(1000).second));

    // The next run scales the surface anew: its range, not the earlier scale.
    w.StartOrStopDrawing();
    QCOMPARE(w.Status(), QString());  // the run clears the status text
    QTest::mouseClick(map, Qt::LeftButton, {}, at);
    QCOMPARE(w.Status().split('\n').first(), MouseLine(x, y));

    // On an axis through home: nothing changes.
    w.SetStatus("kept");
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(side / 2, at.y()));
    QCOMPARE(w.Status(), QString("kept"));
  }

  // During a real run (stopped at its first checkpoint, where the window
  // processes events): only "&Stop" and "E&xit" are offered, the readout is
  // off, a "&Start" while the stopped run finishes does not nest a run, and
  // the map gets no meridians. Afterwards the commands come back and a
  // full run draws them.
  void stopDuringARun_data() {
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("&Stop") << false;
    QTest::newRow("Esc in the view") << true;
  }
  void stopDuringARun() {
    QFETCH(bool, byEsc);
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Red meridians, to find them; the heading lines would take their colour.
    w.Document().Settings().MeridianColor = 0x000000FF;
    w.Document().Settings().HeadingLines = 0;
    QAction* start = Act(w, "mnuStart");
    QWidget* view = W(w, "picMap");
    QWidget* map = W(w, "picMapChild");

    bool sawRun = false;
    QTimer::singleShot(0, &w, [&] {
      sawRun = true;
      QVERIFY(w.Document().Busy());
      QCOMPARE(start->text(), QString("&Stop"));
      QCOMPARE(EnabledCommands(w), (QStringList{"mnuStart", "mnuexit"}));
      QVERIFY(LaidOut(w.menuBar()));
      QVERIFY(w.Commands().SwitchedOn(Cmd::Save));  // on, though hidden in the menu that is off
      w.SetStatus("Meridians 0 %");
      QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 3, map->height() / 3));
      QCOMPARE(w.Status(), QString("Meridians 0 %"));
      if (byEsc) {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Escape);
      } else {
        start->trigger();
        QCOMPARE(start->text(), QString("&Start"));
        start->trigger();  // "&Start" again while the stopped run finishes
      }
      QVERIFY(!w.Document().Busy());
    });
    start->trigger();
    QVERIFY(sawRun);
    QCOMPARE(start->text(), QString("&Start"));
    QVERIFY(!w.Document().Busy());
    QCOMPARE(EnabledCommands(w), kAll);
    QVERIFY(LaidOut(w.menuBar()));
    for (Cmd c : {Cmd::File, Cmd::Print, Cmd::Settings, Cmd::DxPos, Cmd::Save}) QVERIFY(w.Commands().SwitchedOn(c));
    QCOMPARE(RedPixels(test::PictureImage(w.Document().Picture())), 0);

    start->trigger();
    QVERIFY(RedPixels(test::PictureImage(w.Document().Picture())) > 100);
    QCOMPARE(start->text(), QString("&Start"));
  }

  // Outside a run Esc only ends what counts as busy (a line-file reading).
  void escOutsideARun() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget* view = W(w, "picMap");
    w.Document().Run().Begin();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!w.Document().Busy());
    QCOMPARE(Act(w, "mnuStart")->text(), QString("&Start"));
  }

  // A run resizes the picture to the map window size; the layout takes it
  // up, the view shows the picture, and the run's range sets the readout.
  void runResizesTheSurface() {
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    w.resize(1000, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Document().Settings().MapWindowSize = 9000;
    w.Document().Settings().RangeKm = 1000;
    QWidget* map = W(w, "picMapChild");
    w.StartOrStopDrawing();

    const int side = Px(w, 9000);
    QCOMPARE(map->size(), QSize(side, side));
    QVERIFY(!Bar(w, "HScroll1")->isVisible());
    QCOMPARE(map->geometry().center().x(), W(w, "picMap")->rect().center().x());
    const QImage shown = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shown == test::PictureImage(w.Document().Picture()).convertToFormat(QImage::Format_RGB32));

    // A quarter of the side right of and above the centre: +-1200 km over
    // the side, so 600 km east and 600 km north.
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(side * 3 / 4, side / 4));
    QCOMPARE(w.Status().split('\n').first(),
             MouseLine((side * 3 / 4 - side / 2.0) * 2400 / side, (side / 2.0 - side / 4) * 2400 / side));
    if (side == 600) QCOMPARE(w.Status().split('\n').first(), QString("Mouse: 849 km/ 45°"));
  }

  // Every event's switching reaches the menu.
  void commandStatesReachTheMenu_data() {
    QTest::addColumn<QList<CmdEvent>>("events");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("run starts") << QList<CmdEvent>{CmdEvent::RunStarts} << QStringList{"mnuStart", "mnuexit"};
    QTest::newRow("bitmap loaded") << QList<CmdEvent>{CmdEvent::BitmapLoaded} << kAll;
    QStringList open = kAll;
    for (const char* off : {"mnuStart", "mnuLoadbmp", "mnupref"}) open.removeOne(off);
    QTest::newRow("page kept open") << QList<CmdEvent>{CmdEvent::BitmapLoaded, CmdEvent::PageKeptOpen} << open;
    QTest::newRow("range changed") << QList<CmdEvent>{CmdEvent::BitmapLoaded, CmdEvent::SettingsSavedRangeChanged}
                                   << QStringList{"mnuStart", "mnuFileAction", "mnuSave", "mnuLoadbmp", "mnuprint",
                                                  "mnupref", "mnuexit"};
  }
  void commandStatesReachTheMenu() {
    QFETCH(QList<CmdEvent>, events);
    QFETCH(QStringList, enabled);
    QTemporaryDir dir;
    auto s = Start(dir.path());
    frmMap& w = *s->w;
    for (CmdEvent e : events) w.ApplyCommandEvent(e);
    QCOMPARE(EnabledCommands(w), enabled);
    for (int i = 0; i < kCmdCount; ++i) QCOMPARE(w.CommandAction(Cmd(i))->isEnabled(), w.Commands().Enabled(Cmd(i)));
    w.SetCommandEnabled(Cmd::Start, true);
    QVERIFY(Act(w, "mnuStart")->isEnabled());
    w.SetCommandEnabled(Cmd::Save, false);
    QVERIFY(!Act(w, "mnuSave")->isEnabled());
  }

  // F1 shows the help file of the folder; without one the program's manual,
  // and only when neither is there a message naming the help file.
  void helpKey_data() {
    QTest::addColumn<bool>("helpFile");
    QTest::newRow("help file") << true;
    QTest::newRow("no help file") << false;
  }
  void helpKey() {
    QFETCH(bool, helpFile);
    QTemporaryDir dir;
    if (helpFile) QVERIFY(QFile(dir.filePath("vrnwin.hlp")).open(QIODevice::WriteOnly));
    auto s = std::make_unique<Started>();
    MapWindowOptions o;
    o.folder = dir.path();
    o.quitOnExit = false;
    QStringList opened;
    o.message = [&s](const QString& t) { s->messages << t; };
    o.openDocument = [&opened](const QString& path) {
      opened << path;
      return true;
    };
    s->w = std::make_unique<frmMap>(o);
    frmMap& w = *s->w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(W(w, "picMap"), Qt::Key_F1);
    const QString manual = QString::fromStdString(w.Places().manual);
    if (helpFile) {
      QCOMPARE(opened, QStringList{dir.filePath("vrnwin.hlp")});
    } else if (!manual.isEmpty()) {
      QVERIFY(manual.endsWith("vornel.html"));
      QCOMPARE(opened, QStringList{manual});
    } else {
      QCOMPARE(s->messages.size(), 1);
      QVERIFY2(s->messages[0].contains("vrnwin.hlp"), qPrintable(s->messages[0]));
    }
    if (!opened.isEmpty()) QVERIFY(s->messages.isEmpty());
  }
};

QTEST_MAIN(TestAppWindow)
#include "test_app_window.moc"
