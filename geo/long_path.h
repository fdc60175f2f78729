#pragma once
// The long path on the azimuthal-equidistant map. The great circle from
// home through a station leaves home along the opposite bearing, reaches
// the antipode (the rim of a whole-globe map) and comes back along the
// short path's own line from the rim to the station: on this map both
// parts are straight lines through the centre's axis.
#include <vector>

namespace vornel {

// A straight piece of a path in map km (x east, y north, home at 0, 0).
struct MapSegment {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The long path to a station at `km` along the short-path bearing
// `bearingDeg`, on a map whose rim lies at `rangeKm`: from home along the
// opposite bearing to the rim, and from the rim to the station, cut at the
// antipode, where the two meet. On a map that does not reach the antipode
// only what lies within the rim: the second piece only for a station
// within the range. Nothing for a station at home (no direction), for a
// range of 0 or for values that are not finite.
std::vector<MapSegment> LongPathSegments(double bearingDeg, double km, double rangeKm);

}  // namespace vornel
