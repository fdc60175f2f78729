#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "rotator/beam_line.h"
#include "rotator/frm_rotator.h"
#include "rotator/rotator_link.h"
#include "tests/rotctld_fixture.h"

using namespace vornel;

namespace {

RotatorOptions FastTiming() {
  RotatorOptions o;
  o.TimeoutMs = 1000;
  o.PollMs = 200;
  o.IdlePollMs = 1000;
  return o;
}

// Runs the event loop until `done` or `ms` pass, and tells the longest the
// loop went without turning (a 10 ms timer's largest gap).
template <typename Done>
qint64 RunLoop(int ms, Done done) {
  QElapsedTimer total, gap;
  total.start();
  gap.start();
  qint64 longest = 0;
  QTimer tick;
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
  tick.start();
  while (!done() && total.elapsed() < ms) QTest::qWait(10);
  return longest;
}

}  // namespace

class TestRotatorUi : public QObject {
  Q_OBJECT
 private slots:
  void dialog_data() {
    QTest::addColumn<bool>("use");
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("address");
    QTest::newRow("rotctld") << true << 2 << " shack:4533 " << true << "shack:4533";
    QTest::newRow("serial rotator") << true << 601 << "/dev/ttyUSB0" << true << "601:/dev/ttyUSB0";
    QTest::newRow("dummy needs no device") << true << 1 << "" << true << "1";
    QTest::newRow("rotctld without a port") << true << 2 << "shack" << false << "";
    QTest::newRow("not in use: the address may wait") << false << 2 << "shack" << true << "localhost:4533";
  }
  void dialog() {
    QFETCH(bool, use);
    QFETCH(int, model);
    QFETCH(QString, port);
    QFETCH(bool, accepted);
    QFETCH(QString, address);
    frmRotator box(RotatorSettings{});
    QVERIFY(box.cboModel->count() > 20);  // Hamlib's list
    QVERIFY(!box.chkUse->isChecked());
    QVERIFY(!box.txtPort->isEnabled());
    QCOMPARE(box.cboModel->currentData().toInt(), kRotatorModelNetwork);
    QCOMPARE(box.txtPort->text(), QString("localhost:4533"));

    box.chkUse->setChecked(use);
    QCOMPARE(box.txtPort->isEnabled(), use);
    const int index = box.cboModel->findData(model);
    QVERIFY(index >= 0);
    box.cboModel->setCurrentIndex(index);
    box.txtPort->setText(port);
    box.show();
    box.accept();
    QCOMPARE(box.result() == QDialog::Accepted, accepted);
    QCOMPARE(box.lblProblem->isVisible(), !accepted);
    if (!accepted) return;
    QCOMPARE(box.Settings().InUse, use);
    QCOMPARE(QString::fromStdString(RotatorAddressText(box.Settings().Address)), address);
  }

  // The link turns the rotator and reports each change; when the rotator
  // hangs the event loop goes on turning and the status says so, and a new
  // configuration takes over at once.
  void linkNeverBlocks() {
    vornel_test::Rotctld rotctld;
    QString error;
    QVERIFY2(rotctld.Start(&error), qPrintable(error));
    RotatorLink link;
    QSignalSpy changed(&link, &RotatorLink::Changed);
    QVERIFY(!link.TurnTo(5));  // not in use
    QCOMPARE(link.StatusText(), QString());
    RotatorSettings settings;
    settings.InUse = true;
    settings.Address.Port = rotctld.Address().toStdString();
    link.Configure(settings, FastTiming());
    QCOMPARE(link.StatusText(), "Rotator: connecting to " + rotctld.Address());

    QVERIFY(link.TurnTo(5));
    RunLoop(3000, [&] { return link.State().Phase == RotatorPhase::At; });
    QCOMPARE(link.StatusText(), QString("Rotator: at 5°"));
    QVERIFY(changed.count() >= 3);  // configured, turning, at

    rotctld.Pause();
    QVERIFY(link.TurnTo(30));
    const qint64 longest = RunLoop(3000, [&] { return link.State().Phase == RotatorPhase::Failed; });
    // Waiting on the rotator would stop the loop for its time limit, 1000 ms.
    QVERIFY2(longest < 500, qPrintable(QString::number(longest)));
    QVERIFY2(link.StatusText().startsWith("Rotator: rotator at " + rotctld.Address() + " stopped answering"),
             qPrintable(link.StatusText()));

    QElapsedTimer timer;
    timer.start();
    link.Configure(RotatorSettings{}, FastTiming());
    QVERIFY(timer.elapsed() < 300);
    QVERIFY(!link.InUse());
    QCOMPARE(link.StatusText(), QString());
  }

  void beam_data() {
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("hasHeading");
    QTest::addColumn<QColor>("east");   // at the rim, heading 90
    QTest::addColumn<bool>("targetShown");  // the line to the target, 180
    const QColor beam(224, 80, 0), lost(128, 128, 128), paper(Qt::white);
    QTest::newRow("at rest") << int(RotatorPhase::At) << true << beam << false;
    QTest::newRow("turning: the target dashed") << int(RotatorPhase::Turning) << true << beam << true;
    QTest::newRow("no longer answering") << int(RotatorPhase::Failed) << true << lost << false;
    QTest::newRow("no heading yet") << int(RotatorPhase::Idle) << false << paper << false;
  }
  void beam() {
    QFETCH(int, phase);
    QFETCH(bool, hasHeading);
    QFETCH(QColor, east);
    QFETCH(bool, targetShown);
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    RotatorState state;
    state.Phase = RotatorPhase(phase);
    state.HasHeading = hasHeading;
    state.Heading = 90;
    state.Target = 180;
    {
      QPainter p(&image);
      PaintBeam(p, QPointF(100, 100), 90, state);
    }
    QCOMPARE(image.pixelColor(160, 100), east);
    // The target's line is dashed: some pixels of the stretch southwards.
    int marked = 0;
    for (int y = 120; y < 180; ++y) marked += image.pixelColor(100, y) != QColor(Qt::white);
    QCOMPARE(marked > 10, targetShown);
    QCOMPARE(image.pixelColor(100, 30), QColor(Qt::white));  // north: nothing
  }
};

QTEST_MAIN(TestRotatorUi)
#include "test_rotator_ui.moc"
