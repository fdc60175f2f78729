#include <QMap>
#include <QSet>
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
// What is drawn onto a map: available only while there is one.
const QStringList kOverlays{"Add &points", "Add &text", "Add pre&fix", "Add l&ines", "Show &log..."};
const QStringList kEverything{"&Start",    "&File",      "&Save as bmp", "&Load bmp", "Add &points", "Add pre&fix",
                              "Add &text", "Add l&ines", "&Print",       "&DX pos",   "S&ettings",   "E&xit",
                              // added after the classic commands
                              "Save as P&NG", "&Map", "&Fit to window", "&Actual size", "&Grey line", "Show &log...",
                              "Beam &headings...", "&Rotator...", "Turn &short path", "Turn l&ong path"};

QStringList Without(const QStringList& all, const QStringList& gone) {
  QStringList s;
  for (const QString& c : all)
    if (!gone.contains(c)) s << c;
  return Sorted(s);
}

// The access key of a caption: the character after a lone '&', in upper
// case ("&&" is a plain ampersand).
QChar AccessKey(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return caption[i + 1].toUpper();
    ++i;
  }
  return QChar();
}

// A state the menus can be in: the table, and what decides the captions
// of the start and print commands.
struct MenuState {
  CommandTable table = AllBuilt();
  bool running = false;   // "&Start" reads "&Stop"
  bool printing = false;  // the run is a print run
  bool pageOpen = false;  // "&Print" reads "&Eject"
  QString path;           // the events that led here, for the failure text

  QString Caption(const CommandInfo& info) const {
    if (info.cmd == Cmd::Start && running) return "&Stop";
    if (info.cmd == Cmd::Print && pageOpen) return "&Eject";
    return QString::fromUtf8(info.caption);
  }
  QString Key() const {
    QString k = QString("%1%2%3").arg(running).arg(printing).arg(pageOpen);
    for (const CommandInfo& info : kCommands) k += table.Enabled(info.cmd) ? '1' : '0';
    return k;
  }
  // The user can choose it: available, in an available menu.
  bool Can(Cmd c) const {
    for (const CommandInfo& info : kCommands) {
      if (info.cmd != c) continue;
      if (info.place == MenuPlace::FileMenu && !table.Enabled(Cmd::File)) return false;
      if (info.place == MenuPlace::MapMenu && !table.Enabled(Cmd::Map)) return false;
    }
    return table.Enabled(c);
  }
  MenuState After(std::initializer_list<CmdEvent> events, const char* what) const {
    MenuState next = *this;
    for (CmdEvent e : events) next.table.Apply(e);
    next.path += QString(" > ") + what;
    return next;
  }
  // Every state one choice (or the end of a run) leads to.
  QList<MenuState> Next() const {
    QList<MenuState> out;
    if (running) {
      MenuState ended = After({CmdEvent::RunEnds}, "run ends");
      ended.running = ended.printing = false;
      out << ended;
      if (printing) {
        MenuState kept = After({CmdEvent::PageKeptOpen, CmdEvent::RunEnds}, "page kept open");
        kept.running = kept.printing = false;
        kept.pageOpen = true;
        out << kept;
      }
      return out;
    }
    if (Can(Cmd::Start)) {
      MenuState run = After({CmdEvent::RunStarts}, "start");
      run.running = true;
      out << run;
    }
    if (Can(Cmd::Print) && pageOpen) {
      MenuState ejected = After({CmdEvent::PageEjected}, "eject");
      ejected.pageOpen = false;
      out << ejected;
    } else if (Can(Cmd::Print)) {
      MenuState print = After({CmdEvent::RunStarts}, "print");
      print.running = print.printing = true;
      out << print;
    }
    if (Can(Cmd::LoadBmp)) out << After({CmdEvent::BitmapLoaded}, "load bitmap");
    if (Can(Cmd::Settings)) out << After({CmdEvent::SettingsSavedRangeChanged}, "range saved");
    return out;
  }
};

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
        {"mnucty", "Add &text", true},     {"mnuline", "Add l&ines", true}, {"mnuprint", "&Print", false},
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
    QTest::newRow("page kept open") << CmdEvent::PageKeptOpen << QStringList{}
                                    << QStringList{"&Start", "&Load bmp", "S&ettings"};
    QTest::newRow("page ejected") << CmdEvent::PageEjected << QStringList{"&Start", "&Load bmp", "S&ettings"}
                                  << QStringList{};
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
    const QStringList noMap =
        QStringList{"&Start", "&File", "&Load bmp", "&Print", "S&ettings", "E&xit"} + Without(kMapMenu, kOverlays);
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
    // No new map under the open page, and "&Eject" has the settings' key.
    QTest::newRow("printed page kept open")
        << Events{CmdEvent::StartUp, CmdEvent::RunStarts, CmdEvent::PageKeptOpen, CmdEvent::RunEnds}
        << Without(kEverything, {"&Start", "&Load bmp", "S&ettings"});
    QTest::newRow("printed page ejected")
        << Events{CmdEvent::StartUp, CmdEvent::RunStarts, CmdEvent::PageKeptOpen, CmdEvent::RunEnds,
                  CmdEvent::PageEjected}
        << kEverything;
  }
  void sessions() {
    QFETCH(QList<CmdEvent>, events);
    QFETCH(QStringList, reachable);
    CommandTable t = AllBuilt();
    for (CmdEvent e : events) t.Apply(e);
    QCOMPARE(Reachable(t), Sorted(reachable));
  }

  // Set switches one command back on, whatever event took it away.
  void setSwitchesOneCommand() {
    CommandTable t = AllBuilt();
    t.Apply(CmdEvent::PageKeptOpen);
    QVERIFY(!t.Enabled(Cmd::Start));
    t.Set(Cmd::Start, true);
    QCOMPARE(Reachable(t), Without(kEverything, {"&Load bmp", "S&ettings"}));
  }

  // In every state the user can bring the menus into, no access key
  // belongs to two available commands of one menu (the bar, "&File",
  // "&Map"): a key press then does one thing. Items of a menu that is off
  // count too, as they are there once it is on.
  void accessKeysAreUniqueInEveryState() {
    MenuState first = MenuState().After({CmdEvent::StartUp}, "start-up");
    QList<MenuState> todo{first};
    QSet<QString> seen{first.Key()};
    bool sawPageOpen = false, sawRun = false;
    while (!todo.isEmpty()) {
      const MenuState st = todo.takeFirst();
      sawPageOpen = sawPageOpen || st.pageOpen;
      sawRun = sawRun || st.running;
      for (MenuPlace place : {MenuPlace::Bar, MenuPlace::FileMenu, MenuPlace::MapMenu}) {
        QMap<QChar, QString> owner;
        for (const CommandInfo& info : kCommands) {
          if (info.place != place || !st.table.Enabled(info.cmd)) continue;
          const QString caption = st.Caption(info);
          const QChar key = AccessKey(caption);
          QVERIFY2(!key.isNull(), qPrintable(caption + " has no access key"));
          QVERIFY2(!owner.contains(key), qPrintable(QString("%1 and %2 share %3 after%4")
                                                         .arg(owner.value(key), caption, QString(key), st.path)));
          owner.insert(key, caption);
        }
      }
      for (const MenuState& next : st.Next())
        if (!seen.contains(next.Key())) {
          seen.insert(next.Key());
          todo << next;
        }
    }
    QVERIFY(sawPageOpen && sawRun);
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
