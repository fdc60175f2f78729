#pragma once
// A map set up for a layer the way a drawing run sets it up: the fixture
// starts the production run and takes over at the run's first layer, so
// the home, the surface scales, the page clip and the projection limits
// are the run's own. Recording picture and page; an observer that records
// the status texts and can ask for a stop from inside an event pass; a
// clock that moves on at every reading, so every checkpoint of a layer
// gets its event pass without waiting out the throttle.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/draw_context.h"
#include "render/draw_run.h"
#include "render/layers.h"
#include "tests/recording_surface.h"

namespace vornel::test {

// Every reading is one event interval after the one before.
inline DrawContext::Clock SteppingClock(std::chrono::steady_clock::duration step = DrawContext::kEventInterval) {
  auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::seconds(1));
  return [now, step] { return *now += step; };
}

class RecordingObserver : public RunObserver {
 public:
  std::vector<std::string> statuses;
  std::vector<std::string> phases;
  int eventPasses = 0;
  int stopAtPass = 0;  // request a stop during this event pass (0: never)
  int stopAtStatus = 0;  // request a stop while showing this status (0: never)
  bool window = true;    // TakesEvents; read when the context is made
  std::function<void(int pass)> onPass;  // whatever a window's event pass does
  RunState* run = nullptr;
  // Ends the set-up run where its first layer would begin.
  bool takeOverAtFirstLayer = false;
  struct FirstLayer {};

  void SetStatus(const std::string& text) override {
    statuses.push_back(text);
    if (stopAtStatus != 0 && statuses.size() == static_cast<size_t>(stopAtStatus)) run->Stop();
  }
  void ProcessEvents() override {
    ++eventPasses;
    if (stopAtPass != 0 && eventPasses == stopAtPass) run->Stop();
    if (onPass) onPass(eventPasses);
  }
  bool TakesEvents() const override { return window; }
  void Phase(const char* name) override {
    phases.push_back(name);
    if (takeOverAtFirstLayer && phases.back() != "Set-up") throw FirstLayer{};
  }
  std::string LastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
  void Clear() {
    statuses.clear();
    phases.clear();
    eventPasses = 0;
  }
};

// On a recording picture, or on another kind (the raster picture).
template <class Screen>
struct LayerFixtureOn {
  SettingsRecord set;
  Screen screen;
  RecordingSurface page{1000, 1414};  // A4 portrait
  MapPainter painter{screen};
  RunState run;
  RecordingObserver observer;
  std::unique_ptr<DrawContext> ctx;

  // Range in km; with `printing` the page is open. Change `set` before the
  // first Draw or SetUp: the set-up reads it.
  explicit LayerFixtureOn(int rangeKm = 20000, bool printing = false, std::string folder = ".") {
    set.RangeKm = static_cast<int16_t>(rangeKm);
    if (printing) painter.OpenPage(page);
    observer.run = &run;
    ctx = std::make_unique<DrawContext>(set, painter, run, observer, RunOptions{}, std::move(folder));
    ctx->clock = SteppingClock();
  }

  // Runs the drawing run up to its first layer and keeps the map as it is
  // there; forgets what the set-up drew and reported.
  DrawContext& SetUp() {
    if (setUp_) return *ctx;
    setUp_ = true;
    observer.takeOverAtFirstLayer = true;
    try {
      RunDrawing(*ctx);  // always reaches a layer: the outlines
    } catch (const RecordingObserver::FirstLayer&) {
    }
    observer.takeOverAtFirstLayer = false;
    if constexpr (requires { screen.ops; }) screen.ops.clear();
    page.ops.clear();
    observer.Clear();
    return *ctx;
  }
  // The map set up, then `layer` drawn and the picture's lines flushed.
  template <typename Layer>
  void Draw(Layer layer) {
    layer(SetUp());
    painter.Flush();
  }
  // Every sample but the exact antipode drawable.
  void WholeGlobe() {
    SetUp();
    painter.Proj().SetCosLimit(-1);
    painter.Proj().SetMaxDist(32000);
  }
  // Map coordinates of a place, as the set-up projection puts it; far off
  // the map when it is not drawn.
  std::pair<double, double> At(double lat, double lon) const {
    const Projected p = painter.Proj().Project(lat, lon);
    return p.drawn ? std::pair{p.x, p.y} : std::pair{1e9, 1e9};
  }

 private:
  bool setUp_ = false;
};
using LayerFixture = LayerFixtureOn<RecordingSurface>;

}  // namespace vornel::test
