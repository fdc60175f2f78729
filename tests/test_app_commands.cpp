#include <QTest>
#include <algorithm>

#include "app/commands.h"

using namespace vornel;

namespace {

// Commands are named by their menu captions, as the user reads them; the
// caption of each command is pinned by menuBarInOrder.
QString Caption(Cmd c) {
  for (const CommandInfo& info : kCommands)
    if (info.cmd == c) return QString::fromUtf8(info.caption);
  return QString();
}

const CommandInfo* FindCaption(const QString& caption) {
  for (const CommandInfo& info : kCommands)
    if (Caption(info.cmd) == caption) return &info;
  return nullptr;
}

QStringList Sorted(QStringList s) {
  std::sort(s.begin(), s.end());
  return s;
}

// A table whose commands all have handlers.
CommandTable AllBuilt() {
  CommandTable t;
  for (const CommandInfo& info : kCommands) t.SetBuilt(info.cmd);
  return t;
}

// The commands switched on, built or not.
QStringList SwitchedOn(const CommandTable& t) {
  QStringList s;
  for (const CommandInfo& info : kCommands)
    if (t.SwitchedOn(info.cmd)) s << Caption(info.cmd);
  return Sorted(s);
}

// What the user can choose: an available command on the bar, or one in
// the "&File" menu while "&File" itself is available.
QStringList Reachable(const CommandTable& t) {
  QStringList s;
  for (const CommandInfo& info : kCommands) {
    if (!t.Enabled(info.cmd)) continue;
    if (info.place == MenuPlace::FileMenu && !t.Enabled(Cmd::File)) continue;
    if (info.place == MenuPlace::MapMenu && !t.Enabled(Cmd::Map)) continue;
    s << Caption(info.cmd);
  }
  return Sorted(s);
}

const QStringList kMapMenu{"&Map",         "&Fit to window",   "&Actual size",    "&Grey line",      "Show &log...",
                           "Beam &headings...", "&Rotator...", "Turn &short path", "Turn l&ong path"};
const QStringList kOverlays{"Add &points", "Add &text", "Add pre&fix", "Add &lines"};
const QStringList kEverything{"&Start",    "&File",      "&Save as bmp", "&Load bmp", "Add &points", "Add pre&fix",
                              "Add &text", "Add &lines", "&Print",       "&DX pos",   "S&ettings",   "E&xit",
                              // added after the classic commands
                              "Save as P&NG", "&Map", "&Fit to window", "&Actual size", "&Grey line", "Show &log...",
                              "Beam &headings...", "&Rotator...", "Turn &short path", "Turn l&ong path"};

QStringList Without(const QStringList& all, const QStringList& gone) {
  QStringList s;
  for (const QString& c : all)
    if (!gone.contains(c)) s << c;
  return Sorted(s);
}

}  // namespace

Q_DECLARE_METATYPE(CmdEvent)

class TestAppCommands : public QObject {
  Q_OBJECT
 private slots:
  // The menu bar and the "&File" menu, in the order the user sees them.
  void menuBarInOrder_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("inFileMenu");
    const struct {
      const char *name, *caption;
      bool inFile;
    } rows[] = {
        {"mnuStart", "&Start", false},     {"mnuFile", "&File", false},     {"mnuSave", "&Save as bmp", true},
        {"mnuLoadbmp", "&Load bmp", true}, {"mnupnt", "Add &points", true}, {"mnupfx", "Add pre&fix", true},
        {"mnucty", "Add &text", true},     {"mnuline", "Add &lines", true}, {"mnuprint", "&Print", false},
        {"mnudxpos", "&DX pos", false},    {"mnupref", "S&ettings", false}, {"mnuexit", "E&xit", false},
    };
    int i = 0;
    for (const auto& r : rows) {
      QTest::newRow(r.name) << i << r.name << r.caption << r.inFile;
      ++i;
    }
  }
  void menuBarInOrder() {
    QFETCH(int, position);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    QFETCH(bool, inFileMenu);
    QCOMPARE(int(kCommands.size()), kCmdCount);
    const CommandInfo& info = kCommands[position];
    QCOMPARE(static_cast<int>(info.cmd), position);  // kCommands is indexed by Cmd
    QCOMPARE(QString::fromUtf8(info.objectName), objectName);
    QCOMPARE(QString::fromUtf8(info.caption), caption);
    QCOMPARE(info.place == MenuPlace::FileMenu, inFileMenu);
  }

  // The availability table, row by row: applied once to a table with
  // everything on and once to one with everything off, an event changes
  // exactly the commands of its row.
  void eventSwitchesExactlyItsCommands_data() {
    QTest::addColumn<CmdEvent>("event");
    QTest::addColumn<QStringList>("on");
    QTest::addColumn<QStringList>("off");
    QTest::newRow("start-up") << CmdEvent::StartUp << QStringList{}
                              << (kOverlays + QStringList{"&DX pos", "&Save as bmp", "Save as P&NG"});
    QTest::newRow("run starts") << CmdEvent::RunStarts << (kOverlays + QStringList{"&Save as bmp", "Save as P&NG"})
                                << QStringList{"&File", "&Print", "S&ettings", "&DX pos", "&Map"};
    QTest::newRow("run ends") << CmdEvent::RunEnds << QStringList{"&File", "&Print", "S&ettings", "&DX pos", "&Map"}
                              << QStringList{};
    QTest::newRow("bitmap loaded") << CmdEvent::BitmapLoaded
                                   << (kOverlays + QStringList{"&DX pos", "&Save as bmp", "Save as P&NG"})
                                   << QStringList{};
    QTest::newRow("settings saved, range changed")
        << CmdEvent::SettingsSavedRangeChanged << QStringList{} << (kOverlays + QStringList{"&DX pos"});
    QTest::newRow("page kept open") << CmdEvent::PageKeptOpen << QStringList{} << QStringList{"&Start"};
  }
  void eventSwitchesExactlyItsCommands() {
    QFETCH(CmdEvent, event);
    QFETCH(QStringList, on);
    QFETCH(QStringList, off);
    for (const QString& c : on + off) QVERIFY2(FindCaption(c), qPrintable(c));

    CommandTable allOn = AllBuilt();
    allOn.Apply(event);
    QCOMPARE(SwitchedOn(allOn), Without(kEverything, off));

    CommandTable allOff = AllBuilt();
    for (const CommandInfo& info : kCommands) allOff.Set(info.cmd, false);
    allOff.Apply(event);
    QCOMPARE(SwitchedOn(allOff), Sorted(on));
  }

  // What the user can choose after a sequence of events from start-up.
  void sessions_data() {
    using Events = QList<CmdEvent>;
    QTest::addColumn<Events>("events");
    QTest::addColumn<QStringList>("reachable");
    const QStringList noMap = QStringList{"&Start", "&File", "&Load bmp", "&Print", "S&ettings", "E&xit"} + kMapMenu;
    QTest::newRow("no map yet") << Events{CmdEvent::StartUp} << noMap;
    // "&File" is off during a run, so its switched-on items cannot be reached.
    QTest::newRow("drawing") << Events{CmdEvent::StartUp, CmdEvent::RunStarts} << QStringList{"&Start", "E&xit"};
    QTest::newRow("map drawn") << Events{CmdEvent::StartUp, CmdEvent::RunStarts, CmdEvent::RunEnds} << kEverything;
    QTest::newRow("bitmap loaded at start") << Events{CmdEvent::StartUp, CmdEvent::BitmapLoaded} << kEverything;
    QTest::newRow("range changed after a run")
        << Events{CmdEvent::StartUp, CmdEvent::RunStarts, CmdEvent::RunEnds, CmdEvent::SettingsSavedRangeChanged}
        << Without(kEverything, kOverlays + QStringList{"&DX pos"});
    QTest::newRow("range changed before any map")
        << Events{CmdEvent::StartUp, CmdEvent::SettingsSavedRangeChanged} << noMap;
    QTest::newRow("bitmap loaded after the range changed")
        << Events{CmdEvent::StartUp, CmdEvent::RunStarts, CmdEvent::RunEnds, CmdEvent::SettingsSavedRangeChanged,
                  CmdEvent::BitmapLoaded}
        << kEverything;
    QTest::newRow("redrawn after the range changed")
        << Events{CmdEvent::StartUp,   CmdEvent::RunStarts, CmdEvent::RunEnds, CmdEvent::SettingsSavedRangeChanged,
                  CmdEvent::RunStarts, CmdEvent::RunEnds}
        << kEverything;
    QTest::newRow("printed page kept open")
        << Events{CmdEvent::StartUp, CmdEvent::RunStarts, CmdEvent::RunEnds, CmdEvent::PageKeptOpen}
        << Without(kEverything, {"&Start"});
  }
  void sessions() {
    QFETCH(QList<CmdEvent>, events);
    QFETCH(QStringList, reachable);
    CommandTable t = AllBuilt();
    for (CmdEvent e : events) t.Apply(e);
    QCOMPARE(Reachable(t), Sorted(reachable));
  }

  // Leaving the eject state has no event of its own: the command is set.
  void setSwitchesOneCommand() {
    CommandTable t = AllBuilt();
    t.Apply(CmdEvent::PageKeptOpen);
    QVERIFY(!t.Enabled(Cmd::Start));
    t.Set(Cmd::Start, true);
    QCOMPARE(Reachable(t), Sorted(kEverything));
  }

  // A command without a handler stays unavailable whatever the events
  // switch; the switching is kept and applies once it is built.
  void unbuiltCommandsStayUnavailable() {
    CommandTable t;
    t.SetBuilt(Cmd::Start);
    t.SetBuilt(Cmd::File);
    t.Apply(CmdEvent::StartUp);
    t.Apply(CmdEvent::BitmapLoaded);
    QCOMPARE(Reachable(t), Sorted({"&Start", "&File"}));
    QCOMPARE(SwitchedOn(t), Sorted(kEverything));
    t.SetBuilt(Cmd::Save);
    QCOMPARE(Reachable(t), Sorted({"&Start", "&File", "&Save as bmp"}));
  }
};

QTEST_APPLESS_MAIN(TestAppCommands)
#include "test_app_commands.moc"
