#include <QTest>

#include "app/print_flow.h"
#include "render/title_block.h"
#include "recording_surface.h"

using namespace vornel;

namespace {

// The window's side of the print flow: carries out every step the way the
// main window does and counts what happened.
struct WindowModel {
  PrintFlow flow;
  CommandTable commands;
  QString caption = kPrintCaption;
  int printToo = 0;
  int runs = 0, titleBlocks = 0, jobsEnded = 0;
  QStringList questions;
  bool ignored = false;  // the last event did not apply

  void Carry(const PrintStep& s) {
    ignored = s.Empty();
    if (s.ask == PrintQuestion::Redraw) questions << "redraw";
    if (s.ask == PrintQuestion::Eject) questions << "eject";
    if (s.printToo >= 0) printToo = s.printToo;
    runs += s.startRun;
    titleBlocks += s.drawTitleBlock;
    jobsEnded += s.endJob;
    if (!s.printCaption.empty()) caption = QString::fromStdString(s.printCaption);
    if (s.commands) commands.Apply(*s.commands);
  }
  // Events by letter: P print command, R+/R- redraw answer, C the run's
  // print hook, E+/E- eject answer (Yes: add more), F printer failure.
  void Play(const QString& events) {
    for (const QString& e : events.split(' ', Qt::SkipEmptyParts)) {
      if (e == "P") Carry(flow.OnPrintCommand());
      else if (e == "R+") Carry(flow.OnRedrawAnswer(true));
      else if (e == "R-") Carry(flow.OnRedrawAnswer(false));
      else if (e == "C") Carry(flow.OnRunCompletion());
      else if (e == "E+") Carry(flow.OnEjectAnswer(true));
      else if (e == "E-") Carry(flow.OnEjectAnswer(false));
      else if (e == "F") Carry(flow.OnFailure());
      else QFAIL(qPrintable("unknown event " + e));
      QCOMPARE(flow.PrintToo(), printToo);  // the flow and the window agree
    }
  }
};

}  // namespace

Q_DECLARE_METATYPE(PrintState)

class TestAppPrint : public QObject {
  Q_OBJECT
 private slots:
  void titleBlockPositions_data() {
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<double>("range");
    QTest::addColumn<QList<double>>("tops");  // in R
    QTest::newRow("portrait") << true << 20000.0 << QList<double>{1.3, 1.2, 1.15};
    QTest::newRow("landscape") << false << 20000.0 << QList<double>{0.9, 0.8, 0.75};
    QTest::newRow("portrait, small range") << true << 500.0 << QList<double>{1.3, 1.2, 1.15};
    QTest::newRow("landscape, small range") << false << 500.0 << QList<double>{0.9, 0.8, 0.75};
  }
  void titleBlockPositions() {
    QFETCH(bool, portrait);
    QFETCH(double, range);
    QFETCH(QList<double>, tops);
    std::vector<TitleItem> items = TitleBlockItems(portrait, range, 63.27, 17.46);
    QCOMPARE(items.size(), size_t(3));
    QCOMPARE(QString::fromStdString(items[0].text), QString("Vornel"));
    QCOMPARE(QString::fromStdString(items[1].text), QString("Center at Lat: 63.27 N  Lon: 17.46 E"));
    QCOMPARE(QString::fromStdString(items[2].text), QString(kCreditLine));
    const double sizes[] = {18, 10, 10};
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(QString::fromStdString(items[i].font), QString("Arial"));
      QCOMPARE(items[i].sizePoints, sizes[i]);
      QCOMPARE(items[i].centreX, 0.0);
      QCOMPARE(items[i].top, tops[i] * range);
    }

    // On a page of that shape the lines are written centred on x = 0 with
    // their top at those heights, in black.
    test::RecordingSurface page(portrait ? 1000 : 1400, portrait ? 1400 : 1000);
    page.SetScale(-1.2 * range, 1.2 * range, 1.2 * range, -1.2 * range);
    page.SetForeColor(0x00FF00FF);
    page.SetFontTransparent(false);
    DrawTitleBlock(page, range, 63.27, 17.46);
    std::vector<test::Op> texts = page.Of(test::Op::Text);
    QCOMPARE(texts.size(), size_t(3));
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(QString::fromStdString(texts[i].text), QString::fromStdString(items[i].text));
      QCOMPARE(texts[i].y1, tops[i] * range);
      QVERIFY(qAbs(texts[i].x1 + page.TextWidth(texts[i].text) / 2) < 1e-9 * range);
      QCOMPARE(texts[i].fontSize, sizes[i]);
      QCOMPARE(texts[i].color, 0);
      QVERIFY(texts[i].transparent);  // no box over the map (inside the rim on a landscape page)
    }
  }

  void titleBlockSouthWest() {
    std::vector<TitleItem> items = TitleBlockItems(true, 1000, -33.5, -70.25);
    QCOMPARE(QString::fromStdString(items[1].text), QString("Center at Lat: 33.50 S  Lon: 70.25 W"));
  }

  void pageOrientation() {
    QVERIFY(IsPortraitPage(1000, 1400));
    QVERIFY(IsPortraitPage(1000, 1000));  // square counts as portrait
    QVERIFY(!IsPortraitPage(1400, 1000));
  }

  void printFlow_data() {
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("titleBlocks");
    QTest::addColumn<int>("jobsEnded");
    QTest::addColumn<PrintState>("state");
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<QString>("caption");
    const QStringList re{"redraw"}, both{"redraw", "eject"};
    QTest::newRow("cancelled") << "P R-" << re << 0 << 0 << 0 << PrintState::Idle << true << "&Print";
    QTest::newRow("printing") << "P R+" << re << 1 << 0 << 0 << PrintState::Printing << true << "&Print";
    QTest::newRow("eject question") << "P R+ C" << both << 1 << 1 << 0 << PrintState::AskingEject << true
                                    << "&Print";
    QTest::newRow("ejected at once") << "P R+ C E-" << both << 1 << 1 << 1 << PrintState::Idle << true << "&Print";
    QTest::newRow("page kept open") << "P R+ C E+" << both << 1 << 1 << 0 << PrintState::PageOpen << false
                                    << "&Eject";
    QTest::newRow("eject command") << "P R+ C E+ P" << both << 1 << 1 << 1 << PrintState::Idle << true
                                   << "&Print";
    QTest::newRow("print again after eject")
        << "P R+ C E+ P P R+ C E-" << (both + both) << 2 << 2 << 2 << PrintState::Idle << true << "&Print";
    QTest::newRow("failure while printing") << "P R+ F" << re << 1 << 0 << 1 << PrintState::Idle << true
                                            << "&Print";
    QTest::newRow("failure with page open") << "P R+ C E+ F" << both << 1 << 1 << 1 << PrintState::Idle << true
                                            << "&Print";
    QTest::newRow("failure while asking") << "P F" << re << 0 << 0 << 0 << PrintState::Idle << true << "&Print";
    // A run of "&Start" reaches the print hook too; it prints nothing.
    QTest::newRow("plain run") << "C" << QStringList{} << 0 << 0 << 0 << PrintState::Idle << true << "&Print";
  }
  void printFlow() {
    QFETCH(QString, events);
    QFETCH(QStringList, questions);
    QFETCH(int, runs);
    QFETCH(int, titleBlocks);
    QFETCH(int, jobsEnded);
    QFETCH(PrintState, state);
    QFETCH(bool, startOn);
    QFETCH(QString, caption);
    WindowModel w;
    w.Play(events);
    QCOMPARE(w.questions, questions);
    QCOMPARE(w.runs, runs);
    QCOMPARE(w.titleBlocks, titleBlocks);
    QCOMPARE(w.jobsEnded, jobsEnded);
    QCOMPARE(w.flow.State(), state);
    QCOMPARE(w.commands.SwitchedOn(Cmd::Start), startOn);
    QCOMPARE(w.caption, caption);
  }

  // Events out of turn change nothing.
  void eventsOutOfTurn_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("event");
    QTest::newRow("answer without question") << "" << "R+";
    QTest::newRow("eject answer while idle") << "" << "E+";
    QTest::newRow("print during the run") << "P R+" << "P";
    QTest::newRow("second completion") << "P R+ C" << "C";
    QTest::newRow("redraw answer to eject question") << "P R+ C" << "R+";
    QTest::newRow("completion with page open") << "P R+ C E+" << "C";
    QTest::newRow("failure while idle") << "" << "F";
  }
  void eventsOutOfTurn() {
    QFETCH(QString, before);
    QFETCH(QString, event);
    WindowModel w;
    w.Play(before);
    const PrintState state = w.flow.State();
    w.Play(event);
    QVERIFY(w.ignored);
    QCOMPARE(w.flow.State(), state);
  }
};

QTEST_GUILESS_MAIN(TestAppPrint)
#include "test_app_print.moc"
