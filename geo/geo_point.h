#pragma once
// A place on the globe in degrees.

namespace vornel {

struct GeoPoint {
  double lat = 0, lon = 0;  // degrees, longitude in (-180, 180]
};

}  // namespace vornel
