// Odd values in the record's switches: the settings dialog shows what the
// map, its legend and the readout do.
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "document/map_document.h"
#include "render/draw_run.h"
#include "render/outline_file.h"
#include "settings/apply.h"
#include "settings/map_options.h"
#include "tests/recording_surface.h"

using namespace vornel;
using test::Op;
using test::RecordingSurface;

namespace {

// What one side makes of the record, aspect by aspect.
struct View {
  bool inKm = false, readoutInKm = false;
  GridLines lines = GridLines::None;
  bool rim = false, headingLines = false, fieldLetters = false, squareFigures = false;
  std::set<std::string> layers;  // the outline layers drawn, by progress word
  bool operator==(const View&) const = default;
};

QByteArray Describe(const View& v) {
  QByteArray s = v.inKm ? "km" : "miles";
  s += v.readoutInKm ? " readout-km" : " readout-miles";
  s += " lines " + QByteArray::number(static_cast<int>(v.lines));
  if (v.rim) s += " rim";
  if (v.headingLines) s += " heading-lines";
  if (v.fieldLetters) s += " field-letters";
  if (v.squareFigures) s += " square-figures";
  for (const std::string& l : v.layers) s += " " + QByteArray::fromStdString(l);
  return s;
}

View DialogView(const DialogControls& c) {
  View v;
  v.inKm = v.readoutInKm = c.rangeInKm && !c.rangeInMiles;
  v.lines = c.meridians           ? GridLines::Meridians
            : c.fields      ? GridLines::Fields
            : c.fieldsAndSquares ? GridLines::FieldsAndSquares
                               : GridLines::None;
  v.rim = c.beamHeadings == 1;
  v.headingLines = c.headingLines == 1;
  // The captions say it: letters with a field grid, figures with squares.
  v.fieldLetters = c.fieldLetters == 1 && (c.fields || c.fieldsAndSquares);
  v.squareFigures = c.squareFigures == 1 && c.fieldsAndSquares;
  const bool mwdb = c.mwdb && !c.mapper;
  if (mwdb) {
    v.layers.insert("Coastlines");
    if (c.islands == 1) v.layers.insert("Islands");
    if (c.borders == 1) v.layers.insert("Borders");
  } else {
    v.layers.insert("Map");
  }
  if (c.states == 1) v.layers.insert("States");
  if (c.lakes == 1) v.layers.insert("Lakes");
  if (c.rivers == 1) v.layers.insert("Rivers");
  return v;
}

// The statuses of each step of the run.
struct StepLog : RunObserver {
  std::string step;
  std::vector<std::pair<std::string, std::string>> statuses;
  std::set<std::string> steps;
  void Phase(const char* name) override { steps.insert(step = name); }
  void SetStatus(const std::string& text) override { statuses.emplace_back(step, text); }
  bool Saw(const std::string& inStep, const std::string& start) const {
    for (const auto& [s, t] : statuses)
      if (s == inStep && t.rfind(start, 0) == 0) return true;
    return false;
  }
};

View MapView(const SettingsRecord& rec, const std::string& folder) {
  RecordingSurface screen;
  MapPainter painter(screen);
  RunState run;
  StepLog log;
  DrawContext ctx(rec, painter, run, log, RunOptions{}, folder);
  RunDrawing(ctx);

  View v;
  std::string legend;  // "Range = 20000 km" or "... miles"
  for (const Op& o : screen.ops)
    if (o.kind == Op::Text && o.text.rfind("Range = ", 0) == 0) legend = o.text;
  v.inKm = legend.ends_with(" km");
  // The readout adds latitude and longitude in kilometre mode.
  MapDocument doc(folder, 96);
  doc.UseSettings(rec);
  doc.Picture().ResizeTwips(rec.MapWindowSize);
  const std::string readout = doc.ReadoutAt(400, 450).value_or("");
  v.readoutInKm = std::count(readout.begin(), readout.end(), '\n') >= 2;

  if (log.steps.count("Meridians")) v.lines = GridLines::Meridians;
  if (log.steps.count("Locator lines"))
    v.lines = log.Saw("Locator lines", "Squares ") ? GridLines::FieldsAndSquares : GridLines::Fields;
  v.rim = log.steps.count("Rim") > 0;
  v.headingLines = log.steps.count("Heading lines") > 0;
  v.fieldLetters = log.Saw("Locator labels", "Fields ");
  v.squareFigures = log.Saw("Locator labels", "Squares ");
  for (const auto& [step, text] : log.statuses)
    if (step == "Outlines" && !text.empty()) v.layers.insert(text.substr(0, text.find(' ')));
  return v;
}

int16_t& Field(SettingsRecord& r, const QByteArray& name) {
  static const std::pair<const char*, int16_t SettingsRecord::*> fields[] = {
      {"RangeInKm", &SettingsRecord::RangeInKm},
      {"LinesMeridians", &SettingsRecord::LinesMeridians},
      {"LinesFields", &SettingsRecord::LinesFields},
      {"LinesFieldsSquares", &SettingsRecord::LinesFieldsSquares},
      {"LinesNone", &SettingsRecord::LinesNone},
      {"BeamHeadings", &SettingsRecord::BeamHeadings},
      {"HeadingLines", &SettingsRecord::HeadingLines},
      {"FieldLetters", &SettingsRecord::FieldLetters},
      {"SquareFigures", &SettingsRecord::SquareFigures},
      {"ShowBorders", &SettingsRecord::ShowBorders},
      {"ShowStates", &SettingsRecord::ShowStates},
      {"ShowIslands", &SettingsRecord::ShowIslands},
      {"ShowLakes", &SettingsRecord::ShowLakes},
      {"ShowRivers", &SettingsRecord::ShowRivers},
      {"OutlineDatabase", &SettingsRecord::OutlineDatabase},
  };
  for (const auto& [n, member] : fields)
    if (name == n) return r.*member;
  qFatal("no field %s", name.constData());
}

}  // namespace

class TestSettingsOptions : public QObject {
  Q_OBJECT
  QTemporaryDir folder_;

 private slots:
  void initTestCase() {
    // One short line per outline file, so each layer reports its progress.
    for (const char* name : {"coast.pnt", "island.pnt", "country.pnt", "mapper.pnt", "state.pnt", "lake.pnt",
                             "river.pnt"})
      QVERIFY(WriteOutlineFile(folder_.filePath(name).toStdString(), {{1001, 40 * 60, 0}, {1, 41 * 60, 60}}));
  }

  void dialogShowsWhatTheMapDraws_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("on");  // what the rule makes of it
    const char* booleans[] = {"RangeInKm", "LinesMeridians", "LinesFields", "LinesFieldsSquares", "LinesNone",
                              "OutlineDatabase"};
    for (const char* f : booleans)
      for (int v : {-1, 0, 1, 2, 255, -32768})
        QTest::addRow("%s %d", f, v) << QByteArray(f) << v << (v != 0);
    const char* checks[] = {"BeamHeadings", "HeadingLines", "FieldLetters", "SquareFigures", "ShowBorders",
                            "ShowStates",   "ShowIslands",  "ShowLakes",    "ShowRivers"};
    for (const char* f : checks)
      for (int v : {1, 0, 2, -1, 3})
        QTest::addRow("%s %d", f, v) << QByteArray(f) << v << (v == 1);
  }
  void dialogShowsWhatTheMapDraws() {
    QFETCH(QByteArray, field);
    QFETCH(int, value);
    QFETCH(bool, on);
    // Everything on that a switch can show: the grid with letters and
    // figures, the Mwdb layers.
    SettingsRecord rec;
    rec.LinesMeridians = kFalse;
    rec.LinesFieldsSquares = kTrue;
    rec.SquareFigures = 1;
    rec.OutlineDatabase = 1;
    Field(rec, field) = static_cast<int16_t>(value);

    const View dialog = DialogView(LoadControls(rec));
    const View map = MapView(rec, folder_.path().toStdString());
    QVERIFY2(dialog == map, "dialog: " + Describe(dialog) + "\nmap:    " + Describe(map));

    // And the rule itself, on the field's own aspect.
    const MapOptions o = Options(rec);
    bool shown = false;
    if (field == "RangeInKm") shown = o.inKm;
    else if (field == "LinesMeridians") shown = o.lines == GridLines::Meridians;
    else if (field == "LinesFields") shown = o.lines == GridLines::Fields;
    else if (field == "LinesFieldsSquares") shown = o.lines == GridLines::FieldsAndSquares;
    else if (field == "LinesNone") shown = o.lines == GridLines::None;
    else if (field == "OutlineDatabase") shown = o.layers.mwdb;
    else if (field == "BeamHeadings") shown = o.rim;
    else if (field == "HeadingLines") shown = o.headingLines;
    else if (field == "FieldLetters") shown = o.fieldLetters;
    else if (field == "SquareFigures") shown = o.squareFigures;
    else if (field == "ShowBorders") shown = o.layers.borders;
    else if (field == "ShowStates") shown = o.layers.states;
    else if (field == "ShowIslands") shown = o.layers.islands;
    else if (field == "ShowLakes") shown = o.layers.lakes;
    else if (field == "ShowRivers") shown = o.layers.rivers;
    QCOMPARE(shown, on);
  }
};

QTEST_GUILESS_MAIN(TestSettingsOptions)
#include "test_settings_options.moc"
