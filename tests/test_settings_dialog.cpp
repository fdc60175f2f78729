#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "settings/frm_tabopt.h"
#include "settings/settings_file.h"
#include "settings/settings_host.h"

using namespace vornel;

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What the window keeps of the dialog's effects, and the window's side.
struct WindowState {
  SettingsRecord Settings;
  int RangeChanged = 0;
  bool StopDraw = false;
  float homeLat = 0, homeLon = 0;
};
class TestHost : public SettingsHost {
 public:
  TestHost(WindowState& state, std::function<void()> switchOff) : s_(state), switchOff_(std::move(switchOff)) {}
  void RangeMoved() override { s_.RangeChanged = 1; }
  bool RangeWasMoved() const override { return s_.RangeChanged == 1; }
  void PositionTyped() override { s_.StopDraw = true; }
  void SetHome(float latRad, float lonRad) override {
    s_.homeLat = latRad;
    s_.homeLon = lonRad;
  }
  void SwitchOffMapCommands() override { switchOff_(); }

 private:
  WindowState& s_;
  std::function<void()> switchOff_;
};

// A dialog over a settings file in a folder of its own.
struct Fixture {
  QTemporaryDir dir;
  SettingsFile file;
  WindowState state;
  int switchedOff = 0;
  TestHost host{state, [this] { ++switchedOff; }};
  std::unique_ptr<frmTabopt> dlg;
  QStringList messages;
  QColor nextColor;  // what the colour chooser returns

  explicit Fixture(const SettingsRecord* start = nullptr) {
    const std::string folder = dir.path().toStdString();
    QVERIFY(file.Open(folder, state.Settings));
    if (start) {
      state.Settings = *start;
      QVERIFY(file.Save(state.Settings));
    }
    state.StopDraw = false;
    dlg = std::make_unique<frmTabopt>(state.Settings, file, host);
    dlg->SetMessageSink([this](const QString& m) { messages << m; });
    dlg->SetColorChooser([this](const QColor&) { return nextColor; });
    dlg->show();
    // Focus moves, and with it the leave-a-box steps, only in the active window.
    dlg->activateWindow();
    if (!QTest::qWaitForWindowActive(dlg.get())) qWarning("the dialog did not become active");
  }
  template <class W>
  W* Get(const char* name) {
    W* w = dlg->findChild<W*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  QLineEdit* Edit(const char* name) { return Get<QLineEdit>(name); }
  QString LabelText(const char* name) { return Get<QLabel>(name)->text(); }
  void Type(const char* box, const QString& text, bool enter = true) {
    QLineEdit* e = Edit(box);
    e->setFocus();
    e->selectAll();
    if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
    if (enter) QTest::keyClick(e, Qt::Key_Return);
  }
  void Click(const char* button) { Get<QPushButton>(button)->click(); }
  std::vector<uint8_t> FileBytes() { return ReadAll(file.Path()); }
};

}  // namespace

class TestSettingsDialog : public QObject {
  Q_OBJECT
 private slots:
  // Loading tells the host what the load changed, as a user's edit would.
  void loadFillsAndTellsTheHost() {
    Fixture f;
    QCOMPARE(f.Edit("txtLatdec")->text(), QString("63.2700"));
    QCOMPARE(f.Edit("txtLoc")->text(), QString("JP83RG"));
    QCOMPARE(f.Edit("txtviewportsize")->text(), QString("15000"));
    QCOMPARE(f.LabelText("lblZoom"), QString("20000 km"));
    QCOMPARE(f.LabelText("lbllimit"), QString("Rim at km x 1.2"));
    QVERIFY(f.Get<QRadioButton>("Option1")->isChecked());
    QVERIFY(!f.Get<QCheckBox>("chkBorders")->isEnabled());
    QVERIFY(!f.Get<QCheckBox>("chkIslands")->isEnabled());
    QVERIFY(f.Get<QCheckBox>("chkStates")->isEnabled());
    QCOMPARE(f.state.RangeChanged, 1);
    QVERIFY(f.dlg->BeamHeadingBoxTicked());
    f.Get<QCheckBox>("chkHead")->click();
    QVERIFY(!f.dlg->BeamHeadingBoxTicked());
  }

  // Each row of the control table names a control of the dialog and a
  // field of the record; what the load puts in, the controls give back.
  void controlTableMatchesTheDialog() {
    SettingsRecord r;
    r.CenterLat = -33.5f;
    r.SetLocator("FF46MN");
    r.RangeKm = 4200;
    r.RangeInKm = kFalse;
    r.OutlineDatabase = 1;
    r.OutlineDetail = 3;
    r.LinesMeridians = kFalse;
    r.LinesFields = kTrue;
    r.ShowRivers = 2;
    r.HeadingLines = 0;
    r.SquareFontSize = 11;
    r.MapWindowSize = 9000;
    Fixture f(&r);
    for (const DialogControl& row : kDialogControls) {
      QVERIFY2(f.dlg->findChild<QWidget*>(QString::fromLatin1(row.control)), row.control);
      if (row.field) QVERIFY2(FindField(r, row.field), row.field);
    }
    QVERIFY(FindDialogControl("txtLatdec") && !FindDialogControl("piccolcoast"));
    QVERIFY(f.dlg->Controls() == LoadControls(r));
  }

  void greyCheckStateRoundTrips() {
    SettingsRecord r;
    r.ShowLakes = 2;
    r.BeamHeadings = 2;
    Fixture f(&r);
    QCOMPARE(f.Get<QCheckBox>("chkLakes")->checkState(), Qt::PartiallyChecked);
    QVERIFY(!f.dlg->BeamHeadingBoxTicked());
    f.Click("CMDdONE");
    QCOMPARE(f.state.Settings.ShowLakes, int16_t{2});
    // A click ends the grey state for good.
    f.Get<QCheckBox>("chkLakes")->click();
    f.Get<QCheckBox>("chkLakes")->click();
    QVERIFY(f.Get<QCheckBox>("chkLakes")->checkState() != Qt::PartiallyChecked);
  }

  // Save stores the controls in VRN.SET and closes; the range move switches
  // the overlay commands off.
  void saveWritesTheFile() {
    Fixture f;
    f.Type("txtLatdec", "-12,5");
    QVERIFY(f.dlg->isVisible());  // Enter runs the step, it does not close
    f.Type("txtfontpfx", "9");
    f.Get<QRadioButton>("optSquare")->click();
    f.Get<QScrollBar>("hsbZoom")->setValue(5000);
    f.Click("CMDdONE");
    QVERIFY(!f.dlg->isVisible());
    QVERIFY(f.messages.isEmpty());
    const Expected<SettingsRecord> read = ReadRecordFile(f.file.Path());
    QVERIFY(read);
    const SettingsRecord& onDisk = *read;
    QCOMPARE(onDisk.CenterLat, -12.5f);
    QCOMPARE(onDisk.PrefixFontSize, int16_t{9});
    QCOMPARE(onDisk.LinesFields, kTrue);
    QCOMPARE(onDisk.LinesMeridians, kFalse);
    QCOMPARE(onDisk.RangeKm, int16_t{5000});
    QVERIFY(onDisk == f.state.Settings);
    QCOMPARE(f.state.homeLat, static_cast<float>(-12.5f * 3.14159265358979323846 / 180));
    QCOMPARE(f.switchedOff, 1);
  }

  void saveUnchangedRangeKeepsCommands() {
    Fixture f;
    f.state.RangeChanged = 0;  // a drawing run since the load
    f.Click("CMDdONE");
    QCOMPARE(f.switchedOff, 0);
  }

  // A refused value: a message, the dialog stays open, the file stays.
  void saveRefused_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("step 0") << "txtHeadDeg" << "0" << "step of the beam headings";
    QTest::newRow("latitude the step refused") << "txtLatdec" << "89.95" << "latitude";
    QTest::newRow("latitude emptied") << "txtLatdec" << "" << "latitude";
    QTest::newRow("latitude lettered") << "txtLatdec" << "north" << "latitude";
    QTest::newRow("locator of four") << "txtLoc" << "zz99" << "zz99";
    QTest::newRow("field font emptied") << "txtfontfield" << "" << "Field font";
  }
  void saveRefused() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Fixture f;
    const auto before = f.FileBytes();
    const SettingsRecord settings = f.state.Settings;
    f.Type(box.toLatin1().constData(), typed);
    // The field font box corrects itself when left; a box emptied after that
    // reaches Save as it is.
    if (box == "txtfontfield") f.Edit("txtfontfield")->setText(typed);
    f.Click("CMDdONE");
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(message), qPrintable(f.messages[0]));
    QVERIFY(f.dlg->isVisible());
    QVERIFY(f.FileBytes() == before);
    QVERIFY(f.state.Settings == settings);
  }

  // Tab through the boxes: the typed degrees stay as typed, and Save stores
  // them with their locator.
  void tabThroughTheLocatorKeepsTypedHome() {
    Fixture f;
    f.Type("txtLatdec", "48.8566", false);
    QTest::keyClick(f.Edit("txtLatdec"), Qt::Key_Tab);
    QVERIFY(f.Edit("txtLondec")->hasFocus());
    f.Type("txtLondec", "2.3522", false);
    QTest::keyClick(f.Edit("txtLondec"), Qt::Key_Tab);
    QVERIFY(f.Edit("txtLoc")->hasFocus());
    QTest::keyClick(f.Edit("txtLoc"), Qt::Key_Tab);
    QTest::keyClick(f.Edit("txtLoc"), Qt::Key_Return);
    QCOMPARE(f.Edit("txtLatdec")->text(), QString("48.8566"));
    QCOMPARE(f.Edit("txtLondec")->text(), QString("2.3522"));
    QCOMPARE(f.Edit("txtLoc")->text(), QString("JN18EU"));
    f.Click("CMDdONE");
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    QCOMPARE(f.state.Settings.CenterLat, 48.8566f);
    QCOMPARE(f.state.Settings.CenterLon, 2.3522f);
    QCOMPARE(QString::fromStdString(f.state.Settings.Locator()), QString("JN18EU"));
  }

  // Cancel writes nothing and reloads; colours and detail stay in memory
  // and the locator step puts the centre of the stored locator in the boxes.
  void cancel() {
    Fixture f;
    const auto before = f.FileBytes();
    f.Type("txtLatdec", "12");
    f.Type("txtfontcty", "15");
    f.Get<QRadioButton>("optmi")->click();
    f.nextColor = QColor(1, 2, 3);
    QTest::mouseClick(f.Get<ColorSwatch>("piccolrivers"), Qt::LeftButton);
    f.Get<QScrollBar>("HScroll1")->setValue(3);
    f.state.RangeChanged = 0;
    f.Get<QScrollBar>("hsbZoom")->setValue(1000);
    f.Click("cmdCancel");
    QVERIFY(!f.dlg->isVisible());
    QVERIFY(f.FileBytes() == before);
    QCOMPARE(f.state.Settings.RiverColor, 0x00030201);
    QCOMPARE(f.state.Settings.OutlineDetail, int16_t{3});
    QCOMPARE(f.Get<QScrollBar>("HScroll1")->value(), 3);
    QCOMPARE(f.Edit("txtLatdec")->text(), QString("63.2708"));
    QCOMPARE(f.Edit("txtLondec")->text(), QString("17.4583"));
    QCOMPARE(f.Edit("txtLoc")->text(), QString("JP83RG"));
    QCOMPARE(f.Edit("txtfontcty")->text(), QString("6"));
    QVERIFY(f.Get<QRadioButton>("optkm")->isChecked());
    QCOMPARE(f.LabelText("lbllimit"), QString("Rim at km x 1.2"));
    QCOMPARE(f.state.RangeChanged, 1);
  }

  void colorChooserCancelled() {
    Fixture f;
    f.nextColor = QColor();  // invalid: cancelled
    QTest::mouseClick(f.Get<ColorSwatch>("piccolback"), Qt::LeftButton);
    QCOMPARE(f.state.Settings.BackgroundColor, 0x00FFFFFF);
  }

  void boxSteps_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("prefix font 3") << "txtfontpfx" << "3" << "6";
    QTest::newRow("text font 25") << "txtfontcty" << "25" << "20";
    QTest::newRow("prefix font abc") << "txtfontpfx" << "abc" << "6";
    QTest::newRow("field font abc") << "txtfontfield" << "abc" << "6";
    QTest::newRow("square font 300") << "txtfontsquare" << "300" << "20";
    QTest::newRow("size 500") << "txtviewportsize" << "500" << "1000";
    QTest::newRow("size 40000") << "txtviewportsize" << "40000" << "30000";
    QTest::newRow("size fraction") << "txtviewportsize" << "12345.6" << "12345.6";
    QTest::newRow("latitude 95 ignored") << "txtLatdec" << "95" << "95";
  }
  // Both Enter and leaving the box run its step.
  void boxSteps() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const QByteArray name = box.toLatin1();
    for (bool enter : {true, false}) {
      Fixture f;
      f.Type(name.constData(), typed, enter);
      if (!enter) f.Edit("txtDegs")->setFocus();
      QCOMPARE(f.Edit(name.constData())->text(), shown);
      QCOMPARE(f.Edit("txtLoc")->text(), QString("JP83RG"));
    }
  }

  void positionBoxes() {
    Fixture f;
    f.Type("txtLatdec", "12,5");
    QCOMPARE(f.Edit("txtLatdec")->text(), QString("12.5000"));
    QCOMPARE(f.Edit("txtLoc")->text(), QString("JK82RM"));
    QVERIFY(f.state.StopDraw);
    f.Type("txtLoc", "jp83rg");
    QCOMPARE(f.Edit("txtLatdec")->text(), QString("63.2708"));
    QCOMPARE(f.Edit("txtLondec")->text(), QString("17.4583"));
    QCOMPARE(f.Edit("txtLoc")->text(), QString("JP83RG"));
  }

  void unitsAndDatabase() {
    Fixture f;
    f.Get<QRadioButton>("optmi")->click();
    QCOMPARE(f.LabelText("lblZoom"), QString("12466 mi"));
    QCOMPARE(f.LabelText("lbllimit"), QString("Rim at mi x 1.2"));
    f.Get<QScrollBar>("hsbZoom")->setValue(100);
    QCOMPARE(f.LabelText("lblZoom"), QString("62 mi"));
    QCOMPARE(f.LabelText("lbllimit"), QString("Rim at mi x 1.2"));

    auto* borders = f.Get<QCheckBox>("chkBorders");
    const Qt::CheckState mark = borders->checkState();
    f.Get<QRadioButton>("Option2")->click();
    QVERIFY(borders->isEnabled() && f.Get<QCheckBox>("chkIslands")->isEnabled());
    f.Get<QRadioButton>("Option1")->click();
    QVERIFY(!borders->isEnabled());
    QCOMPARE(borders->checkState(), mark);
  }
};

QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
