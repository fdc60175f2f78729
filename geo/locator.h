#pragma once
// Six-character Maidenhead locators.
#include <optional>
#include <string>
#include <string_view>

#include "geo/geo_point.h"

namespace vornel {

// Latitude -90..90 and longitude -180..180 in degrees to a locator such as
// "JP83RG". Longitude 180 wraps to field A. A position off the globe (NaN,
// an infinity, a latitude beyond +-90 or a longitude beyond +-180) has no
// locator: the text is empty.
std::string LatLonToLocator(double Lat, double Lon);

// The centre of a locator's sub-square; letters in either case. No value for
// a text that is not a locator. Characters after the sixth are not examined.
std::optional<GeoPoint> LocatorCentre(std::string_view text);

// The centre of a Maidenhead field, square, sub-square or extended square:
// 2, 4, 6 or 8 characters ("JP", "JP83", "JP83RG", "JP83RG47") in either
// case; no value for any other text. Six characters give LocatorCentre's.
std::optional<GeoPoint> GridSquareCentre(std::string_view text);

}  // namespace vornel
