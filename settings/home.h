#pragma once
// The home position as the settings dialog takes it: the degrees it
// accepts, shown and stored to four decimals, and the locator of those
// degrees, so that the record's degrees and locator always agree.
#include <string>
#include <string_view>

#include "core/status.h"

namespace vornel {

struct Home {
  float lat = 0, lon = 0;  // degrees, as stored
  std::string locator;     // six capitals
};

// The latitude and longitude steps' ranges (the latitude compared as a
// 32-bit float, so that 89.9 itself passes).
bool LatitudeAccepted(double lat);
bool LongitudeAccepted(double lon);
// Degrees to four decimals, as the dialog's boxes show them.
std::string DegreesText(double degrees);

// Home at accepted degrees (to four decimals) and their locator.
Home HomeAt(double lat, double lon);
// From two decimal numbers, south and west negative.
Expected<Home> HomeFromDegrees(std::string_view lat, std::string_view lon);
// From a locator: the centre of a 6-character sub-square or of a
// 4-character square.
Expected<Home> HomeFromLocator(std::string_view text);

}  // namespace vornel
