// The outline layers on fixture files.
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "geo/constants.h"
#include "geo/projection.h"
#include "render/layers.h"
#include "render/outline_file.h"
#include "render/raster_surface.h"
#include "tests/layer_fixture.h"

using namespace vornel;
using namespace vornel::test;

namespace {

using Records = std::vector<OutlinePoint>;

// A line of `n` points from (lat, lon) degrees to the north-east.
Records Line(double lat, double lon, int n = 2) {
  Records r;
  for (int i = 0; i < n; ++i)
    r.push_back({static_cast<int16_t>(i == 0 ? 1001 : 1), static_cast<int16_t>((lat + i) * 60),
                 static_cast<int16_t>((lon + i) * 60)});
  return r;
}

struct Folder {
  QTemporaryDir dir;
  std::string Path() const { return dir.path().toStdString(); }
  void Write(const std::string& name, const Records& records) {
    QVERIFY(WriteOutlineFile(Path() + "/" + name, records));
  }
};

// Consecutive ops of one colour collapsed to one entry.
std::vector<int32_t> ColorRuns(const std::vector<Op>& ops) {
  std::vector<int32_t> runs;
  for (const Op& o : ops)
    if (runs.empty() || runs.back() != o.color) runs.push_back(o.color);
  return runs;
}

// The ways outline records reach the picture: the caller projects them
// itself (two processors), or a thread projects them ahead of it (three).
void AddPaths() {
  QTest::addColumn<int>("processors");
  QTest::newRow("caller projects") << 2;
  QTest::newRow("projected ahead") << 3;
}

// A clock that moves on by an event interval at every n-th reading only:
// an event pass at about every n-th line start.
DrawContext::Clock SparseClock(int n) {
  auto state = std::make_shared<std::pair<std::chrono::steady_clock::time_point, int>>(std::chrono::seconds(1), 0);
  return [state, n] {
    if (++state->second % n == 0) state->first += DrawContext::kEventInterval;
    return state->first;
  };
}

// Where the two paths' drawings differ, if anywhere: the first op that
// does, or the lengths.
std::string Difference(const std::vector<Op>& a, const std::vector<Op>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i].kind != b[i].kind || a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1 || a[i].x2 != b[i].x2 ||
        a[i].y2 != b[i].y2 || a[i].color != b[i].color)
      return "op " + std::to_string(i);
  if (a.size() != b.size()) return "ops " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  return "";
}

}  // namespace

class TestRenderOutlines : public QObject {
  Q_OBJECT
 private slots:
  void detailFilter_data() {
    QTest::addColumn<int>("database");
    QTest::addColumn<int>("detail");
    QTest::addColumn<std::vector<int>>("drawn");  // record numbers, from 0
    // Codes: 1001 (line start), 1, 3, 5, 0, -2.
    QTest::newRow("Mwdb, detail 1") << 1 << 1 << std::vector<int>{0, 1, 2, 3};
    QTest::newRow("Mwdb, detail 5") << 1 << 5 << std::vector<int>{0, 3};
    QTest::newRow("Mapper drawn whole") << 0 << 5 << std::vector<int>{0, 1, 2, 3, 4, 5};
  }
  void detailFilter() {
    QFETCH(int, database);
    QFETCH(int, detail);
    QFETCH(std::vector<int>, drawn);
    const Records records{{1001, 3600, 600}, {1, 3630, -630}, {3, 3545, -1203},
                          {5, -1217, 2719}, {0, 4000, 1000}, {-2, 3000, -100}};
    Folder folder;
    folder.Write(database == 1 ? "coast.pnt" : "mapper.pnt", records);
    LayerFixture f(20000, false, folder.Path());
    f.set.OutlineDatabase = static_cast<int16_t>(database);
    f.set.OutlineDetail = static_cast<int16_t>(detail);
    f.Draw(DrawOutlines);

    // One line through the records that pass, each at its place (found by
    // the inverse projection: minutes / 60 in floating point).
    const auto& ops = f.screen.ops;
    QCOMPARE(ops.size(), drawn.size());
    QCOMPARE(ops[0].kind, Op::Dot);
    for (size_t i = 0; i < ops.size(); ++i) {
      const OutlinePoint& p = records[drawn[i]];
      const GeoPoint g = f.painter.Proj().Inverse(ops[i].x2, ops[i].y2);
      QVERIFY(std::fabs(g.lat - p.LatMin / 60.0) < 1e-3 && std::fabs(g.lon - p.LonMin / 60.0) < 1e-3);
      if (i > 0) QCOMPARE(ops[i].kind, Op::Line);
    }
  }

  void layersBySettings_data() {
    QTest::addColumn<int>("database");
    QTest::addColumn<std::vector<int>>("switches");  // islands, borders, states, lakes, rivers
    QTest::addColumn<std::vector<int32_t>>("colors");
    QTest::addColumn<std::vector<std::string>>("statuses");
    // Colours: coast 1, island 2, border 3, state 4, lake 5, river 6.
    QTest::newRow("Mwdb, all on") << 1 << std::vector<int>{1, 1, 1, 1, 1} << std::vector<int32_t>{1, 2, 3, 4, 5, 6}
                                  << std::vector<std::string>{"Coastlines 50 %", "Islands 50 %", "Borders 50 %",
                                                              "States 50 %", "Lakes 50 %", "Rivers 50 %"};
    QTest::newRow("Mwdb, grey islands, borders off")
        << 1 << std::vector<int>{2, 0, 1, 1, 1} << std::vector<int32_t>{1, 4, 5, 6}
        << std::vector<std::string>{"Coastlines 50 %", "States 50 %", "Lakes 50 %", "Rivers 50 %"};
    QTest::newRow("Mwdb, coastlines have no switch")
        << 1 << std::vector<int>{0, 0, 0, 0, 0} << std::vector<int32_t>{1}
        << std::vector<std::string>{"Coastlines 50 %"};
    QTest::newRow("Mapper") << 0 << std::vector<int>{1, 1, 1, 1, 1} << std::vector<int32_t>{1, 4, 5, 6}
                            << std::vector<std::string>{"Map 50 %", "States 50 %", "Lakes 50 %", "Rivers 50 %"};
    QTest::newRow("Mapper, grey states, lakes off")
        << 0 << std::vector<int>{0, 0, 2, 0, 1} << std::vector<int32_t>{1, 6}
        << std::vector<std::string>{"Map 50 %", "Rivers 50 %"};
  }
  void layersBySettings() {
    QFETCH(int, database);
    QFETCH(std::vector<int>, switches);
    QFETCH(std::vector<int32_t>, colors);
    QFETCH(std::vector<std::string>, statuses);
    Folder folder;
    // Mapper's world outline is drawn in the coast colour.
    const char* files[] = {"coast.pnt", "island.pnt", "country.pnt", "mapper.pnt",
                           "state.pnt", "lake.pnt",   "river.pnt"};
    for (int i = 0; i < 7; ++i) folder.Write(files[i], Line(40 + i, -20 + 5 * i));
    LayerFixture f(20000, true, folder.Path());
    SettingsRecord& set = f.set;
    set.OutlineDatabase = static_cast<int16_t>(database);
    set.ShowIslands = static_cast<int16_t>(switches[0]);
    set.ShowBorders = static_cast<int16_t>(switches[1]);
    set.ShowStates = static_cast<int16_t>(switches[2]);
    set.ShowLakes = static_cast<int16_t>(switches[3]);
    set.ShowRivers = static_cast<int16_t>(switches[4]);
    set.CoastColor = 1, set.IslandColor = 2, set.BorderColor = 3;
    set.StateColor = 4, set.LakeColor = 5, set.RiverColor = 6;
    f.Draw(DrawOutlines);
    QCOMPARE(ColorRuns(f.screen.ops), colors);
    QCOMPARE(ColorRuns(f.page.ops), colors);
    QCOMPARE(f.screen.ops.size(), 2 * colors.size());
    QCOMPARE(f.observer.statuses, statuses);
  }

  void missingEmptyAndUpperCaseFiles() {
    Folder folder;
    folder.Write("coast.pnt", {});
    folder.Write("RIVER.PNT", Line(50, 0));
    LayerFixture f(20000, false, folder.Path());
    f.set.OutlineDatabase = 1;
    f.Draw(DrawOutlines);
    QCOMPARE(f.screen.ops.size(), size_t(2));
    QCOMPARE(f.screen.ops[0].color, f.set.RiverColor);
    QCOMPARE(f.observer.statuses, std::vector<std::string>{"Rivers 50 %"});
  }

  // The percentage moves at line starts only: a line starting at record 420
  // of 1000 shows 42, and the layer never reaches 100.
  void percentagesAtLineStarts() {
    Records records(1000, OutlinePoint{1, 3000, 600});
    records[0].Code = 1001;
    records[419].Code = 1001;
    records[419].LatMin = 3060;
    Folder folder;
    folder.Write("coast.pnt", records);
    LayerFixture f(20000, false, folder.Path());
    f.set.OutlineDatabase = 1;
    f.Draw(DrawOutlines);
    QCOMPARE(f.observer.statuses, (std::vector<std::string>{"Coastlines 0 %", "Coastlines 42 %"}));
    QCOMPARE(f.screen.Of(Op::Dot).size(), size_t(2));
  }

  // A stop is seen at the next line start, after the event pass there, and
  // ends every later layer too.
  void stopAtTheNextLineStart() {
    Records coast = Line(40, 0, 3);
    for (const auto& p : Line(45, 10, 3)) coast.push_back(p);
    for (const auto& p : Line(50, 20, 3)) coast.push_back(p);
    Folder folder;
    folder.Write("coast.pnt", coast);
    folder.Write("island.pnt", Line(30, 0));
    LayerFixture f(20000, false, folder.Path());
    f.set.OutlineDatabase = 1;
    f.observer.stopAtPass = 2;
    f.Draw(DrawOutlines);
    QCOMPARE(f.screen.ops.size(), size_t(3));
    QCOMPARE(f.observer.statuses, std::vector<std::string>{"Coastlines 11 %"});
  }

  // Without a window a status text may ask for the stop too: it is seen at
  // the next line start, as a window's event pass there would be, though
  // that one shows no new percentage.
  void stopFromAStatusWithoutAWindow_data() { AddPaths(); }
  void stopFromAStatusWithoutAWindow() {
    QFETCH(int, processors);
    Records coast;  // lines of two points: 0 % at record 1, 1 % at 5, 2 % at 15
    for (int l = 0; l < 500; ++l)
      for (const auto& p : Line(40, l % 100, 2)) coast.push_back(p);
    Folder folder;
    folder.Write("coast.pnt", coast);
    LayerFixture f(20000, false, folder.Path());
    f.set.OutlineDatabase = 1;
    f.observer.window = false;
    f.ctx = std::make_unique<DrawContext>(f.set, f.painter, f.run, f.observer, RunOptions{.processors = processors},
                                          folder.Path());
    f.observer.stopAtStatus = 2;
    f.Draw(DrawOutlines);
    QCOMPARE(f.observer.eventPasses, 0);
    QCOMPARE(f.observer.statuses, (std::vector<std::string>{"Coastlines 0 %", "Coastlines 1 %"}));
    QCOMPARE(f.screen.ops.size(), size_t(6));
  }

  // What an event pass changes of the projection holds from that line start
  // on, though the points after it were projected before.
  void projectionChangedByAnEventPass_data() { AddPaths(); }
  void projectionChangedByAnEventPass() {
    QFETCH(int, processors);
    Records coast;
    for (int l = 0; l < 4; ++l)
      for (const auto& p : Line(40 + 2 * l, 10, 3)) coast.push_back(p);
    Folder folder;
    folder.Write("coast.pnt", coast);
    LayerFixture f(20000, false, folder.Path());
    f.set.OutlineDatabase = 1;
    f.ctx->options.processors = processors;
    f.observer.onPass = [&](int pass) {
      if (pass == 3) f.painter.Proj().SetMaxDist(100);  // the third line on lies beyond it
    };
    f.Draw(DrawOutlines);
    QCOMPARE(f.observer.eventPasses, 4);
    QCOMPARE(f.screen.ops.size(), size_t(6));
  }

  // Thousands of damaged line starts (more than the layer handles in one
  // go) each lift the pen and show their percentage; the points after them
  // start with a dot.
  void manyDamagedLineStarts_data() {
    QTest::addColumn<bool>("window");
    QTest::addColumn<int>("processors");
    QTest::newRow("window, caller projects") << true << 2;
    QTest::newRow("window, projected ahead") << true << 3;
    QTest::newRow("no window, caller projects") << false << 2;
    QTest::newRow("no window, projected ahead") << false << 3;
  }
  void manyDamagedLineStarts() {
    QFETCH(bool, window);
    QFETCH(int, processors);
    Records records(3000, OutlinePoint{1001, 6000, 0});  // 100 degrees north
    records.push_back({2, 3600, 600});
    records.push_back({2, 3660, 660});
    records.push_back({1, 3720, 720});  // below the detail level
    Folder folder;
    folder.Write("coast.pnt", records);
    LayerFixture f(20000, false, folder.Path());
    f.set.OutlineDatabase = 1;
    f.set.OutlineDetail = 2;
    f.observer.window = window;
    f.ctx = std::make_unique<DrawContext>(f.set, f.painter, f.run, f.observer, RunOptions{.processors = processors},
                                          folder.Path());
    f.ctx->clock = SteppingClock();
    f.Draw(DrawOutlines);
    QCOMPARE(f.observer.eventPasses, window ? 3000 : 0);
    QCOMPARE(f.observer.statuses.size(), size_t(101));  // 0 to 100 %
    QCOMPARE(f.observer.LastStatus(), std::string("Coastlines 100 %"));
    const auto& ops = f.screen.ops;
    QCOMPARE(ops.size(), size_t(2));
    QCOMPARE(ops[0].kind, Op::Dot);
    QCOMPARE(ops[1].kind, Op::Line);
    const GeoPoint g = f.painter.Proj().Inverse(ops[1].x2, ops[1].y2);
    QVERIFY(std::fabs(g.lat - 61) < 1e-3 && std::fabs(g.lon - 11) < 1e-3);
  }

  // A line start out of range leaves the pen up, so the line resumes with a
  // dot; a file that does not begin with a line start carries on from the
  // last point of the file before it.
  void penAcrossLinesAndFiles_data() { AddPaths(); }
  void penAcrossLinesAndFiles() {
    QFETCH(int, processors);
    Folder folder;
    folder.Write("coast.pnt", {{1001, 0, -6000}, {1, 3600, 900}, {1, 3660, 960}});
    folder.Write("island.pnt", {{1, 3720, 1080}, {1, 3750, 1140}});
    LayerFixture f(1000, false, folder.Path());
    f.set.OutlineDatabase = 1;
    f.ctx->options.processors = processors;
    f.Draw(DrawOutlines);
    const auto& ops = f.screen.ops;
    QCOMPARE(ops.size(), size_t(4));
    QCOMPARE(ops[0].kind, Op::Dot);
    QCOMPARE(ops[1].kind, Op::Line);
    QCOMPARE(ops[2].kind, Op::Line);
    QCOMPARE(ops[2].color, f.set.IslandColor);
    QVERIFY(ops[2].x1 == ops[1].x2 && ops[2].y1 == ops[1].y2);
  }

  // Projected ahead or by the caller, the picture gets the same drawing, the
  // status box the same texts and a stop the same place: over chunks and
  // more pieces than the thread keeps at once, damaged records, lines
  // below the detail level, pen lifts carried across pieces and files, a
  // trailing partial record, files missing and empty, with and without a
  // window, and with the projection changed by an event pass halfway. On
  // the raster picture the thread also traces what it projects (pen rules,
  // merging, device positions): its pixels are the caller's own tracing's.
  void samePictureProjectedAhead_data() {
    QTest::addColumn<bool>("raster");
    QTest::addColumn<bool>("window");
    QTest::addColumn<int>("stopAtStatus");
    QTest::addColumn<int>("stopAtPass");
    QTest::addColumn<int>("changeAtPass");
    QTest::addColumn<int>("resizeAtPass");
    QTest::addColumn<int>("passEvery");  // line starts, or 1: every line start gets an event pass
    for (bool raster : {false, true}) {
      const std::string on = raster ? "raster: " : "recorded: ";
      auto row = [&](const char* name) -> QTestData& { return QTest::newRow((on + name).c_str()) << raster; };
      row("no window") << false << 0 << 0 << 0 << 0 << 1;
      row("no window, stop from a status") << false << 40 << 0 << 0 << 0 << 1;
      row("no window, stop in the second file") << false << 103 << 0 << 0 << 0 << 1;
      row("window") << true << 0 << 0 << 0 << 0 << 1;
      row("window, stop in an event pass") << true << 0 << 2500 << 0 << 0 << 1;
      row("window, projection changed") << true << 0 << 0 << 1500 << 0 << 1;
      // Most pieces then go to the picture in one run, as traced ahead.
      row("window, a pass every 150 line starts") << true << 0 << 0 << 0 << 0 << 150;
      row("window, a pass every 150, stop in one") << true << 0 << 12 << 0 << 0 << 150;
      row("window, a pass every 150, projection changed") << true << 0 << 0 << 7 << 0 << 150;
      row("window, a pass every 150, picture resized") << true << 0 << 0 << 0 << 9 << 150;
    }
  }
  void samePictureProjectedAhead() {
    QFETCH(bool, raster);
    QFETCH(bool, window);
    QFETCH(int, stopAtStatus);
    QFETCH(int, stopAtPass);
    QFETCH(int, changeAtPass);
    QFETCH(int, resizeAtPass);
    QFETCH(int, passEvery);
    // 60,000 records: lines of 1 to 40 points wandering over the globe,
    // every 97th record off the globe, every 13th below the detail level;
    // then a line of 6,000 points across several pieces.
    Records coast;
    for (int i = 0; coast.size() < 60000; ++i) {
      const int n = 1 + i % 40;
      for (int k = 0; k < n; ++k) {
        const int r = static_cast<int>(coast.size());
        OutlinePoint p{static_cast<int16_t>(k == 0 ? 1001 : 3), static_cast<int16_t>((i * 37 + k * 11) % 10000 - 5000),
                       static_cast<int16_t>((i * 131 + k * 17) % 21000 - 10500)};
        if (r % 97 == 96) p.LatMin = 6000;
        if (r % 13 == 12 && k != 0) p.Code = 1;
        coast.push_back(p);
      }
    }
    // Records 3072 to 5119, two whole pieces, passed over after a point
    // beyond the limits: the pen stays up through them.
    coast[3071] = {3, -3780, -9720};  // near home's antipode
    for (size_t r = 3072; r < 5120; ++r) coast[r].Code = 1;
    coast[5120].Code = 3;
    // A coast that winds on in small steps: many vertices to a pixel.
    for (int k = 0; k < 6000; ++k)
      coast.push_back({static_cast<int16_t>(k == 0 ? 1001 : 3), static_cast<int16_t>(2400 + k % 700 + (k / 7) % 5),
                       static_cast<int16_t>(k / 2 - 1500 + (k % 11) * (k % 3))});
    Folder folder;
    folder.Write("coast.pnt", coast);
    {
      std::FILE* out = std::fopen((folder.Path() + "/coast.pnt").c_str(), "ab");
      QVERIFY(out);
      std::fputs("xyz", out);  // a partial record, no point
      std::fclose(out);
    }
    folder.Write("island.pnt", {{3, 3720, 1080}, {3, 3750, 1140}, {1001, 3000, 300}, {3, 3100, 400}});
    folder.Write("country.pnt", {});
    folder.Write("lake.pnt", Records(coast.begin() + 1000, coast.begin() + 9000));

    auto draw = [&](auto& f, int processors, std::vector<std::string>& statuses) {
      f.set.OutlineDatabase = 1;
      f.set.OutlineDetail = 2;
      f.set.ShowLakes = 1;
      f.observer.window = window;
      f.observer.stopAtStatus = stopAtStatus;
      f.observer.stopAtPass = stopAtPass;
      f.observer.onPass = [&](int pass) {
        if (pass == changeAtPass) f.painter.Proj().SetMaxDist(5000);
        if (pass == resizeAtPass) f.painter.SetUpSurfaces(12000, f.set.RangeKm);
      };
      f.ctx = std::make_unique<DrawContext>(f.set, f.painter, f.run, f.observer, RunOptions{.processors = processors},
                                            folder.Path());
      f.ctx->clock = passEvery > 1 ? SparseClock(passEvery) : SteppingClock();
      f.Draw(DrawOutlines);
      statuses = f.observer.statuses;
      QCOMPARE(f.run.StopRequested(), stopAtStatus != 0 || stopAtPass != 0);
    };
    std::vector<std::string> statuses[2];
    if (raster) {
      std::vector<uint32_t> pixels[2];
      for (int path = 0; path < 2; ++path) {
        LayerFixtureOn<RasterSurface> f(20000, false, folder.Path());
        draw(f, path == 0 ? 2 : 3, statuses[path]);
        if (QTest::currentTestFailed()) return;
        const std::span<const uint32_t> drawn = f.screen.Pixels();
        pixels[path].assign(drawn.begin(), drawn.end());
      }
      QVERIFY(pixels[0].size() > 100000);
      size_t differ = 0;
      for (size_t i = 0; i < pixels[0].size(); ++i) differ += pixels[0][i] != pixels[1][i];
      QCOMPARE(differ, size_t{0});
    } else {
      std::vector<Op> ops[2];
      for (int path = 0; path < 2; ++path) {
        LayerFixture f(20000, false, folder.Path());
        draw(f, path == 0 ? 2 : 3, statuses[path]);
        if (QTest::currentTestFailed()) return;
        ops[path] = f.screen.ops;
      }
      QVERIFY(ops[0].size() > 10000);
      QCOMPARE(Difference(ops[0], ops[1]), std::string());
    }
    QCOMPARE(statuses[1], statuses[0]);
  }
};

QTEST_APPLESS_MAIN(TestRenderOutlines)
#include "test_render_outlines.moc"
