#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QFrame>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "dx/toolbar.h"
#include "tests/toolbar_controls.h"
#include "geo/constants.h"
#include "settings/record.h"

using namespace vornel;

namespace {

// Records what the toolbar asks of the map.
class FakeHost : public DxHost {
 public:
  DxHome Home() const override {
    const SettingsRecord s;
    return DxHome{static_cast<float>(s.CenterLat * RadPerDeg), static_cast<float>(s.CenterLon * RadPerDeg), true};
  }
  std::string HomeLocator() const override { return "JP83RG"; }
  bool Busy() const override { return busy; }
  void DrawDxPath(double lat, double lon) override { paths << QPointF(lat, lon); }
  void OpenWholeGlobe() override { ++wholeGlobe; }
  void ShowStatus(const std::string& text) override { status = QString::fromStdString(text); }
  void KeepLine() override { ++kept; }
  void ToolbarClosing() override { ++closing; }
  void RefreshMain() override { ++refreshed; }
  void SetLongPath(bool on) override { longPath << on; }

  bool busy = false;
  QList<QPointF> paths;
  QString status = "untouched";
  int wholeGlobe = 0, kept = 0, closing = 0, refreshed = 0;
  QList<bool> longPath;
};

const QByteArray kList =
    "JA,Japan,36.40,138.38\n"
    "JD1,Ogasawara,27.05,142.20\n"
    "JT,Mongolia,46.77,102.17\n"
    "ZL,New Zealand,-41.83,173.27\n";

const QByteArray kCountries =
    "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
    "    DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR,Y2;\n"
    "Hawaii:                   31:  61:  OC:   21.12:   157.48:    10.0:  KH6:\n"
    "    AH6,AH7,KH6,KH7,NH6,NH7,WH6,WH7;\n";

struct Fixture {
  // `withCountries`: a country file "cty.dat" beside the prefix list.
  explicit Fixture(bool withCountries = false) {
    QFile f(dir.filePath("prefix.dat"));
    if (f.open(QIODevice::WriteOnly)) f.write(kList);
    f.close();
    if (withCountries) {
      QFile c(dir.filePath("cty.dat"));
      if (c.open(QIODevice::WriteOnly)) c.write(kCountries);
    }
    main.resize(400, 300);
    toolbar = new Toolbar(&main, host, dir.path().toStdString());
  }
  QTemporaryDir dir;
  QWidget main;
  FakeHost host;
  Toolbar* toolbar;
};

}  // namespace

class TestDxToolbar : public QObject {
  Q_OBJECT
 private slots:
  void loadsHiddenAsOwnedToolWindow() {
    Fixture fx;
    Toolbar& tb = *fx.toolbar;
    QVERIFY(tb.isHidden());
    QCOMPARE(tb.parentWidget(), &fx.main);
    QVERIFY(tb.isWindow());
    QVERIFY(tb.windowFlags() & Qt::Tool);
    QVERIFY(tb.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(test::PrefixBox(tb)->count(), 4);
    QCOMPARE(test::PrefixBox(tb)->itemText(0), QString("JA          "));
    QCOMPARE(test::PrefixBox(tb)->currentIndex(), -1);
    QVERIFY(test::PrefixBox(tb)->isEditable());
    QVERIFY(QFile::exists(fx.dir.filePath("pfx.tmp")));
    QVERIFY(tb.LoadProblem().empty());
    QCOMPARE(test::CaptionOf(tb)->text(), QString("DX position"));
    QCOMPARE(test::KeepLineButton(tb)->text(), QString("Keep line"));
    // First placement at 4500 x 1230 twips.
    QCOMPARE(tb.pos(), QPoint(TwipsToPixelsX(&tb, 4500), TwipsToPixelsY(&tb, 1230)));
  }

  void minimumSizeAndCaptionStrip() {
    Fixture fx;
    Toolbar& tb = *fx.toolbar;
    tb.show();
    const QSize min = tb.MinimumSize();
    QCOMPARE(min, QSize(test::FrameOf(tb)->width() + 8, test::ClosePictureOf(tb)->height() + test::FrameOf(tb)->height() + 8));
    tb.resize(min.width() / 2, min.height() / 2);
    QCOMPARE(tb.size(), min);
    for (int w : {min.width(), min.width() + 120}) {
      tb.resize(w, min.height() + 10);
      QCOMPARE(test::CaptionOf(tb)->x() + test::CaptionOf(tb)->width(), tb.width() + 1);
    }
    QCOMPARE(test::ClosePictureOf(tb)->geometry(), QRect(-1, -1, 15, 15));
    QCOMPARE(test::CaptionOf(tb)->geometry().topLeft(), QPoint(13, -1));
    QCOMPARE(test::CaptionOf(tb)->height(), test::ClosePictureOf(tb)->height());
  }

  void typeAheadAndEnter() {
    Fixture fx;
    Toolbar& tb = *fx.toolbar;
    tb.show();
    QTest::keyClicks(test::PrefixBox(tb), "jt");
    QCOMPARE(test::PrefixBox(tb)->currentIndex(), 2);
    QCOMPARE(test::PrefixBox(tb)->currentText(), QString("JT          "));
    QCOMPARE(fx.host.status, QString("jt"));
    QVERIFY(fx.host.paths.isEmpty());
    QTest::keyClick(test::PrefixBox(tb), Qt::Key_Escape);
    QCOMPARE(fx.host.status, QString());
    QTest::keyClicks(test::PrefixBox(tb), "ja");
    QCOMPARE(test::PrefixBox(tb)->currentIndex(), 0);
    QTest::keyClick(test::PrefixBox(tb), Qt::Key_Return);
    QCOMPARE(fx.host.paths, QList<QPointF>{QPointF(36.40f, 138.38f)});
    QCOMPARE(fx.host.status, QString::fromUtf8("36.40 N / 138.38 E\n7771 Km\r47°\nJapan\nLong path: 32261 Km / 227°"));
    QCOMPARE(test::LocatorBox(tb)->text(), QString("PM96EJ"));
    QCOMPARE(tb.TypedPrefix(), std::string());
    QCOMPARE(test::PrefixBox(tb)->count(), 4);  // Enter adds nothing to the list
    // Down arrow chooses the next entry.
    QTest::keyClick(test::PrefixBox(tb), Qt::Key_Down);
    QCOMPARE(fx.host.paths.size(), 2);
    QCOMPARE(fx.host.paths.last(), QPointF(27.05f, 142.20f));
    QVERIFY(fx.host.status.contains("\nOgasawara\nLong path: "));
  }

  void backspaceWithNothingTypedChoosesFirst() {
    Fixture fx;
    Toolbar& tb = *fx.toolbar;
    tb.show();
    QTest::keyClicks(test::PrefixBox(tb), "zl");
    QTest::keyClick(test::PrefixBox(tb), Qt::Key_Backspace);
    QCOMPARE(tb.TypedPrefix(), std::string("z"));
    QCOMPARE(fx.host.status, QString());
    QCOMPARE(test::PrefixBox(tb)->currentIndex(), 3);
    QTest::keyClick(test::PrefixBox(tb), Qt::Key_Backspace);
    QVERIFY(fx.host.paths.isEmpty());
    QTest::keyClick(test::PrefixBox(tb), Qt::Key_Backspace);
    QCOMPARE(test::PrefixBox(tb)->currentIndex(), 0);
    QCOMPARE(fx.host.paths.size(), 1);
    QVERIFY(fx.host.status.contains("\nJapan\nLong path: "));
  }

  void locatorEntry_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("paths");
    QTest::newRow("small letters shown in capitals") << "pm96ej" << true << "PM96EJ" << 1;
    QTest::newRow("left by the focus") << "pm96ej" << false << "PM96EJ" << 1;
    QTest::newRow("home locator") << "jp83rg" << true << "" << 0;
    QTest::newRow("four characters") << "jo65" << false << "jo65" << 0;
    QTest::newRow("invalid") << "zz99zz" << true << "" << 0;
  }
  void locatorEntry() {
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(QString, shown);
    QFETCH(int, paths);
    Fixture fx;
    Toolbar& tb = *fx.toolbar;
    tb.show();
    QTest::keyClicks(test::PrefixBox(tb), "jt");
    QTest::keyClicks(test::LocatorBox(tb), typed);
    if (byEnter) {
      QTest::keyClick(test::LocatorBox(tb), Qt::Key_Return);
    } else {
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(test::LocatorBox(tb), &out);
    }
    QCOMPARE(test::LocatorBox(tb)->text(), shown);
    QCOMPARE(fx.host.paths.size(), paths);
    QCOMPARE(test::PrefixBox(tb)->currentText(), QString());
    if (paths) {
      QCOMPARE(fx.host.wholeGlobe, 1);
      // Position, distance and bearing on three lines, no place name; the
      // long path below.
      const QStringList lines = fx.host.status.split('\n');
      QCOMPARE(lines.size(), 3);
      QVERIFY(lines[1].endsWith(QString::fromUtf8("\r47°")));
      QCOMPARE(lines[2], QString::fromUtf8("Long path: 32261 Km / 227°"));
    } else {
      QCOMPARE(fx.host.status, QString());
    }
  }

  // With the country file a call sign typed into the locator box names
  // its country; locators and texts that are no call keep their rules.
  void callEntry_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QPointF>("path");  // (0, 0): none
    QTest::addColumn<QString>("nameLine");
    QTest::newRow("call") << "dl1abc" << true << "DL1ABC" << QPointF(51, 10) << "Fed. Rep. of Germany, CQ 14, ITU 28";
    QTest::newRow("call with a prefix, left by the focus")
        << "k1abc/kh6" << false << "K1ABC/KH6" << QPointF(21.12, -157.48) << "Hawaii, CQ 31, ITU 61";
    QTest::newRow("maritime mobile") << "dl1abc/mm" << true << "dl1abc/mm" << QPointF()
                                     << "DL1ABC/MM: /MM is maritime mobile, in no country";
    QTest::newRow("unknown call") << "zz9zz" << true << "zz9zz" << QPointF()
                                  << "ZZ9ZZ: no prefix of the country file begins ZZ9ZZ";
    QTest::newRow("locator first") << "pm96ej" << true << "PM96EJ" << QPointF(36.395833, 138.375) << "";
    QTest::newRow("short locator") << "jo65" << true << "jo65" << QPointF() << "";
  }
  void callEntry() {
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(QString, shown);
    QFETCH(QPointF, path);
    QFETCH(QString, nameLine);
    Fixture fx(true);
    Toolbar& tb = *fx.toolbar;
    QVERIFY2(tb.CountryProblem().empty(), tb.CountryProblem().c_str());
    tb.show();
    QTest::keyClicks(test::LocatorBox(tb), typed);
    if (byEnter) {
      QTest::keyClick(test::LocatorBox(tb), Qt::Key_Return);
    } else {
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(test::LocatorBox(tb), &out);
    }
    QCOMPARE(test::LocatorBox(tb)->text(), shown);
    const QStringList lines = fx.host.status.split('\n');
    if (path.isNull()) {
      QVERIFY(fx.host.paths.isEmpty());
      QCOMPARE(fx.host.status, nameLine);
      return;
    }
    QCOMPARE(fx.host.paths.size(), 1);
    QVERIFY(std::fabs(fx.host.paths[0].x() - path.x()) < 1e-4 && std::fabs(fx.host.paths[0].y() - path.y()) < 1e-4);
    QCOMPARE(fx.host.wholeGlobe, 1);
    QVERIFY(lines.last().startsWith("Long path: "));
    if (!nameLine.isEmpty()) QCOMPARE(lines[lines.size() - 2], nameLine);
  }

  void longPathBox() {
    Fixture fx;
    Toolbar& tb = *fx.toolbar;
    tb.show();
    QCheckBox* box = test::LongPathBox(tb);
    QCOMPARE(box->text(), QString("Long path"));
    QVERIFY(!box->isChecked());
    // Below "Keep line", inside the frame.
    QVERIFY(box->y() > test::KeepLineButton(tb)->geometry().bottom());
    QVERIFY(test::FrameOf(tb)->rect().contains(box->geometry()));
    box->click();
    box->click();
    QCOMPARE(fx.host.longPath, (QList<bool>{true, false}));
  }

  void busyMapIsLeftAlone() {
    Fixture fx;
    Toolbar& tb = *fx.toolbar;
    tb.show();
    fx.host.busy = true;
    QTest::keyClicks(test::PrefixBox(tb), "ja");
    QTest::keyClick(test::PrefixBox(tb), Qt::Key_Return);
    QTest::keyClicks(test::LocatorBox(tb), "pm96ej");
    QTest::keyClick(test::LocatorBox(tb), Qt::Key_Return);
    QVERIFY(fx.host.paths.isEmpty());
  }

  void keepLine() {
    Fixture fx;
    fx.toolbar->show();
    QTest::mouseClick(test::KeepLineButton(*fx.toolbar), Qt::LeftButton);
    QCOMPARE(fx.host.kept, 1);
  }

  void closePicture() {
    Fixture fx;
    Toolbar& tb = *fx.toolbar;
    tb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tb));
    ClosePicture* pic = test::ClosePictureOf(tb);
    const QPoint inside(7, 7);
    auto pixel = [&] { return pic->grab().toImage().pixelColor(3, 3); };
    QCOMPARE(pixel(), QColor(Qt::white));

    // Pressed, moved off and released there: nothing closes.
    QTest::mousePress(pic, Qt::LeftButton, {}, inside);
    QVERIFY(pic->Inverted());
    QCOMPARE(pixel(), QColor(Qt::black));
    QMouseEvent away(QEvent::MouseMove, QPointF(40, 40), pic->mapToGlobal(QPointF(40, 40)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(pic, &away);
    QVERIFY(!pic->Inverted());
    QCOMPARE(pixel(), QColor(Qt::white));
    QTest::mouseRelease(pic, Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(tb.isVisible());
    QCOMPARE(fx.host.closing, 0);
    QCOMPARE(fx.host.refreshed, 1);

    // Released over it: the line goes, the status box is cleared, hidden.
    QTest::mouseClick(pic, Qt::LeftButton, {}, inside);
    QVERIFY(!pic->Inverted());
    QCOMPARE(fx.host.closing, 1);
    QCOMPARE(fx.host.status, QString());
    QVERIFY(tb.isHidden());
    QCOMPARE(fx.host.refreshed, 2);

    // Shown again as it was.
    tb.show();
    QCOMPARE(test::PrefixBox(tb)->count(), 4);
  }

  void clearEntries() {
    Fixture fx;
    Toolbar& tb = *fx.toolbar;
    tb.show();
    QTest::keyClicks(test::PrefixBox(tb), "ja");
    QTest::keyClick(test::PrefixBox(tb), Qt::Key_Return);
    tb.ClearEntries();
    QCOMPARE(test::PrefixBox(tb)->currentText(), QString());
    QCOMPARE(test::LocatorBox(tb)->text(), QString());
    QTest::keyClick(test::PrefixBox(tb), Qt::Key_Return);
    QCOMPARE(fx.host.paths.size(), 1);
  }

  void withoutPrefixList() {
    QTemporaryDir dir;
    QWidget main;
    FakeHost host;
    Toolbar tb(&main, host, dir.path().toStdString());
    tb.show();
    QCOMPARE(test::PrefixBox(tb)->count(), 0);
    QVERIFY(!QFile::exists(dir.filePath("pfx.tmp")));
    for (Qt::Key k : {Qt::Key_Backspace, Qt::Key_Return, Qt::Key_J, Qt::Key_Down}) QTest::keyClick(test::PrefixBox(tb), k);
    QVERIFY(host.paths.isEmpty());
  }
};

QTEST_MAIN(TestDxToolbar)
#include "test_dx_toolbar.moc"
