// Locators: any pair of doubles gives a locator of the alphabet or none; a
// locator reads back as the centre of its sub-square, which gives the same
// locator; any text is accepted only as a position on the globe.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_util.h"
#include "geo/locator.h"

using namespace vornel;
using vornel::fuzz::Check;

namespace {

void CheckPosition(double lat, double lon) {
  const std::string loc = LatLonToLocator(lat, lon);
  const bool onGlobe = lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
  if (!onGlobe) {
    Check(loc.empty(), "a locator for a position off the globe");
    return;
  }
  Check(loc.size() == 6, "a locator that is not six characters");
  Check(loc[0] >= 'A' && loc[0] <= 'R', "field longitude letter");
  // 90 N is the one latitude past the alphabet (field S).
  Check(loc[1] >= 'A' && (loc[1] <= 'R' || (loc[1] == 'S' && lat > 89.99)), "field latitude letter");
  Check(loc[2] >= '0' && loc[2] <= '9' && loc[3] >= '0' && loc[3] <= '9', "square figures");
  Check(loc[4] >= 'A' && loc[4] <= 'X' && loc[5] >= 'A' && loc[5] <= 'X', "sub-square letters");
  if (loc[1] == 'S') return;
  const std::optional<GeoPoint> centre = LocatorCentre(loc);
  Check(centre.has_value(), "a locator made here is rejected");
  const double clat = centre->lat, clon = centre->lon;
  Check(LatLonToLocator(clat, clon) == loc, "the centre of a sub-square gives another locator");
  // The centre lies within half a sub-square (and the edge allowance) of the
  // position; 180 E is the same place as 180 W.
  double dlon = std::fabs(clon - lon);
  if (dlon > 180) dlon = 360 - dlon;
  Check(std::fabs(clat - lat) <= 1.0 / 48 + 1e-6 && dlon <= 1.0 / 24 + 1e-6, "the centre is far from the position");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 16) {
    double lat, lon;
    std::memcpy(&lat, data, 8);
    std::memcpy(&lon, data + 8, 8);
    CheckPosition(lat, lon);
  }
  if (size >= 8) {
    // Whole 32-bit counts spread over the globe reach every sub-square.
    int32_t a, b;
    std::memcpy(&a, data, 4);
    std::memcpy(&b, data + 4, 4);
    CheckPosition(a / 2147483648.0 * 90, b / 2147483648.0 * 180);
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<GeoPoint> p = LocatorCentre(text))
    Check(p->lat > -90 && p->lat < 90 && p->lon > -180 && p->lon < 180, "an accepted text off the globe");
  return 0;
}
