// The features through the main window, offscreen, on a temporary folder
// with a small state outline and a small prefix list: bitmaps, printing,
// overlays, the settings dialog, the DX toolbar and the exit. Every dialog
// is answered through the window's options.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "app/frm_map.h"
#include "app/map_widgets.h"
#include "app/print_flow.h"
#include "document/readout.h"
#include "dx/heading_list.h"
#include "dx/toolbar.h"
#include "tests/toolbar_controls.h"
#include "geo/locator.h"
#include "geo/projection.h"
#include "render/outline_file.h"
#include "settings/frm_tabopt.h"
#include "settings/settings_file.h"
#include "tests/qimage_bitmaps.h"
#include "tests/app_fixtures.h"
#include "tests/window_fixtures.h"

using namespace vornel;
using namespace vornel::test;

namespace {

const QByteArray kPrefixList =
    "JA,Japan,36.40,138.38\n"
    "JD1,Ogasawara,27.05,142.20\n"
    "JT,Mongolia,46.77,102.17\n"
    "ZL,New Zealand,-41.83,173.27\n";

// Two places well apart, some 1500 km from home, as a point file.
struct Place {
  const char* prefix;
  const char* name;
  double lat, lon;
};
const Place kPlaces[] = {{"UA", "Moscow", 55.75, 37.62}, {"G", "London", 51.5, -0.12}};

void WriteText(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) qFatal("cannot write %s", qPrintable(path));
}

QImage Rgb(const QImage& img) { return img.convertToFormat(QImage::Format_RGB32); }

// Pixels that differ between two pictures of the same size.
QList<QPoint> Changed(const QImage& before, const QImage& after) {
  const QImage a = Rgb(before), b = Rgb(after);
  QList<QPoint> out;
  if (a.size() != b.size()) qFatal("pictures of different sizes");
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) out << QPoint(x, y);
  return out;
}

// A pixel tinted by `c` (pure channels on or off), however antialiased:
// every channel that is on in `c` stands clear of every channel that is off.
bool Tinted(QColor p, QColor c) {
  const int px[3] = {p.red(), p.green(), p.blue()}, cx[3] = {c.red(), c.green(), c.blue()};
  int onMin = 255, offMax = 0;
  for (int i = 0; i < 3; ++i) {
    if (cx[i] > 100)
      onMin = std::min(onMin, px[i]);
    else
      offMax = std::max(offMax, px[i]);
  }
  return onMin - offMax > 60;
}
// Tinted pixels of `img` inside `box`.
int TintedIn(const QImage& img, QColor c, QRect box = QRect()) {
  if (box.isNull()) box = img.rect();
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) n += Tinted(img.pixelColor(x, y), c);
  return n;
}
QRect Around(QPointF p, int r) { return QRect(qRound(p.x()) - r, qRound(p.y()) - r, 2 * r + 1, 2 * r + 1); }

QColor FromBgr(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The readout's first line for a point (x, y) km from home.
QString MouseLine(double x, double y) {
  double b = std::atan2(x, y) * 180 / M_PI;
  if (b < 0) b += 360;
  return QString("Mouse: %1 km/ %2°").arg(qRound(std::hypot(x, y))).arg(qRound(b));
}

const QStringList kAll{"mnuStart", "mnuFileAction", "mnuSave", "mnuLoadbmp", "mnupnt", "mnupfx",
                       "mnucty", "mnuline", "mnuprint", "mnudxpos", "mnupref", "mnuexit"};
// After a range change: no overlays and no DX until the next run.
const QStringList kRangeChanged{"mnuStart", "mnuFileAction", "mnuSave", "mnuLoadbmp", "mnuprint", "mnupref", "mnuexit"};

// A window on its own folder; every dialog answered from the fields.
struct Session {
  QTemporaryDir dir;
  QStringList messages;
  QStringList asked;        // questions, in order
  QList<bool> answers;      // their answers, taken from the front
  QString openAnswer;       // the file the open dialog returns ("" cancels)
  QString saveAnswer;       // the same for the save dialog
  QColor colorAnswer;      // the colour dialog's answer (invalid cancels)
  QStringList openFilters;  // the filters the open dialog was shown with
  QString saveStart;        // what the save dialog suggested
  QList<QColor> colorInitials;
  int printJobs = 0;
  int progressMs = 40;
  std::unique_ptr<frmMap> w;

  Session() {
    QVERIFY(WriteOutlineFile(dir.filePath("state.pnt").toStdString(), StateFixture()));
    WriteText(dir.filePath("prefix.dat"), kPrefixList);
    QByteArray points;
    for (const Place& p : kPlaces) points += QString("%1,%2,%3,%4\n").arg(p.prefix, p.name).arg(p.lat).arg(p.lon).toLatin1();
    WriteText(dir.filePath("places.DAT"), points);
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  QString PdfOf(int job) const { return Path(QString("job%1.pdf").arg(job)); }

  frmMap& Open() {
    MapWindowOptions o = WindowOptions(dir, messages);
    o.openFile = [this](const QString& filter, const QString&) {
      openFilters << filter;
      return openAnswer;
    };
    o.saveFile = [this](const QString&, const QString& start) {
      saveStart = start;
      return saveAnswer;
    };
    o.chooseColor = [this](const QColor& initial) {
      colorInitials << initial;
      return colorAnswer;
    };
    o.ask = [this](const QString& text) {
      asked << text;
      return answers.isEmpty() ? false : answers.takeFirst();  // an unplanned question is refused
    };
    o.printer = PdfPrinter([this] { return PdfOf(++printJobs); });
    o.progressMs = progressMs;
    w = ShowWindow(o);
    return *w;
  }

  QAction* Act(const char* name) const { return Command(*w, name); }
  void Trigger(const char* name) const { Act(name)->trigger(); }
  // The commands a user can choose: enabled, and for the "&File" menu's
  // items, in an enabled menu.
  QStringList Enabled() const {
    static const QStringList fileItems{"mnuSave", "mnuLoadbmp", "mnupnt", "mnupfx", "mnucty", "mnuline"};
    QStringList s;
    const bool fileOn = Act("mnuFileAction")->isEnabled();
    for (const QString& name : kAll) {
      const bool inFile = fileItems.contains(name);
      if (Act(qPrintable(name))->isEnabled() && (fileOn || !inFile)) s << name;
    }
    return s;
  }
  // What the window shows: the picture with the DX path line not yet kept.
  QImage Picture() const { return ShownMap(*w); }
  QWidget* Map() const { return MapWidget(*w); }
  // The readout's first line for a press at `at` on the map picture.
  QString ReadoutAt(QPoint at) const {
    QTest::mouseClick(Map(), Qt::LeftButton, {}, at);
    return w->Status().split('\n').first();
  }
  // Where a place is on the picture, at the scale of the last run.
  QPointF PixelOf(double lat, double lon) const { return MapPixel(*w, lat, lon); }
};

// The readout line expected for pixel `at` of a `side`-pixel map at `range`.
QString ExpectedReadout(QPoint at, int side, double range) {
  const double k = 2.4 * range / side;
  return MouseLine((at.x() - side / 2.0) * k, (side / 2.0 - at.y()) * k);
}

const char* kMissingCompanion =
    "Didn't find %1. You have to fill in\n"
    "home QTH and range in the settings menu.\n"
    "Look in the lower left corner of the picture\n"
    "for locator and range !\n"
    "Afterwards you will have to reload the picture !\n"
    "Otherwise bearing and distance wont match.";

// Opens S&ettings, lets `edit` fill in the dialog and clicks Save.
void SaveSettings(Session& s, const std::function<void(frmTabopt&)>& edit) {
  QTimer::singleShot(0, s.w.get(), [&] {
    auto* dlg = s.w->findChild<frmTabopt*>("frmTabopt");
    if (!dlg) return;
    edit(*dlg);
    dlg->findChild<QPushButton*>("CMDdONE")->click();
    if (dlg->isVisible()) dlg->Cancel();  // never leave the test waiting
  });
  s.Trigger("mnupref");
}

// Home typed into the dialog, degrees and locator agreeing.
std::function<void(frmTabopt&)> TypeHome(double lat, double lon, int rangeKm = 0) {
  return [=](frmTabopt& dlg) {
    dlg.findChild<QLineEdit*>("txtLatdec")->setText(QString::number(lat));
    dlg.findChild<QLineEdit*>("txtLondec")->setText(QString::number(lon));
    dlg.findChild<QLineEdit*>("txtLoc")->setText(QString::fromStdString(LatLonToLocator(lat, lon)));
    if (rangeKm > 0) dlg.findChild<QScrollBar*>("hsbZoom")->setValue(rangeKm);
  };
}

// Another map in memory than the one saved: range, home and picture size.
void MoveAway(Session& s) {
  SettingsRecord& set = s.w->Document().Settings();
  set.RangeKm = 5000;
  set.MapWindowSize = 9000;
  set.CenterLat = 10;
  set.CenterLon = 20;
  set.SetLocator("KK00AA");
}

}  // namespace

class TestAppFeatures : public QObject {
  Q_OBJECT
 private slots:
  // ---- bitmaps ----

  // The saved pair brings back the saved map: picture, size, range, home
  // and scale, and the commands that need a map.
  void bitmapSaveAndLoad() {
    Session s;
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    const QImage saved = s.Picture();
    const QByteArray savedRecord = Bytes(w.Document().Settings());
    const QByteArray settingsFile = ReadAll(s.Path("VRN.SET"));

    s.saveAnswer = s.Path("JP83RG");  // typed without an extension
    s.Trigger("mnuSave");
    QCOMPARE(s.saveStart, s.Path("JP83RG.BMP"));
    QCOMPARE(ReadAll(s.Path("JP83RG.BMP")).left(2), QByteArray("BM"));
    QCOMPARE(Rgb(QImage(s.Path("JP83RG.BMP"))), saved);
    // The record, then what identifies the bitmap beside it.
    QCOMPARE(ReadAll(s.Path("JP83RG.VRN")).left(186), savedRecord);
    QCOMPARE(ReadAll(s.Path("JP83RG.VRN")).size(), 198);

    // Another range and home, drawn; the range move switches off the
    // overlays as the settings dialog's Save does.
    MoveAway(s);
    w.StartOrStopDrawing();
    QCOMPARE(s.Picture().width(), qRound(9000 * w.LogicalDpi() / 1440));
    w.ApplyCommandEvent(CmdEvent::SettingsSavedRangeChanged);
    w.SetStatus("before");

    s.openAnswer = s.Path("JP83RG.BMP");
    s.Trigger("mnuLoadbmp");
    QVERIFY2(s.messages.isEmpty(), qPrintable(s.messages.join('|')));
    QCOMPARE(s.openFilters.last(), QString("Bitmaps (*.BMP *.bmp)"));
    QCOMPARE(Bytes(w.Document().Settings()), savedRecord);
    QCOMPARE(w.Document().Proj().HomeLat(), float(63.27f * M_PI / 180));
    QCOMPARE(w.Document().Proj().HomeLon(), float(17.46f * M_PI / 180));
    QCOMPARE(s.Picture(), saved);
    QCOMPARE(s.Map()->size(), saved.size());
    QCOMPARE(w.Status(), QString());
    QCOMPARE(s.Enabled(), kAll);
    QCOMPARE(ReadAll(s.Path("VRN.SET")), settingsFile);  // the load changes memory only

    // The readout measures the saved 20000 km map.
    const int side = saved.width();
    const QPoint at(side * 560 / 1000, side * 420 / 1000);
    QCOMPARE(s.ReadoutAt(at), ExpectedReadout(at, side, 20000));

    // The DX toolbar measures from the saved home too.
    s.Trigger("mnudxpos");
    auto* tb = w.findChild<Toolbar*>("Toolbar");
    QTest::keyClicks(test::PrefixBox(*tb), "ja");
    QTest::keyClick(test::PrefixBox(*tb), Qt::Key_Return);
    QCOMPARE(w.Status(), QString::fromUtf8("36.40 N / 138.38 E\n7771 Km\n47°\nJapan\nLong path: 32261 Km / 227°"));
    QVERIFY(s.Picture() != saved);
  }

  // "Save as P&NG" writes the map's pixels as a PNG picture, alone; a file
  // that cannot be written is named and nothing is left behind.
  void pngSave() {
    Session s;
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    QVERIFY(s.Act("mnuSavePng")->isEnabled());
    s.saveAnswer = s.Path("JP83RG");  // typed without an extension
    s.Trigger("mnuSavePng");
    QCOMPARE(s.saveStart, s.Path("JP83RG.png"));
    QVERIFY2(s.messages.isEmpty(), qPrintable(s.messages.join('|')));
    QCOMPARE(ReadAll(s.Path("JP83RG.png")).mid(1, 3), QByteArray("PNG"));
    QCOMPARE(Rgb(QImage(s.Path("JP83RG.png"))), s.Picture());
    QVERIFY(!QFile::exists(s.Path("JP83RG.VRN")));

    s.saveAnswer = s.Path("gone/map.png");
    s.Trigger("mnuSavePng");
    QCOMPARE(s.messages.size(), 1);
    QVERIFY2(s.messages[0].contains(s.Path("gone/map.png")), qPrintable(s.messages[0]));
    QVERIFY(!QFileInfo::exists(s.Path("gone")));
  }

  // Without its companion the picture is shown, after the message naming
  // the companion; the settings in force stand for the picture's.
  void bitmapWithoutCompanion() {
    Session s;
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    const QImage saved = s.Picture();
    s.saveAnswer = s.Path("JP83RG.BMP");
    s.Trigger("mnuSave");
    QVERIFY(QFile::remove(s.Path("JP83RG.VRN")));
    w.Document().Settings().RangeKm = 5000;
    w.ApplyCommandEvent(CmdEvent::SettingsSavedRangeChanged);

    s.openAnswer = s.Path("JP83RG.BMP");
    s.Trigger("mnuLoadbmp");
    QCOMPARE(s.messages, QStringList{QString(kMissingCompanion).arg(s.Path("JP83RG.VRN"))});
    QCOMPARE(s.messages[0].count('\n'), 5);
    QCOMPARE(s.Picture(), saved);
    QCOMPARE(w.Document().Settings().RangeKm, int16_t{5000});
    QCOMPARE(s.Enabled(), kAll);
  }

  // A bitmap that cannot be read changes nothing and says which file.
  void damagedBitmap_data() {
    QTest::addColumn<int>("keepBytes");
    QTest::newRow("cut inside the pixels") << 5000;
    QTest::newRow("cut inside the header") << 20;
    QTest::newRow("empty") << 0;
  }
  void damagedBitmap() {
    QFETCH(int, keepBytes);
    Session s;
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    s.saveAnswer = s.Path("JP83RG.BMP");
    s.Trigger("mnuSave");
    QVERIFY(QFile(s.Path("JP83RG.BMP")).resize(keepBytes));
    // A different picture and settings in force, so that a partial load shows.
    MoveAway(s);
    w.StartOrStopDrawing();
    w.SetStatus("before");
    const QImage before = s.Picture();
    const QByteArray settings = Bytes(w.Document().Settings());
    const float homeLat = w.Document().Proj().HomeLat();

    s.openAnswer = s.Path("JP83RG.BMP");
    s.Trigger("mnuLoadbmp");
    QCOMPARE(s.messages.size(), 1);
    QVERIFY2(s.messages[0].contains(s.Path("JP83RG.BMP")), qPrintable(s.messages[0]));
    QCOMPARE(s.Picture(), before);
    QCOMPARE(s.Map()->size(), before.size());
    QCOMPARE(Bytes(w.Document().Settings()), settings);
    QCOMPARE(w.Document().Proj().HomeLat(), homeLat);
    QCOMPARE(w.Status(), QString("before"));
  }

  // Whatever the settings become after a picture was drawn or loaded, the
  // picture is measured and saved with the record it was made with: the
  // readout, the DX home, the suggested name and the companion.
  void pictureKeepsItsRecord_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("moveHome");
    QTest::newRow("drawn, home moved") << false << true;
    QTest::newRow("loaded, saved unchanged") << true << false;
    QTest::newRow("loaded, home moved") << true << true;
  }
  void pictureKeepsItsRecord() {
    QFETCH(bool, loaded);
    QFETCH(bool, moveHome);
    Session s;
    frmMap& w = s.Open();
    const double lat = -12.05, lon = -77.05;  // Peru
    SaveSettings(s, TypeHome(lat, lon, 5000));
    s.Trigger("mnuStart");
    const QImage picture = s.Picture();
    const QByteArray record = Bytes(w.Document().Settings());
    const QString locator = QString::fromStdString(LatLonToLocator(lat, lon));
    if (loaded) {
      s.saveAnswer = s.Path("peru.bmp");
      s.Trigger("mnuSave");
      SaveSettings(s, TypeHome(63.27, 17.46, 20000));
      s.Trigger("mnuStart");
      s.openAnswer = s.Path("peru.bmp");
      s.Trigger("mnuLoadbmp");
    }
    SaveSettings(s, moveHome ? TypeHome(48.0, 68.0) : [](frmTabopt&) {});  // Kazakhstan
    QVERIFY2(s.messages.isEmpty(), qPrintable(s.messages.join('|')));

    s.saveAnswer = s.Path("again.bmp");
    s.Trigger("mnuSave");
    QCOMPARE(s.saveStart, s.Path(locator + ".BMP"));
    QCOMPARE(Rgb(QImage(s.Path("again.bmp"))), picture);
    QCOMPARE(ReadAll(s.Path("again.VRN")).left(kRecordSize), record);

    const int side = picture.width();
    const QPoint at(side * 560 / 1000, side * 420 / 1000);
    QTest::mouseClick(s.Map(), Qt::LeftButton, {}, at);
    const double k = 2.4 * 5000 / side;
    const std::optional<std::string> expected = MouseReadout(
        Projection::FromDegrees(float(lat), float(lon)), true, (at.x() - side / 2.0) * k, (side / 2.0 - at.y()) * k);
    QCOMPARE(w.Status(), QString::fromStdString(expected.value_or("")));
    QCOMPARE(w.Document().Home().homeLat, float(float(lat) * M_PI / 180));
    QCOMPARE(w.Document().Home().homeLon, float(float(lon) * M_PI / 180));
  }

  // A bitmap cannot be loaded under the open page (it would scale the page
  // anew), and "S&ettings" is off while "&Eject" holds its access key.
  void noBitmapUnderTheOpenPage() {
    Session s;
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    s.saveAnswer = s.Path("JP83RG.BMP");
    s.Trigger("mnuSave");
    s.answers = {true, true};
    s.Trigger("mnuprint");
    QVERIFY(w.Document().PageOpen());
    QVERIFY(!s.Act("mnuLoadbmp")->isEnabled());
    QVERIFY(!s.Act("mnupref")->isEnabled());
    const QImage printed = s.Picture();
    const MapDocument::BitmapLoad r = w.Document().LoadBitmap(s.Path("JP83RG.BMP").toStdString());
    QVERIFY(!r.status);
    QVERIFY2(QString::fromStdString(r.status.message).contains("printed page"), r.status.message.c_str());
    QCOMPARE(s.Picture(), printed);

    s.Trigger("mnuprint");  // "&Eject"
    QVERIFY(!w.Document().PageOpen());
    QCOMPARE(s.Enabled(), kAll);
  }

  // ---- printing ----

  void printing() {
    Session s;
    frmMap& w = s.Open();
    QAction* print = s.Act("mnuprint");
    QAction* start = s.Act("mnuStart");
    const QImage blank = s.Picture();

    // Cancel: nothing at all.
    s.answers = {false};
    print->trigger();
    QCOMPARE(s.asked, QStringList{kPrintRedrawQuestion});
    QCOMPARE(s.printJobs, 0);
    QCOMPARE(s.Picture(), blank);
    QVERIFY(!s.Act("mnupnt")->isEnabled());

    // OK, then No: the map on screen and page, and the job ends.
    s.asked.clear();
    s.answers = {true, false};
    print->trigger();
    QCOMPARE(s.asked, (QStringList{kPrintRedrawQuestion, kEjectQuestion}));
    QCOMPARE(s.printJobs, 1);
    QVERIFY(!w.Document().PageOpen());
    const qint64 plain = QFile(s.PdfOf(1)).size();
    QVERIFY(plain > 0);
    QCOMPARE(print->text(), QString(kPrintCaption));
    QVERIFY(start->isEnabled());
    QCOMPARE(s.Enabled(), kAll);
    QVERIFY(s.Picture() != blank);
    QVERIFY(s.messages.isEmpty());

    // OK, then Yes: the eject state; the prefixes go to the page too.
    s.asked.clear();
    s.answers = {true, true};
    print->trigger();
    QCOMPARE(s.asked, (QStringList{kPrintRedrawQuestion, kEjectQuestion}));
    QCOMPARE(s.printJobs, 2);
    QVERIFY(w.Document().PageOpen());
    QCOMPARE(print->text(), QString(kEjectCaption));
    QVERIFY(!start->isEnabled());
    const QImage printed = s.Picture();
    s.openAnswer = s.Path("places.DAT");
    s.Trigger("mnupfx");
    QVERIFY(s.Picture() != printed);

    // "&Eject" ends the job without a question.
    s.asked.clear();
    print->trigger();
    QCOMPARE(s.asked, QStringList());
    QVERIFY(!w.Document().PageOpen());
    QCOMPARE(print->text(), QString(kPrintCaption));
    QVERIFY(start->isEnabled());
    QCOMPARE(s.printJobs, 2);
    QVERIFY2(QFile(s.PdfOf(2)).size() > plain,
             qPrintable(QString("%1 against %2 bytes").arg(QFile(s.PdfOf(2)).size()).arg(plain)));
    QVERIFY(s.messages.isEmpty());
  }

  // Leaving the program in the eject state ends the job: the page is
  // complete and the window's place is stored.
  void exitInEjectState() {
    Session s;
    frmMap& w = s.Open();
    s.answers = {true, true};
    s.Trigger("mnuprint");
    QVERIFY(w.Document().PageOpen());
    const QByteArray before = ReadAll(s.Path("VRN.SET"));
    w.move(w.pos() + QPoint(30, 20));
    s.answers = {true};
    s.Trigger("mnuexit");
    QVERIFY(!w.Document().PageOpen());
    QVERIFY(QFile(s.PdfOf(1)).size() > 0);
    QVERIFY(ReadAll(s.Path("VRN.SET")) != before);
    QVERIFY(s.messages.isEmpty());
  }

  // ---- overlays ----

  // One point file with the three point commands: markers only, prefixes
  // left of them, names right of them, each in its command's colour.
  void pointCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("side");  // -1 label left, 1 right, 0 none
    QTest::newRow("Add points") << "mnupnt" << 0;
    QTest::newRow("Add prefix") << "mnupfx" << -1;
    QTest::newRow("Add text") << "mnucty" << 1;
  }
  void pointCommands() {
    QFETCH(QString, command);
    QFETCH(int, side);
    Session s;
    frmMap& w = s.Open();
    SettingsRecord& set = w.Document().Settings();
    set.RangeKm = 5000;
    set.PointColor = 0x000000FF;   // red
    set.PrefixColor = 0x0000C000;  // green
    set.TextColor = 0x00FF0000;    // blue
    const QColor color = FromBgr(command == "mnupnt" ? set.PointColor : command == "mnupfx" ? set.PrefixColor : set.TextColor);
    w.StartOrStopDrawing();
    const QImage before = s.Picture();

    s.openAnswer = s.Path("places.DAT");
    s.Trigger(qPrintable(command));
    QCOMPARE(s.openFilters, QStringList{"Point data (*.DAT *.dat)"});
    QVERIFY(s.messages.isEmpty());
    const QImage after = s.Picture();
    const QList<QPoint> changed = Changed(before, after);

    for (const Place& p : kPlaces) {
      const QPointF m = s.PixelOf(p.lat, p.lon);
      int atMarker = 0, left = 0, right = 0;
      bool inColor = false;
      for (const QPoint& c : changed) {
        const double dx = c.x() - m.x(), dy = c.y() - m.y();
        if (std::abs(dy) > 20 || std::abs(dx) > 80) continue;
        if (std::abs(dx) <= 3 && std::abs(dy) <= 3) ++atMarker;
        if (dx < -4) ++left;
        if (dx > 4) ++right;
        inColor = inColor || Tinted(after.pixelColor(c), color);
      }
      QVERIFY2(atMarker > 0, p.name);
      QVERIFY2(inColor, p.name);
      QCOMPARE(left > 0, side < 0);
      QCOMPARE(right > 0, side > 0);
    }
    // Nothing away from the places.
    for (const QPoint& c : changed) {
      bool near = false;
      for (const Place& p : kPlaces) {
        const QPointF m = s.PixelOf(p.lat, p.lon);
        near = near || (std::abs(c.x() - m.x()) <= 80 && std::abs(c.y() - m.y()) <= 20);
      }
      QVERIFY2(near, qPrintable(QString("changed at %1,%2").arg(c.x()).arg(c.y())));
    }
  }

  void lineCommand() {
    Session s;
    frmMap& w = s.Open();
    w.Document().Settings().RangeKm = 5000;
    w.StartOrStopDrawing();
    WriteText(s.Path("route.LIN"), "1001,-0.12,51.5\n2,37.62,55.75\n1001,10.0,45.0\n2,25.0,45.0\n");
    const QColor magenta(200, 0, 200);
    QCOMPARE(TintedIn(s.Picture(), magenta), 0);
    s.openAnswer = s.Path("route.LIN");
    s.colorAnswer = magenta;
    s.Trigger("mnuline");
    QCOMPARE(s.openFilters, QStringList{"Line data (*.LIN *.lin)"});
    QCOMPARE(s.colorInitials, QList<QColor>{QColor(Qt::black)});
    QVERIFY(s.messages.isEmpty());
    const QImage after = s.Picture();
    const QPointF london = s.PixelOf(51.5, -0.12), moscow = s.PixelOf(55.75, 37.62);
    const QPointF west = s.PixelOf(45, 10), east = s.PixelOf(45, 25);
    auto length = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
    // Both lines, all along; none across the break between them.
    QVERIFY(TintedIn(after, magenta) > 0.8 * (length(london, moscow) + length(west, east)));
    QVERIFY(TintedIn(after, magenta, Around((london + moscow) / 2, 2)) > 0);
    QVERIFY(TintedIn(after, magenta, Around((west + east) / 2, 2)) > 0);
    QCOMPARE(TintedIn(after, magenta, Around((moscow + west) / 2, 4)), 0);
    QVERIFY(!w.Document().Busy());  // the readout works again
    QVERIFY(!s.ReadoutAt(QPoint(700, 300)).isEmpty());
  }

  // A cancelled file or colour dialog draws nothing and says nothing.
  void cancelledDialogs_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("fileChosen");  // only the colour dialog cancelled
    QTest::newRow("Add points") << "mnupnt" << false;
    QTest::newRow("Add prefix") << "mnupfx" << false;
    QTest::newRow("Add text") << "mnucty" << false;
    QTest::newRow("Add lines, file") << "mnuline" << false;
    QTest::newRow("Add lines, colour") << "mnuline" << true;
  }
  void cancelledDialogs() {
    QFETCH(QString, command);
    QFETCH(bool, fileChosen);
    Session s;
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    WriteText(s.Path("route.LIN"), "1001,-0.12,51.5\n2,37.62,55.75\n");
    const QImage before = s.Picture();
    s.openAnswer = fileChosen ? s.Path("route.LIN") : QString();
    s.colorAnswer = QColor();
    s.Trigger(qPrintable(command));
    QCOMPARE(s.openFilters.size(), 1);
    QCOMPARE(s.colorInitials.size(), fileChosen ? 1 : 0);
    QCOMPARE(s.Picture(), before);
    QVERIFY(s.messages.isEmpty());
    QCOMPARE(s.Enabled(), kAll);
  }

  // ---- the settings dialog ----

  // S&ettings shows the modal dialog; Save stores what was filled in. A
  // range move switches off the overlays and DX until the next run, which
  // draws at the new range.
  void settingsDialog_data() {
    QTest::addColumn<bool>("moveRange");
    QTest::newRow("range moved") << true;
    QTest::newRow("prefix font only") << false;
  }
  void settingsDialog() {
    QFETCH(bool, moveRange);
    Session s;
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    bool wasModal = false;
    QTimer::singleShot(0, &w, [&] {
      auto* dlg = w.findChild<frmTabopt*>("frmTabopt");
      if (!dlg) return;
      wasModal = dlg->isVisible() && dlg->isModal();
      if (moveRange)
        dlg->findChild<QScrollBar*>("hsbZoom")->setValue(5000);
      else
        dlg->findChild<QLineEdit*>("txtfontpfx")->setText("9");
      dlg->findChild<QPushButton*>("CMDdONE")->click();
      if (dlg->isVisible()) dlg->Cancel();  // never leave the test waiting
    });
    s.Trigger("mnupref");
    QVERIFY(wasModal);
    QVERIFY2(s.messages.isEmpty(), qPrintable(s.messages.join('|')));
    const int range = moveRange ? 5000 : 20000;
    const Expected<SettingsRecord> read = ReadRecordFile(s.Path("VRN.SET").toStdString());
    QVERIFY(read);
    const SettingsRecord& onDisk = *read;
    QCOMPARE(onDisk.RangeKm, int16_t(range));
    QCOMPARE(onDisk.PrefixFontSize, int16_t(moveRange ? 6 : 9));
    QCOMPARE(w.Document().Settings().RangeKm, int16_t(range));
    QCOMPARE(s.Enabled(), moveRange ? kRangeChanged : kAll);

    s.Trigger("mnuStart");
    QCOMPARE(s.Enabled(), kAll);
    const int side = s.Picture().width();
    const QPoint at(side * 560 / 1000, side * 420 / 1000);
    QCOMPARE(s.ReadoutAt(at), ExpectedReadout(at, side, range));
  }

  // ---- DX ----

  // The rubber-band line follows the choice, "Keep line" freezes it, and
  // the close picture removes only the line that was not kept.
  void dxToolbar() {
    Session s;
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    auto* tb = w.findChild<Toolbar*>("Toolbar");
    QVERIFY(tb);
    QVERIFY(tb->isHidden());
    s.Trigger("mnudxpos");
    QVERIFY(tb->isVisible());
    auto choose = [&](const char* typed) {
      QTest::keyClicks(test::PrefixBox(*tb), typed);
      QTest::keyClick(test::PrefixBox(*tb), Qt::Key_Return);
      return s.Picture();
    };
    const QImage base = s.Picture();

    const QImage japan = choose("ja");
    QVERIFY(!Changed(base, japan).isEmpty());
    QCOMPARE(w.Status(), QString::fromUtf8("36.40 N / 138.38 E\n7771 Km\n47°\nJapan\nLong path: 32261 Km / 227°"));
    QCOMPARE(w.Status().split('\n').size(), 5);

    // Another prefix replaces the line; back to the first gives its picture.
    const QImage mongolia = choose("jt");
    QVERIFY(mongolia != japan);
    QVERIFY(w.Status().contains("\nMongolia\nLong path: "));
    QCOMPARE(choose("ja"), japan);

    // Kept: the line goes into the picture. Then another, and the first
    // again (one position for many prefixes): the kept line stays.
    test::KeepLineButton(*tb)->click();
    const QImage kept = s.Picture();
    QVERIFY(kept == test::PictureImage(w.Document().Picture()));
    QVERIFY(Changed(base, kept).size() > 50);
    for (const char* next : {"jt", "ja"}) {
      const QImage both = choose(next);
      const QPointF centre(base.width() / 2.0, base.height() / 2.0);
      for (const QPoint& p : Changed(base, kept)) {
        // Near home the two lines share pixels.
        if (std::hypot(p.x() - centre.x(), p.y() - centre.y()) < 12) continue;
        if (QString(next) == "ja") QVERIFY2(qGray(both.pixel(p)) <= qGray(kept.pixel(p)), "kept line lost");
        else QVERIFY2(both.pixel(p) == kept.pixel(p), qPrintable(QString("kept line lost at %1,%2").arg(p.x()).arg(p.y())));
      }
    }
    QVERIFY(w.Status().contains("\nJapan\nLong path: "));

    // The close picture: the unkept line goes, the kept one stays exactly.
    const QPoint mid = test::ClosePictureOf(*tb)->rect().center();
    QTest::mousePress(test::ClosePictureOf(*tb), Qt::LeftButton, {}, mid);
    QTest::mouseRelease(test::ClosePictureOf(*tb), Qt::LeftButton, {}, mid);
    QTRY_VERIFY(tb->isHidden());
    QCOMPARE(s.Picture(), kept);
    QCOMPARE(w.Status(), QString());
  }

  // Whatever draws over a shown line makes it part of the picture: the
  // next choice starts a new line, and the close picture removes that one
  // only, giving back the picture as it was.
  void dxLineAfterOtherDrawing_data() {
    QTest::addColumn<QString>("between");
    QTest::newRow("a run") << "run";
    QTest::newRow("a line file") << "lines";
    QTest::newRow("a bitmap load") << "bitmap";
  }
  void dxLineAfterOtherDrawing() {
    QFETCH(QString, between);
    Session s;
    frmMap& w = s.Open();
    w.StartOrStopDrawing();
    auto* tb = w.findChild<Toolbar*>("Toolbar");
    s.Trigger("mnudxpos");
    auto choose = [&](const char* typed) {
      QTest::keyClicks(test::PrefixBox(*tb), typed);
      QTest::keyClick(test::PrefixBox(*tb), Qt::Key_Return);
    };
    choose("ja");
    if (between == "run") {
      w.StartOrStopDrawing();
    } else if (between == "lines") {
      WriteText(s.Path("route.LIN"), "1001,-0.12,51.5\n2,37.62,55.75\n");
      s.openAnswer = s.Path("route.LIN");
      s.colorAnswer = QColor(200, 0, 200);
      s.Trigger("mnuline");
    } else {
      s.saveAnswer = s.Path("JP83RG.BMP");
      s.Trigger("mnuSave");
      s.openAnswer = s.Path("JP83RG.BMP");
      s.Trigger("mnuLoadbmp");
    }
    QVERIFY(s.messages.isEmpty());
    const QImage before = s.Picture();
    choose("jt");
    QVERIFY(s.Picture() != before);
    const QPoint mid = test::ClosePictureOf(*tb)->rect().center();
    QTest::mousePress(test::ClosePictureOf(*tb), Qt::LeftButton, {}, mid);
    QTest::mouseRelease(test::ClosePictureOf(*tb), Qt::LeftButton, {}, mid);
    QCOMPARE(s.Picture(), before);
  }

  // In rim mode a DX place beyond the range ends on the rim; without it
  // the line runs to the true place, off the picture.
  void dxLineBeyondTheRange_data() {
    QTest::addColumn<int>("beamHeadings");
    QTest::newRow("rim mode") << 1;
    QTest::newRow("no rim") << 0;
  }
  void dxLineBeyondTheRange() {
    QFETCH(int, beamHeadings);
    Session s;
    frmMap& w = s.Open();
    w.Document().Settings().RangeKm = 5000;
    w.Document().Settings().BeamHeadings = int16_t(beamHeadings);
    w.StartOrStopDrawing();
    const QImage base = s.Picture();
    s.Trigger("mnudxpos");
    auto* tb = w.findChild<Toolbar*>("Toolbar");
    QTest::keyClicks(test::PrefixBox(*tb), "ja");  // 7771 km away
    QTest::keyClick(test::PrefixBox(*tb), Qt::Key_Return);
    const QImage line = s.Picture();
    double reach = 0;
    const QPointF centre(base.width() / 2.0, base.height() / 2.0);
    for (const QPoint& p : Changed(base, line)) reach = std::max(reach, std::hypot(p.x() - centre.x(), p.y() - centre.y()));
    const double rim = base.width() / 2.4;  // 5000 km
    if (beamHeadings == 1)
      QVERIFY2(std::abs(reach - rim) < 2.5, qPrintable(QString("reaches %1 px, rim at %2").arg(reach).arg(rim)));
    else
      QVERIFY2(reach > base.width() / 2.0 - 2, qPrintable(QString("reaches %1 px").arg(reach)));
  }

  // ---- exit ----

  // After a bitmap load the exit stores the window's place in the settings
  // of "VRN.SET", not the bitmap's, and only from the normal state; the
  // prefix index goes with the exit. Cancel in the about box changes nothing.
  void exitAfterBitmapLoad_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("normal") << "normal";
    QTest::newRow("maximized") << "maximized";
    QTest::newRow("cancelled") << "cancelled";
    QTest::newRow("window closed") << "closed";
  }
  void exitAfterBitmapLoad() {
    QFETCH(QString, state);
    Session s;
    frmMap& w = s.Open();
    const double dpi = w.LogicalDpi();
    auto px = [dpi](int twips) { return qRound(twips * dpi / 1440.0); };
    const QByteArray atStart = ReadAll(s.Path("VRN.SET"));
    QVERIFY(QFile::exists(s.Path("pfx.tmp")));

    // A bitmap drawn with another home in memory, loaded back.
    w.Document().Settings().CenterLat = -33.5f;
    w.Document().Settings().CenterLon = -70.25f;
    w.StartOrStopDrawing();
    s.saveAnswer = s.Path("far.bmp");
    s.Trigger("mnuSave");
    s.openAnswer = s.Path("far.bmp");
    s.Trigger("mnuLoadbmp");
    QCOMPARE(w.Document().Settings().CenterLat, -33.5f);
    QCOMPARE(ReadAll(s.Path("VRN.SET")), atStart);

    w.move(px(2880), px(1440));
    w.resize(px(10080), px(8640));
    if (state == "maximized") {
      w.showMaximized();
      QTRY_VERIFY(w.isMaximized());
    }
    if (state == "closed") {
      w.close();
      QCOMPARE(s.asked, QStringList());
    } else {
      s.answers = {state != "cancelled"};
      s.Trigger("mnuexit");
      QCOMPARE(s.asked, QStringList{"Exit"});
    }
    QVERIFY(s.messages.isEmpty());

    if (state == "cancelled") {
      QCOMPARE(ReadAll(s.Path("VRN.SET")), atStart);
      QVERIFY(QFile::exists(s.Path("pfx.tmp")));
      QCOMPARE(w.Document().Settings().CenterLat, -33.5f);
      QCOMPARE(s.Enabled(), kAll);
      return;
    }
    QVERIFY(!QFile::exists(s.Path("pfx.tmp")));
    SettingsRecord expect;
    if (state != "maximized") {
      expect.WindowLeft = 2880;
      expect.WindowTop = 1440;
      expect.WindowWidth = 10080;
      expect.WindowHeight = 8640;
    }
    QCOMPARE(ReadAll(s.Path("VRN.SET")), Bytes(expect));

    // The next start: the home of "VRN.SET", the window where it was left.
    s.w.reset();
    frmMap& next = s.Open();
    QCOMPARE(next.Document().Settings().CenterLat, SettingsRecord{}.CenterLat);
    if (state != "maximized") {
      QCOMPARE(next.pos(), QPoint(px(2880), px(1440)));
      QCOMPARE(next.size(), QSize(px(10080), px(8640)));
    }
  }

  // "Beam headings..." lists every country of the country file from home
  // and prints through the window's page path; without the file it says so.
  void headingList() {
    Session s;
    WriteText(s.Path("cty.dat"),
              "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n    DA,DL;\n"
              "Hawaii:                   31:  61:  OC:   21.12:   157.48:    10.0:  KH6:\n    KH6;\n");
    frmMap& w = s.Open();
    s.Trigger("mnuHeadingList");
    auto* list = w.findChild<HeadingListDialog*>("frmHeadings");
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->ShownRows(), 2);
    QVERIFY2(list->windowTitle().contains(QString::fromLatin1(w.Document().Settings().Locator().c_str()).trimmed()),
             qPrintable(list->windowTitle()));
    QVERIFY(list->Print());
    QCOMPARE(s.printJobs, 1);
    QVERIFY(QFileInfo(s.PdfOf(1)).size() > 1000);

    Session none;
    none.Open();
    none.Trigger("mnuHeadingList");
    QCOMPARE(none.messages.size(), 1);
    QVERIFY2(none.messages[0].contains("cty.dat"), qPrintable(none.messages[0]));
  }

  // The window shows a run's progress at every event pass; showing it
  // leaves the drawing alone: the map is the one a run without a window
  // draws, at every run. The status box shows the run's texts in their
  // order (one replaced within a screen frame is never seen) and
  // ends with its last.
  void progressLeavesTheDrawing() {
    Session s;
    // Wiggly state lines, long enough for many event passes.
    std::vector<OutlinePoint> pts;
    for (int line = 0; line < 400; ++line)
      for (int i = 0; i < 400; ++i)
        pts.push_back({int16_t(i == 0 ? 1001 : 2), int16_t(40 * 60 + line * 9 + (i * 7) % 23),
                       int16_t(-10 * 60 + i * 6 + (i * i + line) % 17)});
    QVERIFY(WriteOutlineFile(s.Path("state.pnt").toStdString(), pts));
    s.progressMs = 0;
    frmMap& w = s.Open();
    MapDocument alone(s.dir.path().toStdString(), w.Document().Picture().LogicalDpi());
    alone.UseSettings(w.Document().Settings());
    struct Texts : RunObserver {
      QStringList said;
      void SetStatus(const std::string& t) override { said << QString::fromStdString(t); }
    } noWindow;
    QVERIFY(alone.RunDrawing(noWindow, {}));
    const QImage expected = test::PictureImage(alone.Picture());
    QVERIFY(noWindow.said.size() > 10);
    for (int run = 0; run < 2; ++run) {
      QStringList seen;
      QTimer look;
      connect(&look, &QTimer::timeout, [&] {
        if (seen.isEmpty() || seen.last() != w.Status()) seen << w.Status();
      });
      look.start(0);
      w.StartOrStopDrawing();
      look.stop();
      QVERIFY(test::PictureImage(w.Document().Picture()) == expected);
      QVERIFY(s.Picture() == expected);
      QCOMPARE(w.Status(), noWindow.said.last());
      seen << w.Status();
      qsizetype at = 0;
      for (const QString& t : seen) {
        at = noWindow.said.indexOf(t, at);
        QVERIFY2(at >= 0, qPrintable(t + " out of order"));
      }
    }
  }

  // "&Fit to window" scales the picture to the window and "&Actual size"
  // shows it pixel for pixel; presses read the same place in both.
  void fitAndActualSize() {
    Session s;
    frmMap& w = s.Open();
    w.resize(500, 420);
    w.StartOrStopDrawing();
    const QSize picture = s.Picture().size();
    QCOMPARE(s.Map()->size(), picture);
    QVERIFY(s.Act("mnuActualSize")->isChecked());
    QCOMPARE(s.Act("mnuFitWindow")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    QCOMPARE(s.Act("mnuActualSize")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    QTest::mouseClick(s.Map(), Qt::LeftButton, {}, QPoint(750, 250));
    const QString actual = w.Status();
    QVERIFY(actual.startsWith("Mouse: "));

    s.Trigger("mnuFitWindow");
    QVERIFY(s.Act("mnuFitWindow")->isChecked());
    const QWidget* client = w.centralWidget();
    const QSize fitted = s.Map()->size();
    QVERIFY(fitted.width() <= client->width() && fitted.height() <= client->height());
    QVERIFY(fitted.width() == client->width() || fitted.height() == client->height());
    QVERIFY(std::abs(fitted.width() * picture.height() - fitted.height() * picture.width()) <= picture.width());
    QVERIFY(!w.findChild<QScrollBar*>("VScroll1")->isVisible());
    QCOMPARE(w.findChild<MapChild*>("picMapChild")->image()->size(), picture);  // the picture itself keeps its size
    const double k = double(fitted.width()) / picture.width();
    w.SetStatus(QString());
    QTest::mouseClick(s.Map(), Qt::LeftButton, {}, QPoint(qRound(750 * k), qRound(250 * k)));
    // The same place, within the pixel the smaller view can point at.
    const QStringList a = actual.split('\n'), b = w.Status().split('\n');
    QVERIFY2(b[0].startsWith("Mouse: "), qPrintable(w.Status()));
    QVERIFY2(std::abs(a[0].section(' ', 1, 1).toInt() - b[0].section(' ', 1, 1).toInt()) < 100, qPrintable(a[0] + " " + b[0]));

    s.Trigger("mnuActualSize");
    QCOMPARE(s.Map()->size(), picture);
  }
};

QTEST_MAIN(TestAppFeatures)
#include "test_app_features.moc"

