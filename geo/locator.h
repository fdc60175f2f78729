#pragma once
// Six-character Maidenhead locators.
#include <string>
#include <string_view>

namespace vornel {

// Latitude -90..90 and longitude -180..180 in degrees to a locator such as
// "JP83RG". Longitude 180 wraps to field A. A position off the globe (NaN,
// an infinity, a latitude beyond +-90 or a longitude beyond +-180) has no
// locator: the text is empty.
std::string LatLonToLocator(double Lat, double Lon);

// Upper-cases `Text` in place. On success sets Lat/Lon to the centre of the
// sub-square and Invalid = false; on a malformed text sets Invalid = true and
// leaves Lat/Lon unchanged. Characters after the sixth are not examined.
void LocatorToLatLon(double& Lat, double& Lon, std::string& Text, bool& Invalid);

// The centre of a Maidenhead field, square, sub-square or extended square:
// 2, 4, 6 or 8 characters ("JP", "JP83", "JP83RG", "JP83RG47") in any case.
// False, and Lat/Lon unchanged, for any other text. Six characters give
// exactly what LocatorToLatLon gives.
bool LocatorCentre(std::string_view text, double& Lat, double& Lon);

}  // namespace vornel
