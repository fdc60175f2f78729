#pragma once
// The drawing run: clears and scales the map, draws the layers the settings
// ask for, writes the legend and the scale bar, and leaves the map idle.
#include <string>

#include "render/draw_context.h"

namespace vornel {


// The legend's lines: "Range = 20000 km" (or "Range = 12466 miles"),
// "Center = 63.27 N / 17.46 E", "Locator = JP83RG".
std::string RangeLegend(int rangeKm, bool inKm);
std::string CenterLegend(double lat, double lon);
std::string LocatorLegend(double lat, double lon);

// The scale bar for a range: its label and its length in km. An empty
// label means no bar (ranges of exactly 5000 km, and 500 km or less).
struct ScaleBar {
  std::string label;
  double lengthKm = 0;
};
ScaleBar ChooseScaleBar(int rangeKm, bool inKm);

// One whole run, as "&Start" (and "&Print", with the page open) performs
// it. Stops early inside the layers on a stop request; the legend, the
// scale bar and the end of the run follow in every case.
void RunDrawing(DrawContext& ctx);

}  // namespace vornel
