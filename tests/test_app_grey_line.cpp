// The grey line and the station's log through the main window, offscreen,
// on a temporary folder: the shade follows a clock the test sets, lies
// over what is shown, saved and printed while the picture stays without
// it, and a log's summary goes to the status box.
#include <QAction>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/frm_map.h"
#include "geo/sun.h"
#include "render/grey_line.h"
#include "render/outline_file.h"
#include "tests/app_fixtures.h"
#include "tests/picture_checks.h"
#include "tests/window_fixtures.h"

using namespace vornel;
using namespace vornel::test;

namespace {

double Luma(QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); }

struct Session {
  QTemporaryDir dir;
  QStringList messages;
  QString openAnswer, saveAnswer;
  int64_t now = UtcSeconds(2026, 6, 21, 12, 0, 30);
  int printJobs = 0;
  std::unique_ptr<frmMap> w;

  Session() {
    QVERIFY(WriteOutlineFile(dir.filePath("state.pnt").toStdString(), StateFixture()));
    QFile pfx(dir.filePath("prefix.dat"));
    QVERIFY(pfx.open(QIODevice::WriteOnly));
    pfx.write("PY,Brazil,-10.0,-53.0\nUA9,Asiatic Russia,55.0,73.0\n");
    pfx.close();
    QVERIFY(QFile::copy(QString(VORNEL_SOURCE_DIR) + "/data/fixtures/station_log.adi", dir.filePath("log.adi")));
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  frmMap& Open() {
    MapWindowOptions o = WindowOptions(dir, messages);
    o.openFile = [this](const QString&, const QString&) { return openAnswer; };
    o.saveFile = [this](const QString&, const QString&) { return saveAnswer; };
    o.ask = [](const QString&) { return true; };
    o.clock = [this] { return now; };
    o.printer = PdfPrinter([this] { return Path(QString("job%1.pdf").arg(++printJobs)); });
    w = ShowWindow(o);
    return *w;
  }
  QAction* Act(const char* name) const { return Command(*w, name); }
  QImage Shown() const { return ShownMap(*w); }
  QPoint PixelOf(double lat, double lon) const {
    const QPointF p = MapPixel(*w, lat, lon);
    return QPoint(int(p.x()), int(p.y()));
  }
};

}  // namespace

class TestAppGreyLine : public QObject {
  Q_OBJECT
 private slots:
  void greyLineFollowsTheClock() {
    Session s;
    frmMap& w = s.Open();
    s.Act("mnuStart")->trigger();
    QAction* grey = s.Act("mnuGreyLine");
    QVERIFY(grey->isEnabled() && grey->isCheckable() && !grey->isChecked());
    const QImage picture = PictureImage(w.Document().Picture());
    const QPoint london = s.PixelOf(51.5, -0.13), sydney = s.PixelOf(-33.9, 151.2);

    grey->trigger();
    QVERIFY(grey->isChecked());
    QCOMPARE(w.Status(), QString("Grey line 2026-06-21 12:00 UTC"));
    QImage shown = s.Shown();
    QCOMPARE(shown.pixel(london), picture.pixel(london));
    QVERIFY(Luma(shown.pixel(sydney)) < 0.6 * Luma(picture.pixel(sydney)));
    // The picture itself stays as drawn.
    QCOMPARE(PictureImage(w.Document().Picture()), picture);

    // The next minute: shaded again from the picture, without a run.
    s.now += 60;
    auto* timer = w.findChild<QTimer*>("greyLineTimer");
    // Due at the next minute (30 s on; a coarse timer may be a little late).
    QVERIFY(timer && timer->isActive() && timer->remainingTime() <= 32000);
    timer->start(0);
    QTRY_COMPARE(w.Status(), QString("Grey line 2026-06-21 12:01 UTC"));

    // Saved as shown, as a bitmap and as PNG.
    for (const char* name : {"night.bmp", "night.png"}) {
      s.saveAnswer = s.Path(name);
      s.Act(QString(name).endsWith("bmp") ? "mnuSave" : "mnuSavePng")->trigger();
      QVERIFY(s.messages.isEmpty());
      const QImage saved(s.saveAnswer);
      QVERIFY2(!saved.isNull(), name);
      QVERIFY(Luma(saved.pixel(sydney)) < 0.6 * Luma(picture.pixel(sydney)));
      QCOMPARE(saved.pixel(london), picture.pixel(london));
    }

    // Printed as shown: the page carries the shade image.
    s.Act("mnuprint")->trigger();  // redraw: yes; keep the page open: yes
    QVERIFY(w.Document().PageOpen());
    s.Act("mnuprint")->trigger();  // eject
    QCOMPARE(s.printJobs, 1);
    QVERIFY(QFile(s.Path("job1.pdf")).size() > 0);

    // Off: the view is the picture again, and the status goes.
    grey->trigger();
    QVERIFY(!grey->isChecked() && !timer->isActive());
    QVERIFY(w.Status().isEmpty());
    QCOMPARE(s.Shown().pixel(sydney), PictureImage(w.Document().Picture()).pixel(sydney));
  }

  void showLog() {
    Session s;
    frmMap& w = s.Open();
    QVERIFY(!s.Act("mnuShowLog")->isEnabled());  // no map yet
    s.Act("mnuStart")->trigger();
    QVERIFY(s.Act("mnuShowLog")->isEnabled());
    const QImage before = PictureImage(w.Document().Picture());
    s.openAnswer = s.Path("log.adi");
    s.Act("mnuShowLog")->trigger();
    QVERIFY(s.messages.isEmpty());
    QCOMPARE(w.Status().split('\n').mid(0, 5),
             (QStringList{"7 QSOs marked:", "  4 by grid square,", "  1 by LAT/LON,", "  2 by call sign", "3 skipped:"}));
    QVERIFY(PictureImage(w.Document().Picture()) != before);

    // A file that is not there: a message, nothing drawn.
    const QImage after = PictureImage(w.Document().Picture());
    s.openAnswer = s.Path("missing.adi");
    s.Act("mnuShowLog")->trigger();
    QCOMPARE(s.messages.size(), 1);
    QCOMPARE(PictureImage(w.Document().Picture()), after);
  }
};

QTEST_MAIN(TestAppGreyLine)
#include "test_app_grey_line.moc"
