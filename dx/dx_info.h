#pragma once
// The DX readout: position, distance, bearing and place name of the DX
// station as the status box shows them, and the DX locator.
#include <string>

#include "dx/prefix_db.h"
#include "geo/projection.h"

namespace vornel {

// What the readout needs of the map: home in radians as the map state holds
// it, and the km/miles choice of the settings.
struct DxHome {
  float homeLat = 0;
  float homeLon = 0;
  bool inKm = true;
};

struct DxInfo {
  std::string readout;  // UTF-8
  std::string locator;  // six characters, capitals
};

// "lat / lon", a line feed, the distance "#####" with " Km" (or in miles
// with " mi"), a carriage return, the bearing "##0" and a degree sign, or
// "any direction" near home's antipode (Projection::HasDirection). A
// distance that rounds to 0 km has no digits and bearing 0; a bearing of
// 359.6 reads 360.
std::string DxPositionReadout(const DxHome& home, double lat, double lon);

// The readout for a prefix record: the position readout, a line feed and
// the place name cut to its stored length; and the record's locator.
DxInfo ShowDxInfo(const DxHome& home, const PrefixRecord& dx);

// The short path from home (bearing 0 for what reads as 0 km) and the long
// way round: the Earth's circumference less the short path, the bearing
// turned by 180 degrees (0..360).
struct DxPaths {
  DistBear shortPath, longPath;
};
// `home` is a projection centred on home (its limits do not matter): the
// list of many places makes its tables once.
DxPaths PathsTo(const Projection& home, double lat, double lon);

// A bearing in whole degrees 0..359: 359.6 reads 0.
long WholeBearing(double deg);

// The long way round: the Earth's circumference less the short path, the
// short path's bearing turned by 180 degrees (0..359), in the same units:
// "Long path: 32851 Km / 19°" ("any direction" near the antipode).
std::string LongPathText(const DxHome& home, double lat, double lon);

}  // namespace vornel
