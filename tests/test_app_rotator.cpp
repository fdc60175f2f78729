// The rotator through the main window, offscreen, with Hamlib's dummy
// rotator behind rotctld: the turns to the DX target, the beam line over
// the picture (and not in it), Ctrl+click, the settings box, and a window
// that goes on working while the rotator hangs.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

#include "app/frm_map.h"
#include "rotator/frm_rotator.h"
#include "rotator/rotator_control.h"
#include "tests/app_fixtures.h"
#include "tests/qimage_bitmaps.h"
#include "tests/rotctld_fixture.h"
#include "tests/toolbar_controls.h"
#include "tests/window_fixtures.h"

using namespace vornel;
using namespace vornel::test;

namespace {

// JA is 47 degrees from the default home (JP83RG), its long path 227.
const QByteArray kPrefixList = "JA,Japan,36.40,138.38\nZL,New Zealand,-41.83,173.27\n";

void WriteText(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) qFatal("cannot write %s", qPrintable(path));
}

bool Orange(QColor c) { return c.red() > 180 && c.green() > 40 && c.green() < 140 && c.blue() < 80; }

// Beam-coloured pixels near the line from the picture's centre at
// `bearing`, between a third and nine tenths of the rim's radius.
int BeamPixels(const QImage& img, double bearing) {
  const QPointF centre(img.width() / 2.0, img.height() / 2.0);
  const double rim = img.width() / 2.4;
  int n = 0;
  for (double r = rim / 3; r < rim * 0.9; r += 4) {
    const double a = bearing * M_PI / 180;
    const QPoint p = (centre + QPointF(r * std::sin(a), -r * std::cos(a))).toPoint();
    for (int d = -2; d <= 2; ++d) n += img.valid(p + QPoint(d, 0)) && Orange(img.pixelColor(p + QPoint(d, 0)));
  }
  return n;
}

struct Session {
  QTemporaryDir dir;
  vornel_test::Rotctld rotctld;
  QStringList messages;
  std::unique_ptr<frmMap> w;

  Session() { WriteText(dir.filePath("prefix.dat"), kPrefixList); }
  bool StartRotctld() {
    QString error;
    if (!rotctld.Start(&error)) qWarning("%s", qPrintable(error));
    else WriteText(dir.filePath("rotator.conf"), "use=yes\nrotator=" + rotctld.Address().toLatin1() + "\n");
    return rotctld.Port() && QFile::exists(dir.filePath("rotator.conf"));
  }
  frmMap& Open() {
    w = ShowWindow(WindowOptions(dir, messages));
    return *w;
  }
  void Trigger(const char* name) const {
    QAction* a = Command(*w, name);
    QVERIFY(a->isEnabled());
    a->trigger();
  }
  QWidget* Map() const { return MapWidget(*w); }
  QString RotatorLine() const { return w->Status().split('\n').last(); }
  const RotatorState& State() const { return w->Rotator().Link().State(); }
};

}  // namespace

class TestAppRotator : public QObject {
  Q_OBJECT
 private slots:
  // "Turn short path" and "Turn long path" turn to JA as the toolbar shows
  // it; the beam line follows the heading over the picture, whose own
  // pixels stay as the run and the DX line left them.
  void turnsToDxTarget_data() {
    QTest::addColumn<bool>("longPath");
    QTest::addColumn<int>("bearing");
    QTest::newRow("short path") << false << 47;
    QTest::newRow("long path") << true << 227;
  }
  void turnsToDxTarget() {
    QFETCH(bool, longPath);
    QFETCH(int, bearing);
    Session s;
    QVERIFY(s.StartRotctld());
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    QTRY_COMPARE_WITH_TIMEOUT(s.RotatorLine(), QString("Rotator: at 0°"), 3000);

    s.Trigger(longPath ? "mnuTurnLong" : "mnuTurnShort");  // no DX target yet
    QCOMPARE(s.messages.size(), 1);
    QVERIFY(s.messages[0].startsWith("No DX target"));

    auto* tb = w.findChild<Toolbar*>("Toolbar");
    s.Trigger("mnudxpos");
    QTest::keyClicks(test::PrefixBox(*tb), "ja");
    QTest::keyClick(test::PrefixBox(*tb), Qt::Key_Return);
    QVERIFY(w.Status().startsWith(QString::fromUtf8("36.40 N / 138.38 E\n7771 Km\n47°\nJapan")));
    const QImage picture = test::PictureImage(w.Document().Picture());

    s.Trigger(longPath ? "mnuTurnLong" : "mnuTurnShort");
    QTRY_COMPARE_WITH_TIMEOUT(s.RotatorLine(), QString("Rotator: turning to %1°").arg(bearing), 2000);
    QVERIFY(w.Status().startsWith(QString::fromUtf8("36.40 N / 138.38 E")));  // the DX readout stays
    // The short way: east to 47, west (through 359) to 227.
    QTRY_VERIFY_WITH_TIMEOUT(s.State().Heading > 3 && s.State().Heading < 357, 3000);
    const double heading = s.State().Heading;
    QVERIFY2(longPath ? heading > 300 : heading < 47, qPrintable(QString::number(heading)));

    const QImage shown = s.Map()->grab().toImage();
    QVERIFY2(BeamPixels(shown, heading) > 20, qPrintable(QString::number(BeamPixels(shown, heading))));
    QCOMPARE(BeamPixels(shown, heading + 90), 0);
    QCOMPARE(test::PictureImage(w.Document().Picture()), picture);
    // The rotator's bearing moves on at about a reading a second.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(s.State().Heading - heading) > 5, 3000);
  }

  // Ctrl+click turns to the place's bearing; while the rotator hangs the
  // window goes on (its readout answers at once) and the status says so.
  void staysResponsiveWhileRotatorHangs() {
    Session s;
    QVERIFY(s.StartRotctld());
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    QTRY_COMPARE_WITH_TIMEOUT(s.RotatorLine(), QString("Rotator: at 0°"), 3000);

    const QPoint centre = s.Map()->rect().center();
    s.rotctld.Pause();
    QTest::mouseClick(s.Map(), Qt::LeftButton, Qt::ControlModifier, centre + QPoint(-200, 0));  // due west
    QElapsedTimer gap, total;
    qint64 longest = 0;
    gap.start();
    total.start();
    while (!s.RotatorLine().contains("stopped answering") && total.elapsed() < 6000) {
      QTest::qWait(10);
      longest = std::max(longest, gap.restart());
    }
    QCOMPARE(s.RotatorLine(), "Rotator: rotator at " + s.rotctld.Address() +
                                  " stopped answering: communication timed out");
    // Waiting on the rotator would stop the window for its time limit, 2000 ms.
    QVERIFY2(longest < 800, qPrintable(QString::number(longest)));
    QTest::mouseClick(s.Map(), Qt::LeftButton, {}, centre + QPoint(120, 0));
    QVERIFY(w.Status().startsWith("Mouse: "));
    QVERIFY(s.RotatorLine().startsWith("Rotator: "));

    // Back again, a new click turns it: the short way to 270 is -90.
    s.rotctld.Resume();
    QTest::mouseClick(s.Map(), Qt::LeftButton, Qt::ControlModifier, centre + QPoint(-200, 0));
    QTRY_COMPARE_WITH_TIMEOUT(s.RotatorLine(), QString("Rotator: turning to 270°"), 8000);
    QVERIFY(std::abs(s.State().TargetAzimuth + 90) < 1);
  }

  // "&Rotator..." stores its choice in rotator.conf beside VRN.SET and
  // puts it in force; a damaged file is reported and leaves the rotator off.
  void settingsBox() {
    Session s;
    WriteText(s.dir.filePath("rotator.conf"), "use=perhaps\n");
    frmMap& w = s.Open();
    QCOMPARE(s.messages.size(), 1);
    QVERIFY2(s.messages[0].contains("rotator.conf: line 1: use is yes or no"), qPrintable(s.messages[0]));
    QVERIFY(!w.Rotator().Link().InUse());
    s.Trigger("mnuTurnShort");
    QVERIFY(s.messages.last().startsWith("No rotator is in use"));

    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<frmRotator*>(QApplication::activeModalWidget());
      if (!box) return;
      box->chkUse->setChecked(true);
      box->cboModel->setCurrentIndex(box->cboModel->findData(kRotatorModelNetwork));
      box->txtPort->setText("127.0.0.1:1");
      box->accept();
    });
    s.Trigger("mnuRotator");
    QVERIFY(w.Rotator().Link().InUse());
    QCOMPARE(test::ReadAll(s.dir.filePath("rotator.conf")).split('\n').mid(2, 2),
             QList<QByteArray>({"use=yes", "rotator=127.0.0.1:1"}));
    QTRY_COMPARE_WITH_TIMEOUT(s.RotatorLine(), QString("Rotator: no rotator at 127.0.0.1:1: connection refused"),
                              3000);
  }
};

QTEST_MAIN(TestAppRotator)
#include "test_app_rotator.moc"
