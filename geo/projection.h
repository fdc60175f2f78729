#pragma once
// Azimuthal-equidistant projection on a spherical Earth centred on home,
// with distance and bearing.
#include <vector>

#include "settings/map_state.h"

namespace vornel {

// Flag in: -1 selects clamp mode (points beyond the range land on the rim),
// anything else normal mode. Flag out: 999 when the point is not drawn,
// else unchanged. Drawn points set s.ProjX, s.ProjY (km) and s.Azimuth
// (radians, 0..2pi clockwise from north). Points beyond the limits lift
// both pens; a point within about 1.56 km of home is not drawn and leaves
// the pens alone.
void ProjectPoint(MapState& s, double Lat, double Lon, int& Flag);

// ProjectPoint for points in whole minutes of arc, as outline files hold
// them, at a fraction of its cost: the sines and cosines of the minute grid
// are looked up, and the bearing is worked out by square roots. Project(s,
// LatMin, LonMin, Flag) decides Flag, the pen lifts and the distance
// exactly as ProjectPoint(s, LatMin / 60.0, LonMin / 60.0, Flag) does; ProjX
// and ProjY agree to rounding. Azimuth is left alone: SetAzimuth sets it
// from ProjX and ProjY once a run of points is done. Built for the home
// position of `s`; falls back to ProjectPoint when home has moved or a value
// lies off the grid.
class MinuteProjector {
 public:
  explicit MinuteProjector(const MapState& s);
  void Project(MapState& s, int LatMin, int LonMin, int& Flag) const;
  static void SetAzimuth(MapState& s);

 private:
  static constexpr int kMaxLatMin = 90 * 60;
  static constexpr int kMaxLonMin = 180 * 60;
  struct SinCos {
    double sin, cos;
  };
  float homeLat_, homeLon_;
  std::vector<SinCos> lat_;  // by LatMin + kMaxLatMin
  std::vector<SinCos> lon_;  // of the longitude difference to home, by LonMin + kMaxLonMin
};

struct DistBear {
  double DistanceKm;
  double BearingDeg;  // 0..360; 0 for a point at home
};
DistBear DistanceBearing(const MapState& s, double Lat, double Lon);

}  // namespace vornel
