#include <QTest>

#include "app/commands.h"

using namespace vornel;

namespace {

using CmdSet = QList<Cmd>;

CmdSet All() {
  CmdSet s;
  for (int i = 0; i < kCmdCount; ++i) s << static_cast<Cmd>(i);
  return s;
}

CmdSet EnabledOf(const CommandTable& t) {
  CmdSet s;
  for (Cmd c : All())
    if (t.Enabled(c)) s << c;
  return s;
}

CmdSet Without(CmdSet s, const CmdSet& gone) {
  for (Cmd c : gone) s.removeAll(c);
  return s;
}

const CmdSet kOverlays{Cmd::AddPoints, Cmd::AddText, Cmd::AddPrefix, Cmd::AddLines};

}  // namespace

Q_DECLARE_METATYPE(CmdEvent)

class TestAppCommands : public QObject {
  Q_OBJECT
 private slots:
  // Each event's lists, applied once to a table with everything on and
  // once to one with everything off: exactly the listed commands change.
  void eventSwitchesExactlyItsCommands_data() {
    QTest::addColumn<CmdEvent>("event");
    QTest::addColumn<CmdSet>("on");
    QTest::addColumn<CmdSet>("off");
    QTest::newRow("start-up") << CmdEvent::StartUp << CmdSet{}
                              << (kOverlays + CmdSet{Cmd::DxPos, Cmd::Save});
    QTest::newRow("run starts") << CmdEvent::RunStarts << (kOverlays + CmdSet{Cmd::Save})
                                << CmdSet{Cmd::File, Cmd::Print, Cmd::Settings, Cmd::DxPos};
    QTest::newRow("run ends") << CmdEvent::RunEnds << CmdSet{Cmd::File, Cmd::Print, Cmd::Settings, Cmd::DxPos}
                              << CmdSet{};
    QTest::newRow("bitmap loaded") << CmdEvent::BitmapLoaded << (kOverlays + CmdSet{Cmd::DxPos, Cmd::Save})
                                   << CmdSet{};
    QTest::newRow("range saved") << CmdEvent::SettingsSavedRangeChanged << CmdSet{}
                                 << (kOverlays + CmdSet{Cmd::DxPos});
    QTest::newRow("page kept open") << CmdEvent::PageKeptOpen << CmdSet{} << CmdSet{Cmd::Start};
  }
  void eventSwitchesExactlyItsCommands() {
    QFETCH(CmdEvent, event);
    QFETCH(CmdSet, on);
    QFETCH(CmdSet, off);

    CommandTable allOn;
    allOn.Apply(event);
    QCOMPARE(EnabledOf(allOn), Without(All(), off));

    CommandTable allOff;
    for (Cmd c : All()) allOff.Set(c, false);
    allOff.Apply(event);
    CmdSet expectOn = on;
    std::sort(expectOn.begin(), expectOn.end());
    QCOMPARE(EnabledOf(allOff), expectOn);
  }

  // A session: start, draw, save settings with a new range, draw again.
  void sessionSequence() {
    CommandTable t;
    t.Apply(CmdEvent::StartUp);
    QCOMPARE(EnabledOf(t), (CmdSet{Cmd::Start, Cmd::File, Cmd::LoadBmp, Cmd::Print, Cmd::Settings, Cmd::Exit}));
    t.Apply(CmdEvent::RunStarts);
    // "&File" is off during the run, so its open items cannot be reached.
    QVERIFY(!t.Enabled(Cmd::File));
    QVERIFY(t.Enabled(Cmd::Start) && t.Enabled(Cmd::Exit));
    t.Apply(CmdEvent::RunEnds);
    QCOMPARE(EnabledOf(t), All());
    t.Apply(CmdEvent::SettingsSavedRangeChanged);
    QCOMPARE(EnabledOf(t), Without(All(), kOverlays + CmdSet{Cmd::DxPos}));
    t.Apply(CmdEvent::BitmapLoaded);
    QCOMPARE(EnabledOf(t), All());
  }
};

QTEST_APPLESS_MAIN(TestAppCommands)
#include "test_app_commands.moc"
