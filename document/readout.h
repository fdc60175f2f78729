#pragma once
// The mouse readout: distance and beam heading of a pointed place from
// home, read straight off the azimuthal-equidistant map, plus the place's
// latitude and longitude.
#include <optional>
#include <string>

#include "geo/projection.h"

namespace vornel {

// User coordinates of the map surface's corners (km, x right, y up).
struct MapScale {
  double left = 0, top = 0, right = 0, bottom = 0;
};
// The scale a drawing run gives the surface: +-1.2 x the range around home.
MapScale RunMapScale(double rangeKm);

struct MapPoint {
  double x = 0, y = 0;
};
// A position on the surface (pixels from its top-left corner) in map km.
MapPoint PixelToMap(const MapScale& scale, double px, double py, double widthPx, double heightPx);

// The readout text for a press at (x, y) km on the map of `proj`. No value
// when nothing is to change (a press on an axis through home); an empty
// text beyond 20001 km. Kilometre mode adds the place's latitude and
// longitude on two more lines.
std::optional<std::string> MouseReadout(const Projection& proj, bool inKm, double x, double y);

// A readout as the status box and the tool show it: a carriage return,
// alone or before a line feed, breaks the line as a line feed does (the DX
// readout puts the bearing on a line of its own so).
std::string WithLineBreaks(std::string text);

}  // namespace vornel
