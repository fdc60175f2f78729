#include "geo/locator.h"

#include <cctype>
#include <cmath>

namespace vornel {

std::string LatLonToLocator(double Lat, double Lon) {
  // The tests are written so that NaN fails them too; they also keep the
  // counts below far inside a long.
  if (!(Lat >= -90 && Lat <= 90 && Lon >= -180 && Lon <= 180)) return {};
  // Counted in whole sub-squares (5' of longitude, 2.5' of latitude) from
  // 180 W and 90 S. Taking the fractions apart by repeated multiplication
  // puts a position on a square or sub-square edge a hair short of it
  // (109.75 degrees from 180 W gave sub-square U instead of V), so the
  // digits come from one truncation of the whole count; the tiny allowance
  // covers positions that are an edge but not exactly representable.
  auto units = [](double fromEdge, double perDegree) {
    return static_cast<long>(std::floor(fromEdge * perDegree + 1e-9));
  };
  long lon = units(Lon + 180, 12);  // 240 a field, 24 a square
  long lat = units(Lat + 90, 24);   // 240 a field, 24 a square
  if (lon >= 18 * 240) lon -= 18 * 240;  // 180 E is field A, as 180 W
  // The north pole lies in the last row (field R): there is no field S.
  if (lat >= 18 * 240) lat = 18 * 240 - 1;
  std::string loc(6, ' ');
  loc[0] = static_cast<char>(65 + lon / 240);
  loc[1] = static_cast<char>(65 + lat / 240);
  loc[2] = static_cast<char>(48 + lon % 240 / 24);
  loc[3] = static_cast<char>(48 + lat % 240 / 24);
  loc[4] = static_cast<char>(65 + lon % 24);
  loc[5] = static_cast<char>(65 + lat % 24);
  return loc;
}

std::optional<GeoPoint> LocatorCentre(std::string_view text) {
  static const char lo[6] = {'A', 'A', '0', '0', 'A', 'A'};
  static const char hi[6] = {'R', 'R', '9', '9', 'X', 'X'};
  int c[6];
  for (size_t i = 0; i < 6; ++i) {
    if (i >= text.size()) return std::nullopt;
    c[i] = std::toupper(static_cast<unsigned char>(text[i]));
    if (c[i] < lo[i] || c[i] > hi[i]) return std::nullopt;
  }
  GeoPoint p;
  p.lon = ((c[0] - 65) * 20 - 180 + (c[2] - 48) * 2) + (c[4] - 65) / 12.0 + 1.0 / 24;
  p.lat = ((c[1] - 65) * 10 - 90 + (c[3] - 48)) + (c[5] - 65) / 24.0 + 1.0 / 48;
  return p;
}

}  // namespace vornel
