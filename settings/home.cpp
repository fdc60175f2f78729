#include "settings/home.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "geo/locator.h"
#include "geo/numbers.h"

namespace vornel {

namespace {

std::optional<double> Decimal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

bool LatitudeAccepted(double lat) {
  const auto f = static_cast<float>(lat);
  return f >= -89.9f && f <= 89.9f;
}

bool LongitudeAccepted(double lon) {
  const auto f = static_cast<float>(lon);
  return f >= -179.99999999 && f <= 180;
}

std::string DegreesText(double degrees) { return FormatNumber(degrees, "##0.0000"); }

Home HomeAt(double lat, double lon) {
  std::string latText = DegreesText(lat), lonText = DegreesText(lon);
  const double shownLat = ParseNumber(latText), shownLon = ParseNumber(lonText);
  return {static_cast<float>(shownLat), static_cast<float>(shownLon), LatLonToLocator(shownLat, shownLon)};
}

Expected<Home> HomeFromDegrees(std::string_view latText, std::string_view lonText) {
  const std::optional<double> lat = Decimal(latText), lon = Decimal(lonText);
  if (!lat || !LatitudeAccepted(*lat)) return Failure("the latitude must be a number from -89.9 to 89.9 degrees");
  if (!lon || !LongitudeAccepted(*lon)) return Failure("the longitude must be a number from -180 to 180 degrees");
  return HomeAt(*lat, *lon);
}

Expected<Home> HomeFromLocator(std::string_view text) {
  const std::optional<GeoPoint> centre =
      text.size() == 6 || text.size() == 4 ? GridSquareCentre(text) : std::nullopt;
  if (!centre) return Failure("not a locator of 6 characters (JP83RG) or 4 (JP83)");
  return HomeAt(centre->lat, centre->lon);
}

}  // namespace vornel
