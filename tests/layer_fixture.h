#pragma once
// A map state set up as a drawing run leaves it before the layers, a
// recording picture and page, and run hooks that record the status texts
// and can ask for a stop from inside an event pass.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "render/draw_context.h"
#include "render/primitives.h"
#include "tests/recording_surface.h"

namespace vornel::test {

class RecordingHooks : public RunHooks {
 public:
  std::vector<std::string> statuses;
  int eventPasses = 0;
  int stopAtPass = 0;  // set StopDraw during this event pass (0: never)
  bool boxTicked = true;
  MapState* state = nullptr;

  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void ProcessEvents() override {
    ++eventPasses;
    if (stopAtPass != 0 && eventPasses == stopAtPass) state->StopDraw = true;
    // The context skips passes that follow each other closely; a counted
    // stop test waits long enough that every checkpoint gets its pass.
    if (stopAtPass != 0) std::this_thread::sleep_for(std::chrono::microseconds(2100));
  }
  bool BeamHeadingBoxTicked(const MapState&) override { return boxTicked; }
  std::string LastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
};

struct LayerFixture {
  MapState s;
  RecordingSurface screen{1000, 1000};
  RecordingSurface page{1000, 1414};  // A4 portrait
  RecordingHooks hooks;
  std::unique_ptr<DrawContext> ctx;

  // Range in km; with `printing` the page is open (PrintToo 1).
  explicit LayerFixture(int rangeKm = 20000, bool printing = false, std::string folder = ".") {
    s.Settings.RangeKm = static_cast<int16_t>(rangeKm);
    s.PrintToo = printing ? 1 : 0;
    s.SetHomeFromSettings();
    hooks.state = &s;
    ctx = std::make_unique<DrawContext>(s, screen, printing ? &page : nullptr, hooks, folder);
    SetUpSurfaces(*ctx);
    s.StopDraw = false;
    s.CosLimit = (20001.0 - rangeKm) / 100000 - 0.99;
    if (s.Settings.BeamHeadings == 1) s.MaxDist = 0.97 * rangeKm;
  }
  // Every sample but the exact antipode drawable.
  void WholeGlobe() {
    s.CosLimit = -1;
    s.MaxDist = 32000;
  }
};

}  // namespace vornel::test
