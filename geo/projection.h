#pragma once
// Azimuthal-equidistant projection on a spherical Earth centred on home,
// with distance and bearing.
#include "settings/map_state.h"

namespace vornel {

// Flag in: -1 selects clamp mode (points beyond the range land on the rim),
// anything else normal mode. Flag out: 999 when the point is not drawn,
// else unchanged. Drawn points set s.ProjX, s.ProjY (km) and s.Azimuth
// (radians, 0..2pi clockwise from north). Points beyond the limits lift
// both pens; a point within about 1.56 km of home is not drawn and leaves
// the pens alone.
void ProjectPoint(MapState& s, double Lat, double Lon, int& Flag);
// The same for a point given in whole minutes of arc (outline records):
// exactly ProjectPoint(s, LatMin / 60.0, LonMin / 60.0, Flag).
void ProjectMinutes(MapState& s, int LatMin, int LonMin, int& Flag);

struct DistBear {
  double DistanceKm;
  double BearingDeg;  // 0..360; 0 for a point at home
};
DistBear DistanceBearing(const MapState& s, double Lat, double Lon);

}  // namespace vornel
